#pragma once

#include <QDateTime>
#include <QString>

class QExifImageHeader;
class QIODevice;

// Stamps a capture file the program saved with its creation time, the software and the
// operating system. The format follows the file name's suffix: PNG gets text chunks and
// an EXIF chunk, JPEG an EXIF segment, MP4 is only walked and logged. The file is
// replaced only by a whole stamped copy; anything it cannot read or write whole stays as
// it was. True when the file could be opened for reading and writing. A null `now` means
// the current local time.
bool updateFileMetadata(const QString &path, const QDateTime &now = QDateTime());

// Rewrites the JPEG on the device with DateTimeOriginal and Software set in its EXIF
// segment (the other tags kept), or in a new one after APP0. False, with the device
// unchanged, for a sequential device or data that is not a whole JPEG.
bool writeJpegExif(QIODevice *device, const QDateTime &now = QDateTime());

// Sets DateTimeOriginal and Software ("Tavo <version> <OS>").
void fillExifTags(QExifImageHeader &header, const QDateTime &now = QDateTime());

// Logs the container metadata of an MP4 file.
void logMp4Metadata(const QString &path);

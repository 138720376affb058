#pragma once

#include <QDateTime>
#include <QString>

class QIODevice;

// EXIF stamping of the JPEG images the program sends: DateTimeOriginal and
// Software, in an EXIF segment built afresh. A null date means now (local time),
// a null software text means exifSoftwareText().

// Opens the device read-write and rewrites it; the device stays open.
void stampJpegExif(QIODevice *device, const QDateTime &when = QDateTime(),
                   const QString &software = QString());

// Replaces the EXIF segment (or inserts one after APP0, or after SOI without APP0),
// keeping every other segment byte for byte. False, with the device unchanged, for
// a sequential device and for data that is not a well-formed JPEG.
bool rewriteJpegExif(QIODevice *device, const QDateTime &when = QDateTime(),
                     const QString &software = QString());

// "Tavo <version> <operating system>".
QString exifSoftwareText();

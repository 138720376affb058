#pragma once

#include <QByteArray>

class QIODevice;

// The container walks of the capture file stamp. Each checks every length against the
// bytes that remain; a walk that meets a bad length or the end of the data refuses.
namespace MetadataWalkers {

// The PNG in `png` with an "eXIf" chunk holding `exifBlock` right after IHDR; earlier
// "eXIf" chunks are dropped. False, with `out` untouched, unless `png` is a whole PNG
// (signature, IHDR first, every chunk complete, IEND last).
bool insertPngExif(const QByteArray &png, const QByteArray &exifBlock, QByteArray *out);

// CRC-32 as PNG computes it over a chunk's type and data.
quint32 pngCrc(const QByteArray &typeAndData);

// Logs the atoms of an MP4 file from the device's position to its end, entering the
// container atoms. True when the walk ended at the end of the data (or at a last atom
// of size 0, which runs to the end).
bool walkMp4Atoms(QIODevice *device);

} // namespace MetadataWalkers

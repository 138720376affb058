#pragma once

#include <QByteArray>
#include <QString>

// The FFmpeg libraries are opened at the first call into them, not at program start:
// their chain of dependencies is long and only recordings need it. The functions the
// program calls are defined here and forward to the libraries; when the libraries cannot
// be opened they fail with AVERROR(ENOSYS) or a null result.
namespace FfmpegLoader {
// Opens the libraries if not done yet; false when they cannot be opened.
bool load();
// Whether the libraries are open, without opening them.
bool isLoaded();
// Why the libraries could not be opened, or empty.
QString error();
// Opens the libraries from this folder instead of the system's search path; only before
// the first load.
void setLibraryDirectory(const QByteArray &directory);
} // namespace FfmpegLoader

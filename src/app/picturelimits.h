#pragma once

#include <QSize>
#include <QtGlobal>

// The largest pictures the program decodes, wherever the bytes come from (the
// service, stored values).
namespace PictureLimits {

constexpr quint64 maxPixels = quint64(1) << 26;
constexpr qint64 maxDownloadBytes = qint64(64) << 20;

// True for a size with both sides positive and at most maxPixels pixels.
constexpr bool fits(const QSize &size)
{
    return size.width() > 0 && size.height() > 0 &&
           quint64(size.width()) * quint64(size.height()) <= maxPixels;
}

} // namespace PictureLimits

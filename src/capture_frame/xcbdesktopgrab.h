#pragma once

#include <QPixmap>
#include <QRect>

// The X root window's pixels in `area` (device pixels), read with one GetImage straight
// into the picture. Null where that does not apply (not X, a scaled screen, a pixel
// layout other than 32-bit little-endian) or when the server refuses.
QPixmap xcbDesktopGrab(const QRect &area);

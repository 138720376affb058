#pragma once

#include <QPixmap>
#include <QRect>

// Which way the pixels travel: tests force one of them.
enum class DesktopGrabPath
{
    Any,
    SharedMemory,
    Socket
};

// The X root window's pixels in `area` (device pixels), read in one request: through
// shared memory where the server is local, else over the socket. Null where that does not
// apply (not X, a pixel layout other than 32-bit little-endian) or when the server refuses.
QPixmap xcbDesktopGrab(const QRect &area, DesktopGrabPath path = DesktopGrabPath::Any);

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
// A picture given in `into` (of the area's size, RGB32, not shared) receives the pixels,
// so no fresh memory is touched while the user waits.
QPixmap xcbDesktopGrab(const QRect &area, DesktopGrabPath path = DesktopGrabPath::Any,
                       QImage *into = nullptr);

// Makes the shared segment for grabs of `area` ready, both sides of it touched, ahead of
// the first grab. Does nothing where shared memory does not apply.
void prepareDesktopGrab(const QRect &area);

#include "capture_frame/xcbdesktopgrab.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QX11Info>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Shared memory only works where the server runs on this machine.
bool localDisplay()
{
    const QByteArray name = qgetenv("DISPLAY");
    return name.startsWith(':') || name.startsWith("unix:");
}

// The server writes the pixels straight into a segment we share with it, instead of
// sending them over the socket; the picture is copied out and the segment removed.
QImage sharedMemoryGrab(const QRect &area)
{
    Display *display = QX11Info::display();
    if (!display || !localDisplay() || !XShmQueryExtension(display))
        return {};
    const int screen = QX11Info::appScreen();
    const int depth = DefaultDepth(display, screen);
    if (depth != 24 && depth != 32)
        return {};
    XShmSegmentInfo segment{};
    XImage *frame =
        XShmCreateImage(display, DefaultVisual(display, screen), unsigned(depth), ZPixmap, nullptr,
                        &segment, unsigned(area.width()), unsigned(area.height()));
    if (!frame)
        return {};
    const qsizetype stride = frame->bytes_per_line;
    if (frame->bits_per_pixel != 32 || frame->byte_order != LSBFirst ||
        stride < qsizetype(area.width()) * 4) {
        XDestroyImage(frame);
        return {};
    }
    segment.shmid = shmget(IPC_PRIVATE, size_t(stride) * size_t(area.height()), IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(frame);
        return {};
    }
    void *memory = shmat(segment.shmid, nullptr, 0);
    QImage image;
    if (memory != reinterpret_cast<void *>(-1)) {
        segment.shmaddr = frame->data = static_cast<char *>(memory);
        segment.readOnly = False;
        if (XShmAttach(display, &segment)) {
            if (XShmGetImage(display, QX11Info::appRootWindow(screen), frame, area.x(), area.y(),
                             AllPlanes)) {
                image = QImage(reinterpret_cast<const uchar *>(memory), area.width(), area.height(),
                               int(stride), QImage::Format_RGB32)
                            .copy();
            }
            XShmDetach(display, &segment);
            XSync(display, False);
        }
        shmdt(memory);
    }
    shmctl(segment.shmid, IPC_RMID, nullptr);
    frame->data = nullptr;
    XDestroyImage(frame);
    return image;
}

// One GetImage over the socket, its reply's bytes becoming the picture's.
QImage socketGrab(const QRect &area)
{
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection || xcb_connection_has_error(connection))
        return {};
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return {};
    xcb_get_image_cookie_t cookie = xcb_get_image(
        connection, XCB_IMAGE_FORMAT_Z_PIXMAP, QX11Info::appRootWindow(), int16_t(area.x()),
        int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u);
    xcb_generic_error_t *error = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(connection, cookie, &error);
    std::free(error);
    if (!reply)
        return {};
    bool fourBytes = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == reply->depth)
            fourBytes = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    const qsizetype stride = qsizetype(area.width()) * 4;
    const bool layoutFits = fourBytes && (reply->depth == 24 || reply->depth == 32) &&
                            qsizetype(xcb_get_image_data_length(reply)) >= stride * area.height();
    if (!layoutFits) {
        std::free(reply);
        return {};
    }
    // Freed with the last copy of the picture.
    return QImage(
        xcb_get_image_data(reply), area.width(), area.height(), int(stride), QImage::Format_RGB32,
        [](void *p) { std::free(p); }, reply);
}

} // namespace

QPixmap xcbDesktopGrab(const QRect &area, DesktopGrabPath path)
{
    if (area.isEmpty() || !QX11Info::isPlatformX11())
        return {};
    QImage image;
    if (path != DesktopGrabPath::Socket)
        image = sharedMemoryGrab(area);
    if (image.isNull() && path != DesktopGrabPath::SharedMemory)
        image = socketGrab(area);
    if (image.isNull())
        return {};
    return QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
}

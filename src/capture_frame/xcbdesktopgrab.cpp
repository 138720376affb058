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
#include <cstring>

namespace {

// Shared memory only works where the server runs on this machine.
bool localDisplay()
{
    const QByteArray name = qgetenv("DISPLAY");
    return name.startsWith(':') || name.startsWith("unix:");
}

// One segment shared with the server, kept for the process's life: made and attached on
// the first grab of a size, so later grabs touch no fresh memory on either side. It is
// marked for removal once both sides are attached, so the system frees it when they
// detach, at the latest when the process ends.
class SharedSegment
{
public:
    // The segment's image for `size`, made when needed; null where shared memory does not
    // apply.
    XImage *image(const QSize &size, bool *made = nullptr)
    {
        Display *display = QX11Info::display();
        if (made)
            *made = false;
        if (!display || !localDisplay())
            return nullptr;
        if (m_frame && m_display == display && m_size == size)
            return m_frame;
        release();
        if (!XShmQueryExtension(display))
            return nullptr;
        const int screen = QX11Info::appScreen();
        const int depth = DefaultDepth(display, screen);
        if (depth != 24 && depth != 32)
            return nullptr;
        XImage *frame =
            XShmCreateImage(display, DefaultVisual(display, screen), unsigned(depth), ZPixmap,
                            nullptr, &m_info, unsigned(size.width()), unsigned(size.height()));
        if (!frame)
            return nullptr;
        const qsizetype stride = frame->bytes_per_line;
        if (frame->bits_per_pixel != 32 || frame->byte_order != LSBFirst ||
            stride < qsizetype(size.width()) * 4) {
            XDestroyImage(frame);
            return nullptr;
        }
        m_info.shmid = shmget(IPC_PRIVATE, size_t(stride) * size_t(size.height()), IPC_CREAT | 0600);
        if (m_info.shmid < 0) {
            XDestroyImage(frame);
            return nullptr;
        }
        void *memory = shmat(m_info.shmid, nullptr, 0);
        bool attached = false;
        if (memory != reinterpret_cast<void *>(-1)) {
            m_info.shmaddr = frame->data = static_cast<char *>(memory);
            m_info.readOnly = False;
            attached = XShmAttach(display, &m_info);
            XSync(display, False);
            if (!attached)
                shmdt(memory);
        }
        shmctl(m_info.shmid, IPC_RMID, nullptr);
        if (!attached) {
            frame->data = nullptr;
            XDestroyImage(frame);
            return nullptr;
        }
        m_frame = frame;
        m_display = display;
        m_size = size;
        if (made)
            *made = true;
        return m_frame;
    }

    void release()
    {
        if (!m_frame)
            return;
        if (m_display == QX11Info::display()) {
            XShmDetach(m_display, &m_info);
            XSync(m_display, False);
        }
        shmdt(m_info.shmaddr);
        m_frame->data = nullptr;
        XDestroyImage(m_frame);
        m_frame = nullptr;
        m_display = nullptr;
        m_size = QSize();
    }

private:
    XShmSegmentInfo m_info{};
    XImage *m_frame = nullptr;
    Display *m_display = nullptr;
    QSize m_size;
};

// Never destroyed: at exit the display's connection is gone, and the system drops both
// attachments with the process.
SharedSegment &sharedSegment()
{
    static SharedSegment *segment = new SharedSegment;
    return *segment;
}

// The server writes the pixels straight into the shared segment instead of sending them
// over the socket; they are copied into `into` when it fits, else into a new picture.
QImage sharedMemoryGrab(const QRect &area, QImage *into)
{
    XImage *frame = sharedSegment().image(area.size());
    if (!frame)
        return {};
    const int screen = QX11Info::appScreen();
    if (!XShmGetImage(QX11Info::display(), QX11Info::appRootWindow(screen), frame, area.x(),
                      area.y(), AllPlanes))
        return {};
    const QImage shared(reinterpret_cast<const uchar *>(frame->data), area.width(),
                        area.height(), frame->bytes_per_line, QImage::Format_RGB32);
    if (!into || into->size() != area.size() || into->format() != QImage::Format_RGB32 ||
        !into->isDetached())
        return shared.copy();
    const size_t row = size_t(area.width()) * 4;
    for (int y = 0; y < area.height(); ++y)
        memcpy(into->scanLine(y), shared.constScanLine(y), row);
    return *into;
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

void prepareDesktopGrab(const QRect &area)
{
    if (area.isEmpty() || !QX11Info::isPlatformX11())
        return;
    bool made = false;
    XImage *frame = sharedSegment().image(area.size(), &made);
    if (!frame || !made)
        return;
    // One grab makes the server touch its side; reading it touches ours.
    if (XShmGetImage(QX11Info::display(), QX11Info::appRootWindow(QX11Info::appScreen()), frame,
                     area.x(), area.y(), AllPlanes)) {
        volatile char sink = 0;
        const size_t bytes = size_t(frame->bytes_per_line) * size_t(area.height());
        for (size_t at = 0; at < bytes; at += 4096)
            sink = char(sink ^ frame->data[at]);
    }
}

QPixmap xcbDesktopGrab(const QRect &area, DesktopGrabPath path, QImage *into)
{
    if (area.isEmpty() || !QX11Info::isPlatformX11())
        return {};
    QImage image;
    if (path != DesktopGrabPath::Socket)
        image = sharedMemoryGrab(area, into);
    if (image.isNull() && path != DesktopGrabPath::SharedMemory)
        image = socketGrab(area);
    if (image.isNull())
        return {};
    return QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
}

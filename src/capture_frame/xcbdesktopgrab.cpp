#include "capture_frame/xcbdesktopgrab.h"

#include <QGuiApplication>
#include <QImage>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>

QPixmap xcbDesktopGrab(const QRect &area)
{
    if (area.isEmpty() || !QX11Info::isPlatformX11())
        return {};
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
    // The reply's bytes become the picture's; it is freed with the last copy.
    QImage image(
        xcb_get_image_data(reply), area.width(), area.height(), int(stride), QImage::Format_RGB32,
        [](void *p) { std::free(p); }, reply);
    return QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
}

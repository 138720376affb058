#include "widgets/clickablelabel.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "kits/qtawesome.h"
#include "widgets/corner.h"
#include "widgets/pixmaputils.h"

#include <QEvent>
#include <QMouseEvent>
#include <QtMath>

namespace {

const QColor disabledTextDefault(200, 200, 200);
const QColor iconFontTextColor(0x2a, 0x73, 0xe1);

QSize deviceSize(const QSize &size, double ratio)
{
    return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

QPixmap withRatio(QPixmap picture, double ratio)
{
    if (!picture.isNull())
        picture.setDevicePixelRatio(ratio);
    return picture;
}

} // namespace

ClickableLabel::ClickableLabel(QWidget *parent, Qt::WindowFlags flags)
    : ElidedLabel2(parent, flags), m_disabledTextColor(disabledTextDefault)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setClickable(true);
    setElide(false);
}

QString ClickableLabel::styleTemplate()
{
    return QStringLiteral(".ClickableLabel {color: %1; background-color: %2; %3;}"
                          ".ClickableMicLabel {color: %1; background-color: %2; %3;}"
                          ".ScreenButton {color: %1; background-color: %2; %3;}");
}

QColor ClickableLabel::defaultDisabledTextColor()
{
    return disabledTextDefault;
}

void ClickableLabel::applyColors(const QColor &text, const QColor &background)
{
    const QColor shownText = testAttribute(Qt::WA_Disabled) ? m_disabledTextColor : text;
    const QString backgroundName = background == QColor(Qt::transparent)
                                       ? QStringLiteral("none")
                                       : background.name(QColor::HexArgb);
    setStyleSheet(
        styleTemplate().arg(shownText.name(QColor::HexArgb), backgroundName, m_radiusStyle));
}

void ClickableLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    applyNormalLook();
}

void ClickableLabel::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    applyNormalLook();
}

void ClickableLabel::setClickable(bool on)
{
    m_clickable = on;
    if (on) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    applyNormalLook();
    setCursor(Qt::ArrowCursor);
}

void ClickableLabel::setCornerRadius(int corners, int radius)
{
    m_radiusStyle = CornerStyle::declarations(corners, radius);
    applyNormalLook();
}

void ClickableLabel::setIconFontSize(int size)
{
    const int pixels = size < 1 ? 2 * uiMetric(33) / 3 : size;
    setFont(Globals::instance()->awesome()->font(pixels));
    setTextColor(iconFontTextColor);
}

void ClickableLabel::setUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void ClickableLabel::resetHover()
{
    applyNormalLook();
    if (m_underlineOnHover)
        setUnderline(false);
    if (!m_normalPixmap.isNull())
        setPixmap(m_normalPixmap);
    emit hover(false);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    emit pressed();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    if (QRect(0, 0, width(), height()).contains(event->localPos().toPoint()))
        emit clicked();
    else
        emit cancelled();
}

void ClickableLabel::enterEvent(QEvent *)
{
    if (m_repaintOnHover) {
        update();
        return;
    }
    if (!m_clickable || testAttribute(Qt::WA_Disabled))
        return;
    if (m_hoverPixmap.isNull()) {
        applyHoverLook();
        if (m_underlineOnHover)
            setUnderline(true);
    } else {
        setPixmap(m_hoverPixmap);
    }
    emit hover(true);
}

void ClickableLabel::leaveEvent(QEvent *)
{
    if (m_repaintOnHover) {
        update();
    } else if (m_clickable) {
        applyNormalLook();
        if (m_underlineOnHover)
            setUnderline(false);
        if (!m_normalPixmap.isNull())
            setPixmap(m_normalPixmap);
    }
    emit hover(false);
}

void ClickableLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        applyNormalLook();
    QLabel::changeEvent(event);
}

// ---- Pictures ----

void ClickableLabel::showPictures(const QPixmap &normal, const QPixmap &hover)
{
    m_normalPixmap = normal;
    m_hoverPixmap = hover;
    setPixmap(m_normalPixmap);
}

void ClickableLabel::setPixmaps(const QPixmap &normal, const QPixmap &hover)
{
    showPictures(normal, hover);
    m_backgroundColor = QColor(Qt::transparent);
}

void ClickableLabel::clearPixmap()
{
    setPixmap(QPixmap());
}

void ClickableLabel::setCircleBackgroundPixmap(const QPixmap &icon, const QSize &size)
{
    const double ratio = devicePixelRatioF();
    const QSize device = deviceSize(size, ratio);
    showPictures(withRatio(PixmapUtils::iconOnCircle(icon, device, m_backgroundColor), ratio),
                 withRatio(PixmapUtils::iconOnCircle(icon, device, m_hoverBackgroundColor), ratio));
    m_backgroundColor = QColor(Qt::transparent);
}

void ClickableLabel::setCircleBackgroundPixmapMargins(const QPixmap &icon, const QSize &size,
                                                      const QSize &radii)
{
    const double ratio = devicePixelRatioF();
    const QSize device = deviceSize(size, ratio);
    showPictures(
        withRatio(PixmapUtils::iconOnCircle(icon, device, m_backgroundColor), ratio),
        withRatio(PixmapUtils::iconOnPill(icon, device, m_hoverBackgroundColor, radii), ratio));
    m_backgroundColor = QColor(Qt::transparent);
}

void ClickableLabel::setThumbnailPixmaps(const QPixmap &picture, const QSize &size, int radius)
{
    const QColor black(Qt::black);
    showPictures(PixmapUtils::roundedThumbnail(picture, size, radius, false, black, 1.0),
                 PixmapUtils::roundedThumbnail(picture, size, radius, true, black, 1.0));
}

void ClickableLabel::setCroppedThumbnailPixmaps(const QPixmap &picture, const QSize &size,
                                                int radius, const QColor &background)
{
    showPictures(
        PixmapUtils::roundedCroppedThumbnail(picture, size, radius, false, background, 1.0),
        PixmapUtils::roundedCroppedThumbnail(picture, size, radius, true, background, 1.0));
}

void ClickableLabel::setVideoThumbnailPixmaps(const QPixmap &picture, const QSize &size, int radius,
                                              bool playIcon)
{
    const QColor black(Qt::black);
    showPictures(
        PixmapUtils::roundedVideoThumbnail(picture, size, radius, false, playIcon, 1.0, black),
        PixmapUtils::roundedVideoThumbnail(picture, size, radius, true, playIcon, 1.0, black));
}

void ClickableLabel::setScaledPixmaps(const QPixmap &normal, const QSize &size,
                                      const QPixmap &hover, const QSize &hoverSize)
{
    const bool ownHoverSize = hoverSize.width() >= 0 && hoverSize.height() >= 0;
    showPictures(scaledForDevice(normal, size),
                 scaledForDevice(hover, ownHoverSize ? hoverSize : size));
}

void ClickableLabel::setPixmapsToWidth(const QPixmap &normal, int width, const QPixmap &hover,
                                       int hoverWidth)
{
    showPictures(scaledToWidthForDevice(normal, width),
                 scaledToWidthForDevice(hover, hoverWidth < 0 ? width : hoverWidth));
}

void ClickableLabel::setPixmapsToHeight(const QPixmap &normal, int height, const QPixmap &hover,
                                        int hoverHeight)
{
    showPictures(scaledToHeightForDevice(normal, height),
                 scaledToHeightForDevice(hover, hoverHeight < 0 ? height : hoverHeight));
}

// Negative or empty target sizes give a null picture rather than Qt's warnings.
QPixmap ClickableLabel::scaledForDevice(const QPixmap &picture, const QSize &size) const
{
    const double ratio = devicePixelRatioF();
    const QSize device = deviceSize(size, ratio);
    if (picture.isNull() || device.width() <= 0 || device.height() <= 0)
        return QPixmap();
    QPixmap marked = picture;
    marked.setDevicePixelRatio(ratio);
    return withRatio(marked.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation), ratio);
}

QPixmap ClickableLabel::scaledToWidthForDevice(const QPixmap &picture, int width) const
{
    const double ratio = devicePixelRatioF();
    const int device = int(width * ratio);
    if (picture.isNull() || device <= 0)
        return QPixmap();
    QPixmap marked = picture;
    marked.setDevicePixelRatio(ratio);
    return withRatio(marked.scaledToWidth(device, Qt::SmoothTransformation), ratio);
}

QPixmap ClickableLabel::scaledToHeightForDevice(const QPixmap &picture, int height) const
{
    const double ratio = devicePixelRatioF();
    const int device = int(height * ratio);
    if (picture.isNull() || device <= 0)
        return QPixmap();
    QPixmap marked = picture;
    marked.setDevicePixelRatio(ratio);
    return withRatio(marked.scaledToHeight(device, Qt::SmoothTransformation), ratio);
}

#include "widgets/cacheddropshadoweffect.h"

#include "widgets/blurimage.h"

#include <QPainter>

CachedDropShadowEffect::CachedDropShadowEffect(QObject *parent) : QGraphicsDropShadowEffect(parent)
{
}

void CachedDropShadowEffect::draw(QPainter *painter)
{
    if (blurRadius() <= 0 && offset().isNull()) {
        drawSource(painter);
        return;
    }
    // In device coordinates, as the plain effect: the picture is not scaled.
    QPoint at;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    const QImage source = pixmap.toImage();
    if (m_shadow.isNull() || source != m_source ||
        source.devicePixelRatio() != m_source.devicePixelRatio() || blurRadius() != m_radius ||
        offset() != m_offset || color() != m_color) {
        // The shadow filter's steps: the source moved by the offset, its alpha blurred and
        // filled with the colour.
        QImage moved(pixmap.size(), QImage::Format_ARGB32_Premultiplied);
        moved.setDevicePixelRatio(pixmap.devicePixelRatioF());
        moved.fill(0);
        {
            QPainter p(&moved);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawPixmap(offset(), pixmap);
        }
        QImage blurred(moved.size(), QImage::Format_ARGB32_Premultiplied);
        blurred.setDevicePixelRatio(pixmap.devicePixelRatioF());
        blurred.fill(0);
        {
            QPainter p(&blurred);
            qt_blurImage(&p, moved, blurRadius(), false, true);
        }
        {
            QPainter p(&blurred);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(blurred.rect(), color());
        }
        m_shadow = blurred;
        m_source = source;
        m_radius = blurRadius();
        m_offset = offset();
        m_color = color();
        ++m_blurs;
    }
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(at, m_shadow);
    painter->drawPixmap(at, pixmap);
    painter->setWorldTransform(restore);
}

#pragma once

#include <QGraphicsDropShadowEffect>
#include <QImage>

// A drop shadow that blurs again only when what it shades changed: the plain effect
// blurs at every paint of the widget, also when a list scrolling beside it repaints it.
// It draws the same pixels as QGraphicsDropShadowEffect.
class CachedDropShadowEffect : public QGraphicsDropShadowEffect
{
    Q_OBJECT
public:
    explicit CachedDropShadowEffect(QObject *parent = nullptr);

    // How often the shadow was blurred (tests).
    int blurs() const { return m_blurs; }

protected:
    void draw(QPainter *painter) override;

private:
    QImage m_source;
    QImage m_shadow;
    qreal m_radius = -1;
    QPointF m_offset;
    QColor m_color;
    int m_blurs = 0;
};

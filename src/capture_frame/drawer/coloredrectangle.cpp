#include "capture_frame/drawer/coloredrectangle.h"

#include "capture_frame/drawer/segmentdistance.h"

#include <QPainter>

#include <limits>

ColoredRectangle::ColoredRectangle(QRect rect, QColor color, int width)
    : m_color(color), m_rect(rect), m_lineWidth(width)
{
}

void ColoredRectangle::paint(QPainter *painter)
{
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPen pen(m_color, m_lineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::transparent);
    painter->drawRect(m_rect);
    const int t = hitTolerance();
    paintMark(painter, m_rect.normalized().adjusted(-t, -t, t, t));
    painter->restore();
}

bool ColoredRectangle::contains(const QPoint &point) const
{
    const int t = hitTolerance();
    const QPoint a(m_rect.left(), m_rect.top());
    const QPoint b(m_rect.right(), m_rect.top());
    const QPoint c(m_rect.left(), m_rect.bottom());
    const QPoint d(m_rect.right(), m_rect.bottom());
    return pointToSegmentDistance(point, a, b) < t || pointToSegmentDistance(point, a, c) < t ||
           pointToSegmentDistance(point, c, d) < t || pointToSegmentDistance(point, b, d) < t;
}

void ColoredRectangle::moveBy(int dx, int dy)
{
    m_rect.translate(dx, dy);
    emit changed();
}

void ColoredRectangle::setEndPoint(QPoint point)
{
    m_rect.setBottomRight(point);
    emit changed();
}

QPoint ColoredRectangle::squareCorner(const QPoint &from, const QPoint &point) const
{
    const qint64 w = qint64(point.x()) - from.x() + 1;
    const qint64 h = qint64(point.y()) - from.y() + 1;
    const qint64 side = qMax(qAbs(w), qAbs(h));
    const auto clampInt = [](qint64 v) {
        return int(
            qBound<qint64>(std::numeric_limits<int>::min(), v, std::numeric_limits<int>::max()));
    };
    // The sides may not fit an int; their signs do.
    const int sw = sign(w > 0 ? 1 : (w == 0 ? 0 : -1));
    const int sh = sign(h > 0 ? 1 : (h == 0 ? 0 : -1));
    return QPoint(clampInt(from.x() + sw * side - 1), clampInt(from.y() + sh * side - 1));
}

void ColoredRectangle::setEndPointConstrained(QPoint point)
{
    m_rect.setBottomRight(squareCorner(m_rect.topLeft(), point));
    emit changed();
}

bool ColoredRectangle::isEmpty() const
{
    return m_rect.topLeft() == m_rect.bottomRight();
}

QRect ColoredRectangle::boundingRect() const
{
    return boundsOf(m_rect);
}

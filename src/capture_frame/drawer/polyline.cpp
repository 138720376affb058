#include "capture_frame/drawer/polyline.h"

#include "capture_frame/drawer/segmentdistance.h"

#include <QPainter>

Polyline::Polyline(QPoint first, QPoint second, QColor color, int width)
    : m_color(color), m_lineWidth(width)
{
    m_points << first << second;
}

void Polyline::paint(QPainter *painter)
{
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPen pen(m_color, m_lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->drawPolyline(m_points);
    const int t = hitTolerance() + 1;
    paintMark(painter, m_points.boundingRect().normalized().adjusted(-t, -t, t, t));
    painter->restore();
}

bool Polyline::contains(const QPoint &point) const
{
    const int t = hitTolerance();
    for (int i = 1; i < m_points.size(); ++i)
        if (pointToSegmentDistance(point, m_points.at(i - 1), m_points.at(i)) < t)
            return true;
    return false;
}

void Polyline::moveBy(int dx, int dy)
{
    m_points.translate(dx, dy);
}

void Polyline::setEndPoint(QPoint point)
{
    m_points << point;
}

QRect Polyline::boundingRect() const
{
    return boundsOf(m_points.boundingRect());
}

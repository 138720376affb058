#include "capture_frame/drawer/line.h"

#include "capture_frame/drawer/segmentdistance.h"

#include <QPainter>

#include <cmath>
#include <limits>

QPoint snapTo45Degrees(const QPoint &from, const QPoint &to)
{
    const double dx = double(to.x()) - from.x();
    const double dy = double(to.y()) - from.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    const int k = qRound(std::atan2(dx, -dy) / (M_PI / 4));
    const double angle = k * M_PI / 4;
    const auto clampInt = [](double v) {
        return int(qBound<double>(std::numeric_limits<int>::min(), std::trunc(v),
                                  std::numeric_limits<int>::max()));
    };
    return QPoint(clampInt(from.x() + std::trunc(std::sin(angle) * length)),
                  clampInt(from.y() + std::trunc(-std::cos(angle) * length)));
}

Line::Line(QPoint p1, QPoint p2, QColor color, int width)
    : m_line(p1, p2), m_color(color), m_lineWidth(width)
{
}

void Line::paint(QPainter *painter)
{
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPen pen(m_color, m_lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->drawLine(m_line);
    const int t = hitTolerance() + 1;
    paintMark(painter, QRect(m_line.p1(), m_line.p2()).normalized().adjusted(-t, -t, t, t));
    painter->restore();
}

bool Line::contains(const QPoint &point) const
{
    return pointToSegmentDistance(point, m_line.p1(), m_line.p2()) < hitTolerance();
}

void Line::moveBy(int dx, int dy)
{
    m_line.translate(dx, dy);
}

void Line::setEndPoint(QPoint point)
{
    m_line.setP2(point);
}

void Line::setEndPointConstrained(QPoint point)
{
    m_line.setP2(snapTo45Degrees(m_line.p1(), point));
}

bool Line::isEmpty() const
{
    return m_line.p1() == m_line.p2();
}

QRect Line::boundingRect() const
{
    return boundsOf(QRect(m_line.p1(), m_line.p2()));
}

#include "capture_frame/drawer/arrow.h"

#include "capture_frame/drawer/line.h"
#include "capture_frame/drawer/segmentdistance.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <limits>

namespace {
constexpr double cos33 = 0.838670567945424;
constexpr double sin33 = 0.5446390350150271;
constexpr double shaftAlignment = 0.9;

double clampUnit(double v)
{
    if (v > 1)
        return 1;
    if (v > -1)
        return v;
    return -1;
}

int truncated(double v)
{
    return int(qBound<double>(std::numeric_limits<int>::min(), std::trunc(v),
                              std::numeric_limits<int>::max()));
}
} // namespace

Arrow::Arrow(QPoint end, QPoint start, QColor color, int width)
    : m_lineWidth(width), m_color(color), m_tip(end), m_tail(start), m_origin(end), m_lastEnd(end)
{
    computeHead();
}

int Arrow::arrowTolerance()
{
    return 3 * hitTolerance();
}

void Arrow::computeHead()
{
    const double dx = double(m_tip.x()) - m_tail.x();
    const double dy = double(m_tip.y()) - m_tail.y();
    const double len = std::sqrt(dx * dx + dy * dy);
    const double g = 3.0 * m_lineWidth;
    // A zero length points the head up and to the left.
    const int ly = len > 0 ? truncated(g * clampUnit(dy / len)) : truncated(-g);
    const int lx = len > 0 ? truncated(g * clampUnit(dx / len)) : truncated(-g);
    m_headLeft = QPoint(truncated(m_tip.x() - lx * cos33 + ly * sin33),
                        truncated(m_tip.y() - ly * cos33 - lx * sin33));
    m_headRight = QPoint(truncated(m_tip.x() - lx * cos33 - ly * sin33),
                         truncated(m_tip.y() - ly * cos33 + lx * sin33));
}

void Arrow::paint(QPainter *painter)
{
    painter->save();
    QPen pen(m_color);
    pen.setWidth(m_lineWidth);
    painter->setPen(pen);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QRect frame;
    if (m_isPoint) {
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->drawPoint(m_origin);
        frame = QRect(m_tail - QPoint(m_lineWidth / 2, m_lineWidth / 2),
                      QSize(m_lineWidth, m_lineWidth));
    } else {
        const QPoint mid(qRound((m_headLeft.x() + double(m_headRight.x())) * 0.5),
                         qRound((m_headLeft.y() + double(m_headRight.y())) * 0.5));
        const QPointF shaft = mid - m_tail;
        const QPointF whole = m_tip - m_tail;
        const double shaftLen = std::hypot(shaft.x(), shaft.y());
        const double wholeLen = std::hypot(whole.x(), whole.y());
        if (shaftLen > 0 && wholeLen > 0 &&
            QPointF::dotProduct(shaft / shaftLen, whole / wholeLen) > shaftAlignment)
            painter->drawLine(m_tail, mid);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(m_color, Qt::SolidPattern));
        painter->drawPolygon(QPolygon({m_headLeft, m_tip, m_headRight}), Qt::OddEvenFill);
        frame = QPolygon({m_headLeft, m_tip, m_headRight, m_tail}).boundingRect().normalized();
    }
    const int grow = m_lineWidth + 1;
    paintMark(painter, frame.adjusted(-grow, -grow, grow, grow));
    painter->restore();
}

bool Arrow::contains(const QPoint &point) const
{
    const double t = arrowTolerance();
    if (m_isPoint) {
        const QPoint w(m_lineWidth, m_lineWidth);
        return pointToSegmentDistance(point, m_tip, m_tip + w) < t ||
               pointToSegmentDistance(point, m_tip, m_tip - w) < t;
    }
    return pointToSegmentDistance(point, m_tip, m_tail) < t ||
           pointToSegmentDistance(point, m_tip, m_headLeft) < t ||
           pointToSegmentDistance(point, m_tip, m_headRight) < t ||
           pointToSegmentDistance(point, m_headLeft, m_headRight) < t;
}

void Arrow::moveBy(int dx, int dy)
{
    const QPoint d(dx, dy);
    m_tip += d;
    m_tail += d;
    m_headLeft += d;
    m_headRight += d;
    m_origin += d;
    m_lastEnd += d;
}

void Arrow::setEndPoint(QPoint point)
{
    m_lastEnd = point;
    m_isPoint = point == m_origin;
    m_tip = point;
    computeHead();
}

void Arrow::setEndPointConstrained(QPoint point)
{
    m_tip = snapTo45Degrees(m_tail, point);
    computeHead();
}

bool Arrow::isEmpty() const
{
    return m_isPoint || m_tip == m_tail;
}

QRect Arrow::boundingRect() const
{
    return boundsOf(QPolygon({m_headLeft, m_tip, m_headRight, m_tail}).boundingRect());
}

void Arrow::setLineWidth(int width)
{
    m_lineWidth = width;
    computeHead();
}

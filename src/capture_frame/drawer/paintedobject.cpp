#include "capture_frame/drawer/paintedobject.h"

#include "app/uimetrics.h"

#include <QPainter>
#include <QPen>

namespace {
constexpr int settleDistance = 5;
} // namespace

void PaintedObject::setSelected(bool selected)
{
    m_selected = selected;
    if (selected) {
        m_hovered = false;
        m_selectedAt = boundingRect().topLeft();
    } else {
        m_settled = false;
    }
    emit selectChanged();
}

bool PaintedObject::movedSinceSelected()
{
    if (m_settled)
        return false;
    const QRect bounds = boundingRect();
    if (qAbs(qint64(bounds.left()) - m_selectedAt.x()) > settleDistance ||
        qAbs(qint64(bounds.top()) - m_selectedAt.y()) > settleDistance)
        return true;
    m_settled = true;
    return false;
}

int PaintedObject::hitTolerance()
{
    return uiMetric(15);
}

QPen PaintedObject::markPen()
{
    return QPen(QBrush(Qt::white), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
}

void PaintedObject::paintMark(QPainter *painter, const QRect &rect) const
{
    if (!m_selected && !m_hovered)
        return;
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter->setPen(markPen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect);
}

QRect PaintedObject::boundsOf(const QRect &rect)
{
    QRect r = rect.normalized();
    if (r.width() == 0)
        r.setRight(r.left());
    if (r.height() == 0)
        r.setBottom(r.top());
    return r;
}

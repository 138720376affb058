// The pointer over the ticket list: hover, the star, the page buttons and opening a ticket.
#include "browser/ticketitemdelegate.h"

#include "api/enqueueapirequest.h"
#include "api/ticketchangestaredapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/ticketsmodel.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "widgets/hoveringlistview.h"

#include <QDebug>
#include <QMouseEvent>

namespace {
// One star request at a time in the whole program.
bool s_starRequestInFlight = false;
// The last value sent through hoverButtonChanged.
int s_buttonCursor = 0;

int m(int n)
{
    return uiMetric(n);
}
} // namespace

bool TicketItemDelegate::isStarRequestInFlight() const
{
    return s_starRequestInFlight;
}

bool TicketItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.row() < TicketsModel::fixedRows || (m_listView && m_listView->isScrolling()))
        return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
        return false;
    const QPoint pos = static_cast<QMouseEvent *>(event)->localPos().toPoint();
    if (isPagingRow(index))
        handlePagingRow(event, model, option.rect, index, pos);
    else
        handleTicketRow(event, option.rect, index, pos);
    return false;
}

void TicketItemDelegate::handlePagingRow(QEvent *event, QAbstractItemModel *model,
                                         const QRect &rect, const QModelIndex &index,
                                         const QPoint &pos)
{
    const int state = index.data(TicketsModel::PagingStateRole).toInt();
    if (state == 3)
        return;
    const QRect band = rowBand(rect);
    if (m_pagingHalfHeight < 0)
        m_pagingHalfHeight = rect.height() / 2;
    const QSize buttonSize(m(100), m(40));
    const QRect next(QPoint(band.right() + 1 - buttonSize.width(), rect.top() + m_pagingHalfHeight),
                     buttonSize);
    const QRect previous(QPoint(next.left() + 1 - buttonSize.width(), next.top()), buttonSize);

    if (index.row() != m_hoveredRow) {
        m_hoveredRow = index.row();
        const CardRects rects = cardRects(band);
        m_upperHover = rects.upper.contains(pos);
        m_lowerHover = rects.lower.contains(pos);
        emit hoverChanged(m_upperHover || m_lowerHover);
    }
    const bool onPrevious = state != 1 && previous.contains(pos);
    const bool onNext = state != 2 && next.contains(pos);
    const int cursor = onPrevious || onNext ? 1 : 2;
    if (s_buttonCursor != cursor) {
        s_buttonCursor = cursor;
        emit hoverButtonChanged(cursor);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return;
        auto *tickets = qobject_cast<TicketsModel *>(m_listView ? m_listView->model() : model);
        if (!tickets)
            return;
        if (onPrevious)
            tickets->previousPage();
        else if (onNext)
            tickets->nextPage();
        return;
    }
    if (onPrevious != m_previousHover || onNext != m_nextHover) {
        m_previousHover = onPrevious;
        m_nextHover = onNext;
        repaintRow(index.row());
    }
}

void TicketItemDelegate::handleTicketRow(QEvent *event, const QRect &rect, const QModelIndex &index,
                                         const QPoint &pos)
{
    const QRect band = rowBand(rect);
    const CardRects rects = cardRects(band);
    const bool upper = rects.upper.contains(pos);
    const bool lower = rects.lower.contains(pos);
    if (index.row() != m_hoveredRow || upper != m_upperHover || lower != m_lowerHover) {
        const int pagingRow = index.model()->rowCount() - 1;
        if (m_hoveredRow == pagingRow && (m_previousHover || m_nextHover)) {
            m_previousHover = false;
            m_nextHover = false;
            repaintRow(pagingRow);
        }
        const int previousRow = m_hoveredRow;
        m_hoveredRow = index.row();
        m_upperHover = upper;
        m_lowerHover = lower;
        if (s_buttonCursor != 0) {
            s_buttonCursor = 0;
            emit hoverButtonChanged(0);
        }
        emit hoverChanged(upper || lower);
        if (previousRow != index.row() && previousRow >= 0)
            repaintRow(previousRow);
        repaintRow(index.row());
    }

    const QRect star(QPoint(rects.card.right() + 1 + m(10), rects.card.top() + m(3)),
                     QSize(m(20), m(20)));
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (star.contains(pos)) {
        emit hoverChanged(true);
        if (event->type() == QEvent::MouseMove || mouse->button() != Qt::LeftButton)
            return;
        starClicked(index);
        return;
    }
    if (pos.x() > rects.card.right()) {
        emit hoverChanged(false);
        if (event->type() == QEvent::MouseMove)
            return;
    }
    if (event->type() != QEvent::MouseButtonPress || mouse->button() != Qt::LeftButton ||
        !(upper || lower))
        return;
    auto *ticket = index.data(TicketsModel::TicketRole).value<Ticket *>();
    if (!ticket) {
        qWarning() << "TicketItemDelegate::editorEvent ticket == nullptr, index =" << index;
        return;
    }
    const bool current = ticket->id() == Globals::instance()->tickets()->currentId() &&
                         Globals::instance()->isTimerActive();
    if (upper || current)
        emit enterTicket(ticket->id());
}

void TicketItemDelegate::starClicked(const QModelIndex &index)
{
    if (s_starRequestInFlight)
        return;
    auto *ticket = index.data(TicketsModel::TicketRole).value<Ticket *>();
    if (!ticket) {
        qWarning() << "TicketItemDelegate::editorEvent stared ticket == nullptr, index =" << index;
        return;
    }
    s_starRequestInFlight = true;
    auto *api = new TicketChangeStaredAPI(this);
    const int row = index.row();
    connect(api, &BaseAPI::finished, this, [this, api, row] {
        invalidateRow(row);
        repaintRow(row);
        api->deleteLater();
    });
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    connect(api, &QObject::destroyed, [] { s_starRequestInFlight = false; });
    enqueueApiRequest(api, ticket->id(), !ticket->isStarred());
}

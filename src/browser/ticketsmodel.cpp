#include "browser/ticketsmodel.h"

#include "api/ticketsapi.h"
#include "model/entitycollection.h"
#include "model/ticket.h"

#include <Qt>

TicketsModel::TicketsModel(EntityCollection *tickets, TicketsAPI *api, QObject *parent)
    : QAbstractListModel(parent), m_tickets(tickets), m_api(api)
{
    connect(m_tickets, &EntityCollection::beforeAllUpdated, this, [this] { beginResetModel(); });
    connect(m_tickets, &EntityCollection::allUpdated, this, &TicketsModel::onPageArrived);
    connect(m_tickets, &EntityCollection::entityUpdated, this, [this](int row) {
        const QModelIndex at = index(row + fixedRows);
        emit dataChanged(at, at);
    });
    connect(m_tickets, &EntityCollection::appendNewDataBegin, this, [this](int begin, int end) {
        beginInsertRows(QModelIndex(), begin + fixedRows, end + fixedRows);
    });
    connect(m_tickets, &EntityCollection::appendNewDataEnd, this, [this] { endInsertRows(); });
}

int TicketsModel::rowCount(const QModelIndex &) const
{
    return m_tickets->count() + fixedRows + 1;
}

QVariant TicketsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < fixedRows || index.row() >= rowCount())
        return QVariant();
    if (index.row() == rowCount() - 1) {
        if (role == PageTextRole)
            return m_pageText;
        if (role == PagingStateRole)
            return m_pagingState;
        return QVariant();
    }
    auto *ticket = qobject_cast<Ticket *>(m_tickets->at(index.row() - fixedRows));
    if (!ticket)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1: %2").arg(QString::number(ticket->number()),
                                            ticket->description());
    case Qt::DecorationRole:
        return ticket->thumb();
    case TicketRole:
        return QVariant::fromValue(ticket);
    case CursorRole:
        return int(Qt::PointingHandCursor);
    case SearchTextRole:
        return m_searchText;
    default:
        return QVariant();
    }
}

void TicketsModel::previousPage()
{
    if (m_api->isBusy() || m_api->currentPage() <= 1)
        return;
    m_scrollToEnd = m_api->currentPage() != 2;
    m_api->requestPreviousPage();
}

void TicketsModel::nextPage()
{
    if (m_api->isBusy() || !m_api->hasMore())
        return;
    m_scrollToEnd = true;
    m_api->requestNextPage();
}

void TicketsModel::onPageArrived()
{
    const int current = m_api->currentPage();
    const int count = m_api->pageCount();
    m_pageText = QStringLiteral("Page %1 of %2").arg(current).arg(count);
    if (count == 0)
        m_pagingState = 3;
    else if (current == 1)
        m_pagingState = count == 1 ? 3 : 1;
    else
        m_pagingState = current == count ? 2 : 0;
    endResetModel();
    if (current != 1 && m_scrollToEnd)
        emit moveToEnd();
    m_scrollToEnd = false;
}

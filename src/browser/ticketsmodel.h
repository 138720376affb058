#pragma once

#include <QAbstractListModel>
#include <QString>

class EntityCollection;
class TicketsAPI;

// One page of the ticket list: three rows of room for the widgets laid over the
// list, one row per ticket, then the paging row. Pages change only on request.
class TicketsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles
    {
        TicketRole = Qt::UserRole,
        CursorRole,
        SearchTextRole,
        PageTextRole = Qt::UserRole + 4,
        PagingStateRole,
    };
    // Rows before the first ticket.
    static constexpr int fixedRows = 3;

    TicketsModel(EntityCollection *tickets, TicketsAPI *api, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool canFetchMore(const QModelIndex &) const override { return false; }
    void fetchMore(const QModelIndex &) override {}

    void setSearchText(const QString &text) { m_searchText = text; }
    QString searchText() const { return m_searchText; }
    QString pageText() const { return m_pageText; }
    // 1: no previous page, 2: no next page, 3: neither.
    int pagingState() const { return m_pagingState; }

public slots:
    void previousPage();
    void nextPage();

signals:
    void moveToEnd();

private:
    void onPageArrived();

    EntityCollection *m_tickets;
    TicketsAPI *m_api;
    QString m_searchText;
    QString m_pageText;
    int m_pagingState = 3;
    bool m_scrollToEnd = false;
};

#pragma once

#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QStyledItemDelegate>

class HoveringListView;
class Ticket;

// Draws the ticket list: places the widgets laid over its first three rows, renders
// each ticket as a card (cached per row and hover kind) and draws the paging row.
// Follows the pointer over the cards, the star and the page buttons.
class TicketItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct CardRects
    {
        QRect card;
        QRect upper;
        QRect lower;
    };

    explicit TicketItemDelegate(HoveringListView *listView);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    int getThumbAndDescriptionRowHeight(const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const;
    static QString descriptionHtml(const QString &description, const QString &searchText,
                                   int maxChars);
    CardRects cardRects(const QRect &rowBand) const;
    void prerenderRow(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void clearCaches();
    void invalidateRow(int row);

    // The row width at the running font.
    static int rowWidth();
    // The band of rowWidth() centred on a row rectangle.
    static QRect rowBand(const QRect &rowRect);
    int descriptionHeightLimit() const { return m_descriptionHeightLimit; }
    // How many cards were rendered since the delegate was made (both kinds).
    int renderCount() const { return m_renderCount; }
    bool isStarRequestInFlight() const;

signals:
    void enterTicket(int ticketId);
    void hoverChanged(bool hover);
    void hoverButtonChanged(int hover);

private:
    void placeFixedRow(int row, const QRect &rect) const;
    void paintPagingRow(QPainter *painter, const QRect &rect, const QModelIndex &index) const;
    int ticketRowHeight(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QPixmap renderCard(Ticket *ticket, const QString &searchText, int rowHeight, bool hover,
                       double ratio) const;
    QPixmap thumbnailBox(Ticket *ticket, double ratio) const;
    bool isPagingRow(const QModelIndex &index) const;
    void handlePagingRow(QEvent *event, QAbstractItemModel *model, const QRect &rect,
                         const QModelIndex &index, const QPoint &pos);
    void handleTicketRow(QEvent *event, const QRect &rect, const QModelIndex &index,
                         const QPoint &pos);
    void starClicked(const QModelIndex &index);
    void repaintRow(int row) const;
    void followCurrentTicket() const;

    mutable int m_metaLineHeight = 0;
    int m_descriptionHeightLimit = 0;
    QSize m_timeLabelSize;
    int m_hoveredRow = -1;
    bool m_upperHover = false;
    bool m_lowerHover = false;
    bool m_previousHover = false;
    bool m_nextHover = false;
    mutable QHash<int, QPixmap> m_cardCache;
    mutable QHash<int, QPixmap> m_hoverCardCache;
    mutable QHash<int, int> m_rowHeightCache;
    mutable int m_pagingHalfHeight = -1;
    mutable int m_renderCount = 0;
    mutable int m_seenCurrentId = -1;
    HoveringListView *m_listView;
};

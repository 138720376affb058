#pragma once

#include <QStyledItemDelegate>

// A cell of the tag grid under the subject field: the elided tag name in a fixed cell.
class TicketCategoryComboBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TicketCategoryComboBoxDelegate(QObject *parent = nullptr,
                                            int alignment = Qt::AlignLeft | Qt::AlignVCenter,
                                            bool selectionFill = true);

    // The width of one cell, the same for the whole run.
    static int cellWidth();
    static int cellHeight();

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_alignment;
    bool m_selectionFill;
};

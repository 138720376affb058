#pragma once

#include <QStyledItemDelegate>

// Light rows of a popup list: #ececec under the pointer or when selected, a round icon.
// Every row is exactly the item height tall.
class HoveringListViewDelegate : public QStyledItemDelegate
{
public:
    explicit HoveringListViewDelegate(QObject *parent = nullptr);

    void setItemHeight(int height) { m_itemHeight = height; }
    int itemHeight() const { return m_itemHeight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_itemHeight;
};

#pragma once

#include <QStyledItemDelegate>

// Dark rows of a floating list: #101010, #252525 under the pointer or when selected,
// white text and a round icon.
// Every row is exactly the item height tall.
class ListViewDelegate : public QStyledItemDelegate
{
public:
    explicit ListViewDelegate(QObject *parent = nullptr);

    void setItemHeight(int height) { m_itemHeight = height; }
    int itemHeight() const { return m_itemHeight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_itemHeight;
};

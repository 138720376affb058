#pragma once

#include <QStyledItemDelegate>

// Icon rows of a popup list: the picture at its own size, not clipped to a circle.
// Every row is exactly the item height tall.
class ComboBoxIconListViewDelegate : public QStyledItemDelegate
{
public:
    explicit ComboBoxIconListViewDelegate(QObject *parent = nullptr);

    void setItemHeight(int height) { m_itemHeight = height; }
    int itemHeight() const { return m_itemHeight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_itemHeight;
};

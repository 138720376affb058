#include "widgets/listviewdelegate.h"

#include "app/uimetrics.h"
#include "widgets/droprowpainter.h"

ListViewDelegate::ListViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_itemHeight(uiMetric(50))
{
}

void ListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    DropRowPainter::paint(painter, option, index,
                          {QColor(0x10, 0x10, 0x10), QColor(0x25, 0x25, 0x25), QColor(Qt::white),
                           true, uiMetric(15)});
}

QSize ListViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), m_itemHeight);
}

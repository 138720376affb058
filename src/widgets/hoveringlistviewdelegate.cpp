#include "widgets/hoveringlistviewdelegate.h"

#include "app/uimetrics.h"
#include "widgets/droprowpainter.h"

HoveringListViewDelegate::HoveringListViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_itemHeight(uiMetric(50))
{
}

void HoveringListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    DropRowPainter::paint(painter, option, index,
                          {QColor(), QColor(0xec, 0xec, 0xec), QColor(), true, uiMetric(15)});
}

QSize HoveringListViewDelegate::sizeHint(const QStyleOptionViewItem &option,
                                         const QModelIndex &) const
{
    return QSize(option.rect.width(), m_itemHeight);
}

#include "widgets/comboboxiconlistviewdelegate.h"

#include "app/uimetrics.h"
#include "widgets/droprowpainter.h"

ComboBoxIconListViewDelegate::ComboBoxIconListViewDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_itemHeight(uiMetric(50))
{
}

void ComboBoxIconListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    DropRowPainter::paint(painter, option, index,
                          {QColor(), QColor(0xec, 0xec, 0xec), QColor(), false, uiMetric(8)});
}

QSize ComboBoxIconListViewDelegate::sizeHint(const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    return QSize(option.rect.width(), m_itemHeight);
}

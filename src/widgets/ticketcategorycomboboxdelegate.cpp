#include "widgets/ticketcategorycomboboxdelegate.h"

#include "app/texthelpers.h"
#include "app/uimetrics.h"
#include "widgets/comboboxpropertydelegate.h"

#include <QPainter>

TicketCategoryComboBoxDelegate::TicketCategoryComboBoxDelegate(QObject *parent, int alignment,
                                                               bool selectionFill)
    : QStyledItemDelegate(parent), m_alignment(alignment), m_selectionFill(selectionFill)
{
}

int TicketCategoryComboBoxDelegate::cellWidth()
{
    static const int width =
        (uiMetric(915) + 2 * uiMetric(20) - 2 * uiMetric(38) - uiMetric(10)) / 3;
    return width;
}

int TicketCategoryComboBoxDelegate::cellHeight()
{
    static const int height = uiMetric(41);
    return height;
}

void TicketCategoryComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    if (!(option.state & QStyle::State_Enabled) || !(index.flags() & Qt::ItemIsEnabled))
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->save();
    if ((selected && m_selectionFill) || hovered)
        painter->fillRect(option.rect, QColor(0xec, 0xec, 0xec));
    const int pad = uiMetric(8);
    const QRect textRect = option.rect.adjusted(pad, 0, -pad, 0);
    const QVariant fontData = index.data(Qt::FontRole);
    QFont font = fontData.isValid() ? fontData.value<QFont>() : option.font;
    painter->setPen(option.palette.color(QPalette::Text));
    if (selected && !m_selectionFill) {
        if (index.data(ComboBoxPropertyDelegate::headerRole).toBool()) {
            painter->setPen(QColor(QStringLiteral("#777777")));
            font.setWeight(57);
        } else {
            painter->setPen(QColor(QStringLiteral("#bb381d")));
        }
    }
    painter->setFont(font);
    painter->drawText(
        textRect, m_alignment,
        elideText(index.data(Qt::DisplayRole).toString(), textRect.width(), QFontMetrics(font)));
    painter->restore();
}

QSize TicketCategoryComboBoxDelegate::sizeHint(const QStyleOptionViewItem &,
                                               const QModelIndex &) const
{
    return QSize(cellWidth(), cellHeight());
}

#include "widgets/comboboxpropertydelegate.h"

#include "app/texthelpers.h"
#include "app/uimetrics.h"

#include <QPainter>
#include <QPixmap>

namespace {
const QColor hoverFill(0xec, 0xec, 0xec);
} // namespace

ComboBoxPropertyDelegate::ComboBoxPropertyDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_itemHeight(uiMetric(50))
{
}

void ComboBoxPropertyDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const int pad = uiMetric(8);
    const QRect item = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if ((selected && m_selectionFill) || (hovered && !selected))
        painter->fillRect(item, hoverFill);

    int iconRight = item.left() + pad - 1;
    QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!icon.isNull()) {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize logical = (QSizeF(icon.size()) / icon.devicePixelRatioF()).toSize();
        icon.setDevicePixelRatio(ratio);
        const int left = item.left() + pad;
        const int top = (item.top() + item.bottom()) / 2 - (logical.height() - 1) / 2;
        iconRight = left + logical.width() - 1;
        painter->drawPixmap(QRect(QPoint(left, top), logical), icon);
    }

    const QVariant fontData = index.data(Qt::FontRole);
    QFont font = fontData.isValid() ? fontData.value<QFont>() : option.font;
    painter->setPen(option.palette.color(QPalette::Text));
    if (selected && !m_selectionFill) {
        if (index.data(headerRole).toBool()) {
            painter->setPen(QColor(QStringLiteral("#777777")));
            font.setWeight(57);
        } else {
            painter->setPen(QColor(QStringLiteral("#bb381d")));
        }
    }
    painter->setFont(font);
    QRect textRect = item;
    textRect.setLeft(iconRight + pad);
    textRect.setRight(item.right() - pad);
    const QString text =
        elideText(index.data(Qt::DisplayRole).toString(), textRect.width(), QFontMetrics(font));
    painter->drawText(textRect, m_alignment, text);
    painter->restore();
}

QSize ComboBoxPropertyDelegate::sizeHint(const QStyleOptionViewItem &option,
                                         const QModelIndex &) const
{
    return QSize(option.rect.width(), m_itemHeight);
}

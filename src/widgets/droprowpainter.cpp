#include "widgets/droprowpainter.h"

#include "app/texthelpers.h"
#include "app/uimetrics.h"
#include "widgets/pixmaputils.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace DropRowPainter {

QPixmap decoration(const QModelIndex &index)
{
    const QVariant value = index.data(Qt::DecorationRole);
    if (value.userType() == QMetaType::QPixmap)
        return value.value<QPixmap>();
    if (value.canConvert<QPixmap>())
        return value.value<QPixmap>();
    return QPixmap();
}

QFont font(const QModelIndex &index)
{
    const QVariant value = index.data(Qt::FontRole);
    if (value.canConvert<QFont>())
        return value.value<QFont>();
    return QFont();
}

// Draws the icon and returns its right edge (the column left of where it would start
// when there is none).
static int paintIcon(QPainter *painter, const QRect &row, const QModelIndex &index,
                     const Look &look)
{
    QPixmap pixmap = decoration(index);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (look.roundIcon) {
        const int side = uiMetric(32);
        const QRect box(row.left() + uiMetric(15), (row.top() + row.bottom()) / 2 - (side - 1) / 2,
                        side, side);
        if (pixmap.isNull())
            return box.left() - 1;
        const int pixels = qRound(side * ratio);
        pixmap = PixmapUtils::roundedLogo(pixmap, QSize(pixels, pixels), false);
        pixmap.setDevicePixelRatio(ratio);
        painter->drawPixmap(box, pixmap);
        return box.right();
    }
    const int left = row.left() + uiMetric(8);
    if (pixmap.isNull())
        return left - 1;
    pixmap.setDevicePixelRatio(ratio);
    const int top = row.top() + (row.height() - pixmap.height()) / 2;
    painter->drawPixmap(QPoint(left, top), pixmap);
    return left + pixmap.width() - 1;
}

void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
           const Look &look)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRect row = option.rect;
    const bool lit = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    if (lit)
        painter->fillRect(row, look.highlighted);
    else if (look.plain.isValid())
        painter->fillRect(row, look.plain);

    const int iconRight = paintIcon(painter, row, index, look);
    QRect textRect = row;
    textRect.setLeft(iconRight + uiMetric(8));
    textRect.setRight(row.right() - look.textRightInset);

    painter->setFont(font(index));
    if (look.text.isValid())
        painter->setPen(look.text);
    const QString text = elideText(index.data(Qt::DisplayRole).toString(),
                                   qMax(0, textRect.width()), painter->fontMetrics());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

} // namespace DropRowPainter

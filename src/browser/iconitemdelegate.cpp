#include "browser/iconitemdelegate.h"

#include "app/uimetrics.h"
#include "browser/projectsmodel.h"
#include "widgets/pixmaputils.h"

#include <QMouseEvent>
#include <QPainter>

IconItemDelegate::IconItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void IconItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const int icon = ProjectsModel::iconSide();
    const int cell = ProjectsModel::cellSide();
    const int column = ProjectsModel::columnWidth();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const qreal middle = (option.rect.top() + option.rect.bottom()) / 2;
    const qreal cellTop = middle - cell / 2.0;
    const qreal cellLeft = (column - cell) / 2.0;
    const QPointF centre(cellLeft + cell / 2.0, cellTop + cell / 2.0);
    const QPointF iconTopLeft = centre - QPointF(icon / 2.0, icon / 2.0);

    const QVariant decoration = index.data(Qt::DecorationRole);
    const QPixmap pixmap =
        decoration.canConvert<QPixmap>() ? decoration.value<QPixmap>() : QPixmap();

    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xec, 0xec, 0xec));
        painter->drawEllipse(QRectF(cellLeft, centre.y() - cell / 2.0, cell, cell));
    }

    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize target(qRound(icon * ratio), qRound(icon * ratio));
    QPixmap shown = pixmap.isNull()
                        ? PixmapUtils::initialsLogo(index.data(Qt::DisplayRole).toString(),
                                                    Qt::white, QColor(0xed, 0x87, 0x4f), target,
                                                    false, 0, 0, QStringLiteral("Sans Serif"))
                        : PixmapUtils::roundedLogo(pixmap, target, false, 0);
    shown.setDevicePixelRatio(ratio);
    painter->drawPixmap(iconTopLeft, shown);

    bool isInt = false;
    const int unread = index.data(ProjectsModel::UnreadCountRole).toInt(&isInt);
    if (isInt && unread > 0) {
        const int side = 55 * icon / 100;
        const int inset = uiMetric(3);
        const QPoint bottomRight(qRound(cellLeft + cell) - inset, qRound(cellTop + cell) - inset);
        const QRect badge(bottomRight - QPoint(side - 1, side - 1), QSize(side, side));
        const QColor colour(0xc4, 0x45, 0x12);
        painter->setPen(colour);
        painter->setBrush(colour);
        painter->drawEllipse(badge);
        QFont font(QStringLiteral("Open Sans"));
        font.setStyleStrategy(QFont::PreferAntialias);
        font.setPixelSize(qMax(1, 7 * side / 10));
        font.setWeight(87);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(badge.translated(0, -uiMetric(1)), Qt::AlignCenter,
                          QString::number(unread));
    }
    painter->restore();
}

QSize IconItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(ProjectsModel::cellSide(), ProjectsModel::rowHeight());
}

bool IconItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
        const bool inside =
            option.rect.contains(static_cast<QMouseEvent *>(event)->localPos().toPoint());
        if (inside != m_hover) {
            m_hover = inside;
            emit hoverChanged(inside);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

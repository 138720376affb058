#include "widgets/imagegalleryitemdelegate.h"

#include "app/globals.h"
#include "settings/settings.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

ImageGalleryItemDelegate::ImageGalleryItemDelegate(QObject *parent) : QAbstractItemDelegate(parent)
{
}

QColor ImageGalleryItemDelegate::colorFromIdentifier(const QString &identifier)
{
    const QStringList parts = identifier.mid(4, 11).split(QLatin1Char(','));
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        rgb[i] = parts.at(i).toInt();
    for (int v : rgb) {
        if (v < 0 || v > 255)
            return QColor();
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

void ImageGalleryItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QString identifier = index.data(Qt::DecorationRole).toString();
    if (identifier.startsWith(QLatin1String("rgb("))) {
        const QColor color = colorFromIdentifier(identifier);
        if (color.isValid())
            painter->fillRect(option.rect, color);
    } else {
        const QPixmap picture = index.data(Qt::DisplayRole).value<QPixmap>();
        if (picture.isNull()) {
            qWarning() << "ImageGalleryItemDelegate::paint null pixmap";
            return;
        }
        painter->fillRect(option.rect, QBrush(picture));
    }

    if (identifier == Globals::instance()->settings()->backgroundImage()) {
        painter->save();
        painter->setPen(Qt::red);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}

QSize ImageGalleryItemDelegate::sizeHint(const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QPixmap picture = index.data(Qt::DisplayRole).value<QPixmap>();
    return picture.isNull() ? option.rect.size() : picture.size();
}

bool ImageGalleryItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                           const QStyleOptionViewItem &, const QModelIndex &index)
{
    const QString identifier = index.data(Qt::DecorationRole).toString();
    switch (event->type()) {
    case QEvent::MouseMove:
        if (identifier != m_hovered)
            emit itemHovered(identifier);
        m_hovered = identifier;
        break;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            emit itemSelected(identifier);
        } else if (mouse->button() == Qt::RightButton) {
            emit itemSelected(Globals::instance()->settings()->backgroundImage());
            emit cancelRequest();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

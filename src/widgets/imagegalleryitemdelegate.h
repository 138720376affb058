#pragma once

#include <QAbstractItemDelegate>

// Paints the gallery's cells (colour or tiled picture, a red outline on the current
// background) and turns mouse events into choices. Events are never consumed.
class ImageGalleryItemDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit ImageGalleryItemDelegate(QObject *parent = nullptr);

    // "rgb(r,g,b)" to a colour; parts that are no numbers read as 0, out of range is invalid.
    static QColor colorFromIdentifier(const QString &identifier);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void itemHovered(const QString &url);
    void itemSelected(const QString &url);
    void cancelRequest();

private:
    QString m_hovered;
};

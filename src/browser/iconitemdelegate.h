#pragma once

#include <QStyledItemDelegate>

// Paints a project row as a round icon in a square cell, with a grey disc behind
// the selected or hovered row and a badge with the unread events.
class IconItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit IconItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void hoverChanged(bool hover);

private:
    bool m_hover = false;
};

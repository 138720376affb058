#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Paints a tag cell of the management panel (check glyph, name, weight) and tells a
// press on the check square from a press on the rest of the cell.
class ManageCategoriesDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ManageCategoriesDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    // A press on a tag cell outside its check square.
    void selectedIndex(QModelIndex index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QFont m_iconFont;
    QFont m_textFont;
};

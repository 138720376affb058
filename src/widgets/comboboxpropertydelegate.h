#pragma once

#include <QStyledItemDelegate>

// Rows of the ticket property pickers: an icon at the left, the elided text beside it, a
// light fill under the mouse (and on the chosen row when selection fill is on).
class ComboBoxPropertyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Role of the header mark (a bool) that greys a selected header row.
    static constexpr int headerRole = Qt::UserRole;

    explicit ComboBoxPropertyDelegate(QObject *parent = nullptr);

    void setItemHeight(int height) { m_itemHeight = height; }
    int itemHeight() const { return m_itemHeight; }
    void setAlignment(int alignment) { m_alignment = alignment; }
    int alignment() const { return m_alignment; }
    void setSelectionFill(bool fill) { m_selectionFill = fill; }
    bool selectionFill() const { return m_selectionFill; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_itemHeight;
    int m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_selectionFill = false;
};

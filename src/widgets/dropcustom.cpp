#include "widgets/dropcustom.h"

#include "widgets/customqlistview.h"

#include <QPointer>

DropCustom::DropCustom(QWidget *parent)
    : DropBase(new CustomQListView, {Qt::AlignLeft | Qt::AlignVCenter, false, false, 1, "black"},
               parent)
{
    connect(m_view, &QListView::activated, this, &DropCustom::selected);
    connect(m_view, &QListView::clicked, this, &DropCustom::selected);
}

void DropCustom::selected(const QModelIndex &index)
{
    // One click may bring both clicked and activated: the first one closes the picker.
    if (!isVisible() || !index.isValid())
        return;
    hide();
    const int row = index.row();
    QPointer<DropCustom> alive(this);
    if (row != m_currentRow) {
        m_currentRow = row;
        const QString text = index.data(Qt::DisplayRole).toString();
        emit currentIndexChanged(row);
        if (alive)
            emit currentTextChanged(text);
    }
    if (alive)
        close();
}

#include "widgets/droplist.h"

#include <QAbstractItemDelegate>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace DropList {

void setUp(QWidget *owner, QListView *list, QAbstractItemDelegate *delegate)
{
    owner->setFocusProxy(list);
    auto *layout = new QVBoxLayout(owner);
    layout->addWidget(list);
    layout->setContentsMargins(layoutMargin, layoutMargin, layoutMargin, layoutMargin);
    // The height rule sizes the window; the list's own minimum (scroll-bar room) would
    // keep a short list taller than its rows.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    list->setItemDelegate(delegate);
    list->setMouseTracking(true);
    list->setCursor(Qt::PointingHandCursor);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int height(const QListView *list, int layoutTop, int layoutBottom)
{
    const QAbstractItemModel *model = list->model();
    const int rows = model ? model->rowCount() : 0;
    const int last = qMin(rows - 1, visibleRows - 1);
    int bottom = -1;
    if (last >= 0) {
        const QRect first = list->visualRect(model->index(0, 0));
        bottom = list->visualRect(model->index(last, 0)).bottom() - first.top();
    }
    const QMargins frame = list->contentsMargins();
    return frame.top() + frame.bottom() + 1 + layoutTop + layoutBottom + bottom;
}

QStringListModel *setStrings(QWidget *owner, QListView *list, QStringListModel *own,
                             const QStringList &texts)
{
    if (!own)
        own = new QStringListModel(owner);
    own->setStringList(texts);
    if (list->model() != own)
        list->setModel(own);
    return own;
}

QStringListModel *setModel(QListView *list, QStringListModel *own, QAbstractItemModel *model)
{
    list->setModel(model);
    if (own && own != model) {
        delete own;
        own = nullptr;
    }
    return own;
}

Choice current(const QListView *list)
{
    Choice choice;
    const QModelIndex index = list->currentIndex();
    if (index.isValid()) {
        choice.row = index.row();
        choice.text = index.data(Qt::DisplayRole).toString();
    }
    return choice;
}

} // namespace DropList

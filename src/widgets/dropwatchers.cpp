#include "widgets/dropwatchers.h"

#include "widgets/comboboxwatchersmodel.h"
#include "widgets/watchersqlistview.h"

DropWatchers::DropWatchers(QWidget *parent)
    : DropBase(new WatchersQListView, {Qt::AlignLeft | Qt::AlignVCenter, false, false, 1, "black"},
               parent)
{
    connect(m_view, &QListView::activated, this, &DropWatchers::selected);
    connect(m_view, &QListView::clicked, this, &DropWatchers::selected);
}

void DropWatchers::setExcludedUsers(const QList<int> &ids)
{
    if (auto *model = qobject_cast<ComboBoxWatchersModel *>(m_view->model()))
        model->setExcludedUsers(ids);
    m_view->viewport()->update();
    m_toggled = false;
}

void DropWatchers::selected(const QModelIndex &index)
{
    if (!index.isValid() || index.row() == 0 || m_toggled)
        return;
    auto *model = qobject_cast<ComboBoxWatchersModel *>(m_view->model());
    if (!model)
        return;
    m_toggled = true;
    model->toggleUser(index.row());
}

void DropWatchers::hideEvent(QHideEvent *event)
{
    DropBase::hideEvent(event);
    close();
}

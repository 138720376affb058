#include "widgets/watchersqlistview.h"

#include <QMouseEvent>

void WatchersQListView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit clicked(indexAt(event->pos()));
}

void WatchersQListView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

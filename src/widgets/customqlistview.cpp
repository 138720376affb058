#include "widgets/customqlistview.h"

#include <QMouseEvent>

void CustomQListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex under = indexAt(event->pos());
    const bool hand = under.isValid() && under.row() != currentIndex().row();
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

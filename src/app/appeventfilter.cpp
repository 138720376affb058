#include "app/appeventfilter.h"

#include <QEvent>

bool AppEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    // The window object behind a top-level widget sees each press a second time.
    if (event->type() == QEvent::MouseButtonPress && !watched->inherits("QWidgetWindow"))
        emit mousePressed(watched, event);
    return false;
}

#include "app/appeventfilter.h"

#include <QMouseEvent>

bool AppEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    // The window object behind a top-level widget sees each press a second time.
    if (event->type() != QEvent::MouseButtonPress || watched->inherits("QWidgetWindow"))
        return false;
    const auto *press = static_cast<const QMouseEvent *>(event);
    const PressId id{press->timestamp(), press->globalPos(), int(press->button())};
    if (m_anyPress && id == m_lastPress)
        return false;
    m_anyPress = true;
    m_lastPress = id;
    emit mousePressed(watched, event);
    return false;
}

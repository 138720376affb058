#include "widgets/focuskeyfilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

FocusKeyFilter::FocusKeyFilter(QWidget *watched, Callback callback)
    : QObject(watched), m_watched(watched), m_callback(std::move(callback))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool FocusKeyFilter::eventFilter(QObject *receiver, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_callback || !m_watched || !m_watched->isVisible() ||
        !receiver->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(receiver);
    if (widget != m_watched && !m_watched->isAncestorOf(widget))
        return false;
    // A press a child ignores travels on to its parents: only its first receiver, the
    // focus widget, hands it over.
    const QWidget *focus = widget->window()->focusWidget();
    if (focus ? focus != widget : widget != m_watched)
        return false;
    return m_callback(static_cast<QKeyEvent *>(event));
}

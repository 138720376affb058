#include "gallery/eventslistenerdrag.h"

#include "app/screengeometry.h"

#include <QCoreApplication>
#include <QEvent>

EventsListenerDrag::EventsListenerDrag(QObject *parent, QWidget *watched)
    : QObject(parent), m_watched(watched)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

EventsListenerDrag::~EventsListenerDrag()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool EventsListenerDrag::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    if (event->type() == QEvent::DragLeave && m_watched && m_watched->isVisible()) {
        const QPoint local = m_watched->mapFromGlobal(cursorPos());
        if (!QRect(0, 0, m_watched->width(), m_watched->height()).contains(local))
            m_watched->hide();
    }
    return false;
}

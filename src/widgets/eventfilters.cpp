#include "widgets/eventfilters.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>

namespace {

// Runs the callback when there is one and an event of its class; anything else passes on.
template <typename Event, typename Callback> bool consumed(const Callback &callback, Event *event)
{
    return callback && event && callback(event);
}

} // namespace

EventFilter::EventFilter(QObject *parent, QEvent::Type type, Callback callback)
    : QObject(parent), m_type(type), m_callback(std::move(callback))
{
}

bool EventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == m_type && consumed(m_callback, event))
        return true;
    return QObject::eventFilter(watched, event);
}

MouseEventFilter::MouseEventFilter(QObject *parent, QEvent::Type type, Callback callback)
    : QObject(parent), m_type(type), m_callback(std::move(callback))
{
}

bool MouseEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == m_type && consumed(m_callback, dynamic_cast<QMouseEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

ResizeEventFilter::ResizeEventFilter(QObject *parent, Callback callback)
    : QObject(parent), m_callback(std::move(callback))
{
}

bool ResizeEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize &&
        consumed(m_callback, dynamic_cast<QResizeEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

PaintEventFilter::PaintEventFilter(QObject *parent, Callback callback)
    : QObject(parent), m_callback(std::move(callback))
{
}

bool PaintEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && consumed(m_callback, dynamic_cast<QPaintEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

NativeEventFilter::NativeEventFilter(Callback callback) : m_callback(std::move(callback)) {}

bool NativeEventFilter::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    return m_callback && m_callback(eventType, message, result);
}

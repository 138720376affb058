#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QEvent>
#include <QObject>

#include <functional>

class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

// Small filters whose whole behaviour is a callback: the owner (the Qt parent) creates
// one and installs it on the watched object. A callback that returns true consumes the
// event; false lets the watched object have it too. Each dies with its owner, and Qt
// drops a deleted filter from the objects it watched.

// Events of one type, any kind (Enter and Leave included).
class EventFilter : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<bool(QEvent *)>;
    EventFilter(QObject *parent, QEvent::Type type, Callback callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QEvent::Type m_type;
    Callback m_callback;
};

// Mouse events of one type. Events of that type that are not mouse events pass on
// untouched: the callback only ever sees a mouse event.
class MouseEventFilter : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<bool(QMouseEvent *)>;
    MouseEventFilter(QObject *parent, QEvent::Type type, Callback callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QEvent::Type m_type;
    Callback m_callback;
};

class ResizeEventFilter : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<bool(QResizeEvent *)>;
    ResizeEventFilter(QObject *parent, Callback callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Callback m_callback;
};

class PaintEventFilter : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<bool(QPaintEvent *)>;
    PaintEventFilter(QObject *parent, Callback callback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Callback m_callback;
};

// An application-wide native event filter around a callback.
class NativeEventFilter : public QAbstractNativeEventFilter
{
public:
    using Callback = std::function<bool(const QByteArray &, void *, long *)>;
    explicit NativeEventFilter(Callback callback);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    Callback m_callback;
};

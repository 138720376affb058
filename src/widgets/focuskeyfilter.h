#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

// The key presses of a widget and of everything inside it, whichever of them has the
// focus: an application-wide filter that hands each press to the callback once, at the
// widget that receives it first, while the watched widget shows. A child that keeps a
// key for itself (a list keeps Escape) no longer hides it from the widget's handling.
// A callback that returns true consumes the press.
class FocusKeyFilter : public QObject
{
public:
    using Callback = std::function<bool(QKeyEvent *)>;
    // Owned by the watched widget; installs itself on the application.
    FocusKeyFilter(QWidget *watched, Callback callback);

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    QPointer<QWidget> m_watched;
    Callback m_callback;
};

#pragma once

#include <QObject>

class QEvent;

// Reports every mouse-button press in the program's own widgets, so an inline editor
// can end its editing on a click elsewhere. Never consumes an event.
class AppEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit AppEventFilter(QObject *parent = nullptr) : QObject(parent) {}

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void mousePressed(QObject *watched, QEvent *event);
};

#pragma once

#include <QObject>
#include <QPoint>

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
    // Once per press, naming the first widget that received it.
    void mousePressed(QObject *watched, QEvent *event);

private:
    // A press its receiver ignores goes on to the parents as the same press; the
    // copies are not reported again.
    struct PressId
    {
        ulong timestamp = 0;
        QPoint globalPos;
        int button = 0;
        bool operator==(const PressId &o) const
        {
            return timestamp == o.timestamp && globalPos == o.globalPos && button == o.button;
        }
    };
    PressId m_lastPress;
    bool m_anyPress = false;
};

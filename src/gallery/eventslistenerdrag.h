#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// While a drag runs, hides the watched window as soon as the drag leaves it, so the program
// underneath can take the drop. Filters the whole application from construction to
// destruction.
class EventsListenerDrag : public QObject
{
    Q_OBJECT
public:
    EventsListenerDrag(QObject *parent, QWidget *watched);
    ~EventsListenerDrag() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_watched;
};

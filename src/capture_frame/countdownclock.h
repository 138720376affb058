#pragma once

#include <QObject>
#include <QTimer>

// The ticks of the recording countdown. Tests put in a clock they tick by hand.
class CountdownClock : public QObject
{
    Q_OBJECT
public:
    explicit CountdownClock(QObject *parent = nullptr);

    virtual void start(int intervalMs);
    virtual void stop();
    virtual bool isActive() const;

signals:
    void tick();

private:
    QTimer m_timer;
};

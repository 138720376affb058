#include "capture_frame/countdownclock.h"

CountdownClock::CountdownClock(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &CountdownClock::tick);
}

void CountdownClock::start(int intervalMs)
{
    m_timer.start(intervalMs);
}

void CountdownClock::stop()
{
    m_timer.stop();
}

bool CountdownClock::isActive() const
{
    return m_timer.isActive();
}

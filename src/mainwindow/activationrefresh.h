#pragma once

#include <QtGlobal>

// When the window is activated again, what the main page refreshes: nothing within
// 4 s of the last activation, the new-events count within 10 s, the ticket list after
// that. Timed on a monotonic clock, so midnight and clock changes do not matter.
class ActivationRefresh
{
public:
    enum class Action
    {
        Nothing,
        RequestCount,
        ReloadTickets
    };
    // Milliseconds of a monotonic clock; null gives the steady clock.
    using Clock = qint64 (*)();

    explicit ActivationRefresh(Clock clock = nullptr);

    // The refresh due now; the mark moves to now. The first call sets the mark.
    Action next();

private:
    qint64 now() const;

    Clock m_clock;
    qint64 m_mark = 0;
    bool m_marked = false;
};

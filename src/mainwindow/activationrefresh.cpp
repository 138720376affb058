#include "mainwindow/activationrefresh.h"

#include <QElapsedTimer>

namespace {
constexpr qint64 countAfterMs = 4000;
constexpr qint64 ticketsAfterMs = 10000;

qint64 steadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
} // namespace

ActivationRefresh::ActivationRefresh(Clock clock) : m_clock(clock ? clock : &steadyMs) {}

qint64 ActivationRefresh::now() const
{
    return m_clock();
}

ActivationRefresh::Action ActivationRefresh::next()
{
    const qint64 t = now();
    if (!m_marked) {
        m_mark = t;
        m_marked = true;
    }
    const qint64 elapsed = t - m_mark;
    m_mark = t;
    if (elapsed > ticketsAfterMs)
        return Action::ReloadTickets;
    if (elapsed > countAfterMs)
        return Action::RequestCount;
    return Action::Nothing;
}

#include "app/globals.h"

#include "app/waylandhelper.h"

#include <atomic>
#include <chrono>

namespace {

// A monotonic clock: a deadline read from the time of day would outlive midnight.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<Globals::Clock> monotonicClock{&steadyMs};

qint64 monotonicMs()
{
    return monotonicClock.load()();
}

constexpr qint64 helperSilenceMs = 2000;
constexpr quint64 hookMouseWindowMs = 1000;

} // namespace

bool Globals::isHelperInputSuppressed() const
{
    return monotonicMs() < m_helperInputDeadline.load();
}

void Globals::suppressHelperInput()
{
    m_helperInputDeadline.store(monotonicMs() + helperSilenceMs);
}

bool Globals::mouseEventGate(quint64 time, int mode)
{
    switch (mode) {
    case 0:
        m_hookMouseDeadline.store(time + hookMouseWindowMs);
        return false;
    case 1:
        m_lastHelperMouseTime.store(time);
        return m_hookMouseDeadline.load() < time;
    case 2:
        return m_lastHelperMouseTime.load() > m_hookMouseDeadline.load();
    default:
        return false;
    }
}

void Globals::setMonotonicClock(Clock clock)
{
    monotonicClock.store(clock ? clock : &steadyMs);
}

WaylandHelper *Globals::waylandHelper()
{
    if (!m_waylandHelper)
        m_waylandHelper = new WaylandHelper(this);
    return m_waylandHelper;
}

void Globals::startWaylandHelper()
{
    if (m_closing || !isWayland())
        return;
    waylandHelper()->start();
}

void Globals::updateVirtualDisplayMemory()
{
    if (m_waylandHelper)
        m_waylandHelper->updateVirtualDisplayMemory();
}

void Globals::onWaylandHelperOutput()
{
    if (m_waylandHelper)
        m_waylandHelper->onOutput();
}

void Globals::onWaylandHelperFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (m_waylandHelper)
        m_waylandHelper->onFinished(exitCode, exitStatus);
}

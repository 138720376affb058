#include "app/globals.h"

#include <chrono>

namespace {

// A monotonic clock: a deadline read from the time of day would outlive midnight.
qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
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

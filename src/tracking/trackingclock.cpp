#include "tracking/trackingclock.h"

#include <time.h>

namespace {
TrackingClock::UtcSource &utcSource()
{
    static TrackingClock::UtcSource source;
    return source;
}

TrackingClock::BootSource &bootSource()
{
    static TrackingClock::BootSource source;
    return source;
}

TrackingClock::MonoSource &monoSource()
{
    static TrackingClock::MonoSource source;
    return source;
}

qint64 readMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

QDateTime TrackingClock::nowUtc()
{
    if (const UtcSource &source = utcSource())
        return source().toUTC();
    return QDateTime::currentDateTimeUtc();
}

qint64 TrackingClock::bootMs()
{
    if (const BootSource &source = bootSource())
        return source();
    return readMs(CLOCK_BOOTTIME);
}

qint64 TrackingClock::monoMs()
{
    if (const MonoSource &source = monoSource())
        return source();
    return readMs(CLOCK_MONOTONIC);
}

void TrackingClock::setUtcSource(UtcSource source)
{
    utcSource() = std::move(source);
}

void TrackingClock::setBootSource(BootSource source)
{
    bootSource() = std::move(source);
}

void TrackingClock::setMonoSource(MonoSource source)
{
    monoSource() = std::move(source);
}

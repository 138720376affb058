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
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void TrackingClock::setUtcSource(UtcSource source)
{
    utcSource() = std::move(source);
}

void TrackingClock::setBootSource(BootSource source)
{
    bootSource() = std::move(source);
}

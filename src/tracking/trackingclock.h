#pragma once

#include <QDateTime>

#include <functional>

// The present moment as the tracking engine reads it: wall time in UTC, a boot clock
// in milliseconds that keeps counting through a suspend (CLOCK_BOOTTIME), and a
// monotonic clock that stops while the machine sleeps (CLOCK_MONOTONIC). Both count
// alike while the machine is awake, so their gaps differ only by the time it slept.
// Tests replace any source; an empty source restores the system's.
class TrackingClock
{
public:
    using UtcSource = std::function<QDateTime()>;
    using BootSource = std::function<qint64()>;
    using MonoSource = std::function<qint64()>;

    static QDateTime nowUtc();
    static qint64 bootMs();
    static qint64 monoMs();

    static void setUtcSource(UtcSource source);
    static void setBootSource(BootSource source);
    static void setMonoSource(MonoSource source);
};

#pragma once

#include <QDateTime>

#include <functional>

// The present moment as the tracking engine reads it: wall time in UTC, and a boot
// clock in milliseconds that keeps counting through a suspend (CLOCK_BOOTTIME).
// Tests replace either source; an empty source restores the system's.
class TrackingClock
{
public:
    using UtcSource = std::function<QDateTime()>;
    using BootSource = std::function<qint64()>;

    static QDateTime nowUtc();
    static qint64 bootMs();

    static void setUtcSource(UtcSource source);
    static void setBootSource(BootSource source);
};

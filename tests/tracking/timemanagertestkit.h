#pragma once

// What the time-manager tests share: a clock they move by hand, the tick that
// follows it, and readings of the outbox.
#include "api/apiconstants.h"
#include "app/cachestorage.h"
#include "tracking/timemanager.h"
#include "tracking/trackingclock.h"

#include "outboxtestkit.h"
#include "testhome.h"

#include <QDateTime>
#include <QJsonValue>
#include <QSqlQuery>

namespace TimeManagerTestKit {

using OutboxTestKit::Sent;

// Replaces the tracking clock while it lives. The monotonic clock is the boot clock
// without the time slept, so moving `boot` alone is time awake.
struct FakeClock
{
    QDateTime wall = QDateTime(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC);
    qint64 boot;
    qint64 slept = 0;
    explicit FakeClock(qint64 bootStart = 1000000) : boot(bootStart)
    {
        TrackingClock::setUtcSource([this] { return wall; });
        TrackingClock::setBootSource([this] { return boot; });
        TrackingClock::setMonoSource([this] { return boot - slept; });
    }
    ~FakeClock()
    {
        TrackingClock::setUtcSource({});
        TrackingClock::setBootSource({});
        TrackingClock::setMonoSource({});
    }
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;
    // Time awake: every clock moves.
    void advance(qint64 ms)
    {
        wall = wall.addMSecs(ms);
        boot += ms;
    }
    // The machine sleeps: the wall and boot clocks move, the monotonic one stands.
    void suspend(qint64 ms)
    {
        advance(ms);
        slept += ms;
    }
};

// Moves the clock a second and runs the tick, `seconds` times.
// A date-time the service was sent ("yyyy-MM-dd HH:mm:ss", UTC).
inline QDateTime serviceTime(const QJsonValue &v)
{
    QDateTime t = QDateTime::fromString(v.toString(), ApiConstants::serviceDateTimeFormat);
    t.setTimeSpec(Qt::UTC);
    return t;
}

inline void tick(TimeManager *tm, FakeClock *clock, int seconds = 1)
{
    for (int i = 0; i < seconds; ++i) {
        clock->advance(1000);
        QMetaObject::invokeMethod(tm, "onEverySecond", Qt::DirectConnection);
    }
}

// Every action accepted; a start gets timer id 100 + its index.
inline ActionReply acceptAll(const Sent &s, int index)
{
    return OutboxTestKit::accepted(s.type == ACTION_START ? 100 + index : -1);
}

// A private home with the user's outbox open, the clock moved by hand and a time
// manager whose every action is recorded and accepted.
struct AcceptingRun
{
    struct UserHome : TestHome
    {
        explicit UserHome(const QString &email) { OutboxTestKit::openUserDatabase(email); }
    };

    explicit AcceptingRun(const QString &email) : home(email) {}
    AcceptingRun(const AcceptingRun &) = delete;
    AcceptingRun &operator=(const AcceptingRun &) = delete;

    UserHome home;
    FakeClock clock;
    QList<Sent> sent;
    TimeManager tm{std::make_unique<OutboxTestKit::ScriptedSender>(&sent, acceptAll)};
};

inline QList<int> typesOf(const QList<Sent> &sent)
{
    QList<int> types;
    for (const Sent &s : sent)
        types << s.type;
    return types;
}

// Rows left in the outbox table, -1 when it cannot be read.
inline int storedActions()
{
    QSqlQuery q(CacheStorage::instance()->database());
    if (!q.exec(QStringLiteral("select count(*) from actions")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace TimeManagerTestKit

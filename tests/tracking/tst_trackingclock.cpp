#include "tracking/trackingclock.h"

#include <QtTest>
#include "testmain.h"

#include <time.h>

namespace {
qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

// The tracking clock seam: the system's clocks, and sources a test puts in their place.
class TestTrackingClock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        TrackingClock::setUtcSource({});
        TrackingClock::setBootSource({});
        TrackingClock::setMonoSource({});
    }

    void systemClocks()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime now = TrackingClock::nowUtc();
        QCOMPARE(now.timeSpec(), Qt::UTC);
        QVERIFY(now >= before && now <= before.addSecs(5));
        // The boot clock also counts suspended time, so it never trails the monotonic one.
        const qint64 monotonic = monotonicMs();
        const qint64 boot = TrackingClock::bootMs();
        QVERIFY2(boot >= monotonic, qPrintable(QStringLiteral("%1 < %2").arg(boot).arg(monotonic)));
        QVERIFY(TrackingClock::bootMs() >= boot);
        // The monotonic clock is the system's own, and never runs ahead of the boot clock.
        const qint64 mono = TrackingClock::monoMs();
        QVERIFY(qAbs(mono - monotonicMs()) <= 1000);
        QVERIFY(TrackingClock::bootMs() >= mono);
    }

    void replacedAndRestored()
    {
        // A source in another zone is still answered in UTC.
        TrackingClock::setUtcSource(
            [] { return QDateTime(QDate(2024, 6, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600); });
        qint64 boot = 1000;
        TrackingClock::setBootSource([&boot] { return boot; });
        QCOMPARE(TrackingClock::nowUtc(), QDateTime(QDate(2024, 5, 31), QTime(23, 30), Qt::UTC));
        QCOMPARE(TrackingClock::nowUtc().timeSpec(), Qt::UTC);
        QCOMPARE(TrackingClock::bootMs(), 1000);
        boot += 8 * 3600 * 1000; // eight hours pass in an instant
        QCOMPARE(TrackingClock::bootMs(), 1000 + 8 * 3600 * 1000);

        qint64 mono = 500;
        TrackingClock::setMonoSource([&mono] { return mono; });
        QCOMPARE(TrackingClock::monoMs(), 500);
        QCOMPARE(TrackingClock::bootMs(), 1000 + 8 * 3600 * 1000);

        TrackingClock::setUtcSource({});
        TrackingClock::setBootSource({});
        TrackingClock::setMonoSource({});
        QVERIFY(qAbs(TrackingClock::monoMs() - monotonicMs()) <= 1000);
        const QDateTime now = TrackingClock::nowUtc();
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTimeUtc())) <= 5);
        QVERIFY(TrackingClock::bootMs() >= monotonicMs() - 1000);
    }
};

TAVO_TEST_GUILESS_MAIN(TestTrackingClock)
#include "tst_trackingclock.moc"

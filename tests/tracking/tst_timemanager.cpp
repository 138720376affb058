// The time manager on a fake clock with the real outbox table: which actions are
// queued when, and at which tracked times.
#include "api/apiconstants.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/screengeometry.h"
#include "model/timer.h"
#include "settings/options.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/task.h"
#include "tracking/timemanager.h"
#include "tracking/trackingclock.h"

#include "outboxtestkit.h"
#include "testhome.h"
#include "timemanagertestkit.h"

#include <QPainter>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include "testmain.h"

using namespace OutboxTestKit;
using namespace TimeManagerTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");

QDateTime dateOf(const Sent &s, const char *key)
{
    return s.value.toMap().value(QLatin1String(key)).toDateTime();
}

// Covers the offscreen screen, so that a grab of the desktop gives a picture.
class Backdrop : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
};

} // namespace

class TestTimeManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
        Globals::instance()->options()->setScreensInterval(0);
    }
    // Qt keeps the settings file it found first for the whole process, whatever HOME
    // says later, so a server difference stored by one test must not reach the next.
    void init() { QSettings().remove(QStringLiteral("TimeManager")); }
    void cleanup() { closeUserDatabase(); }
    void cleanupTestCase() { Globals::instance()->shutdown(); }

    void startsNearTheLastStop_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0 s") << 0 << true;
        QTest::newRow("10 s") << 10 << true;
        QTest::newRow("11 s") << 11 << false;
    }
    void startsNearTheLastStop()
    {
        QFETCH(int, before);
        QFETCH(bool, accepted);
        AcceptingRun run(alice);
        const QDateTime t0 = run.clock.wall;
        QVERIFY(run.tm.startTimer(0, t0));
        tick(&run.tm, &run.clock, 30);
        run.tm.stopTimer();
        const QDateTime stop = run.tm.lastStopTime();
        QCOMPARE(stop, t0.addSecs(30));
        QTRY_COMPARE(run.sent.size(), 2);
        QTRY_COMPARE(storedActions(), 0);
        QSignalSpy refused(&run.tm, &TimeManager::incorrectStartTime);
        QCOMPARE(run.tm.startTimer(0, stop.addSecs(-before)), accepted);
        QCOMPARE(run.tm.isRunning(), accepted);
        if (accepted) {
            QCOMPARE(run.tm.startTime(), stop.addSecs(1));
            QTRY_COMPARE(run.sent.size(), 3);
            QCOMPARE(run.sent.at(2).type, int(ACTION_START));
            QCOMPARE(dateOf(run.sent.at(2), "dtaStart"), stop.addSecs(1));
        } else {
            QCOMPARE(refused.count(), 1);
            QCOMPARE(storedActions(), 0);
            QTest::qWait(20);
            QCOMPARE(run.sent.size(), 2);
        }
    }

    // A run of 130 s started without a time: the start waits for the service's time,
    // which cannot come, and is saved with the stored difference by the deadline.
    void badInput_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QVariant>("storedDiff");
        QTest::addColumn<bool>("screen");
        QTest::addColumn<int>("screenshots");
        QTest::addColumn<qint64>("startShift");
        const qint64 days3 = 3 * 86400;
        QTest::newRow("interval 60") << 60 << QVariant(0) << true << 2 << 0LL;
        QTest::newRow("interval 0") << 0 << QVariant(0) << true << 0 << 0LL;
        QTest::newRow("interval -60") << -60 << QVariant(0) << true << 0 << 0LL;
        QTest::newRow("timeDiff no number") << 0 << QVariant("soon") << true << 0 << 0LL;
        QTest::newRow("timeDiff 12abc") << 0 << QVariant("12abc") << true << 0 << 0LL;
        QTest::newRow("timeDiff \"30\"") << 0 << QVariant("30") << true << 0 << 30LL;
        QTest::newRow("server 3 days ahead") << 60 << QVariant(days3) << true << 2 << days3;
        QTest::newRow("server 3 days behind") << 60 << QVariant(-days3) << true << 2 << -days3;
        QTest::newRow("no screen") << 60 << QVariant(0) << false << 0 << 0LL;
    }
    void badInput()
    {
        QFETCH(int, interval);
        QFETCH(QVariant, storedDiff);
        QFETCH(bool, screen);
        QFETCH(int, screenshots);
        QFETCH(qint64, startShift);
        TestHome home;
        openUserDatabase(alice);
        // The time request is refused at once and never leaves this machine.
        QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9")));
        QSettings().setValue(QStringLiteral("TimeManager/timeDiff"), storedDiff);
        Globals::instance()->options()->setScreensInterval(interval);
        Backdrop backdrop;
        backdrop.setFlags(Qt::FramelessWindowHint);
        backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        if (!screen)
            setScreenListSource([] { return QList<ScreenFacts>(); });
        FakeClock clock;
        QList<Sent> sent;
        {
            TimeManager tm(std::make_unique<ScriptedSender>(&sent, acceptAll));
            const QDateTime t0 = clock.wall;
            QVERIFY(tm.startTimer());
            tick(&tm, &clock, 130);
            QVERIFY(tm.isRunning());
            QCOMPARE(tm.startTime(), t0.addSecs(startShift));
            tm.stopTimer();
            QTRY_COMPARE(storedActions(), 0);
            const QList<int> types = typesOf(sent);
            QCOMPARE(types.count(ACTION_SCREENSHOT), screenshots);
            QCOMPARE(types.count(ACTION_ACTIVITY), 2);
            QCOMPARE(types.first(), int(ACTION_START));
            QCOMPARE(types.last(), int(ACTION_STOP));
            QCOMPARE(types.count(ACTION_START), 1); // days off split nothing
            QCOMPARE(dateOf(sent.first(), "dtaStart"), t0.addSecs(startShift));
            QCOMPARE(dateOf(sent.last(), "dtaEnd"), t0.addSecs(startShift + 130));
        }
        setScreenListSource({});
        Globals::instance()->options()->setScreensInterval(0);
        // The difference written back is a number again.
        bool ok = false;
        QSettings().value(QStringLiteral("TimeManager/timeDiff")).toInt(&ok);
        QVERIFY(ok);
    }

    // The service refuses a minute's activity with 403: it dropped that run's timer.
    // Only the run still going is restarted; every stop closes its own run, and the
    // dropped timer's stop never goes out.
    void droppedTimer_data()
    {
        QTest::addColumn<QString>("refusedWhen");
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<QList<int>>("types");
        const QList<int> twoRuns{ACTION_START, ACTION_ACTIVITY, ACTION_START, ACTION_STOP};
        QTest::newRow("while its run goes on") << "running" << true << twoRuns;
        QTest::newRow("once the next run started") << "next run" << false << twoRuns;
        QTest::newRow("once its run stopped")
            << "stopped" << false << QList<int>{ACTION_START, ACTION_ACTIVITY};
    }
    void droppedTimer()
    {
        QFETCH(QString, refusedWhen);
        QFETCH(bool, restarted);
        QFETCH(QList<int>, types);
        // The process-wide list of lost timers: a row whose outbox went before it ran
        // empty leaves its timer there, and the next row's scripted timers reuse the ids.
        QList<int> &failedTimers = Globals::instance()->failedTimerIds();
        failedTimers.clear();
        const auto forget = qScopeGuard([&failedTimers] { failedTimers.clear(); });
        TestHome home;
        openUserDatabase(alice);
        QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9")));
        FakeClock clock;
        QList<Sent> sent;
        TimeManager tm(std::make_unique<ScriptedSender>(&sent, [](const Sent &s, int index) {
            return s.type == ACTION_ACTIVITY ? refused(403) : acceptAll(s, index);
        }));
        QSignalSpy started(&tm, &TimeManager::timerStarted);
        QSignalSpy stopped(&tm, &TimeManager::timerStopped);
        QVERIFY(tm.startTimer(0, clock.wall));
        tick(&tm, &clock, 60);
        // Nothing is answered before the event loop runs.
        if (refusedWhen != QLatin1String("running"))
            tm.stopTimer();
        if (refusedWhen == QLatin1String("next run")) {
            clock.advance(5000);
            QVERIFY(tm.startTimer(0, clock.wall));
        }
        QTRY_VERIFY(sent.size() >= 2);
        QTRY_VERIFY(!tm.isStartPending());
        QTRY_COMPARE(storedActions(), 0);
        QCOMPARE(started.count(), refusedWhen == QLatin1String("stopped") ? 1 : 2);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(tm.isRunning(), refusedWhen != QLatin1String("stopped"));
        if (restarted)
            QCOMPARE(tm.startTime(), tm.lastStopTime().addSecs(1));
        if (tm.isRunning()) {
            tick(&tm, &clock, 5);
            tm.stopTimer();
            QTRY_COMPARE(storedActions(), 0);
        }
        // A late restart request finds no run and starts none.
        emit tm.actionQueue()->restartTaskTimer();
        QVERIFY(!tm.isRunning());
        QCOMPARE(storedActions(), 0);
        QCOMPARE(typesOf(sent), types);
        if (types.size() == 4) {
            // The last stop goes to the timer the service made for the last start.
            QCOMPARE(sent.at(3).idTimer, 100 + 2);
            QCOMPARE(dateOf(sent.at(3), "dtaEnd"), tm.lastStopTime());
        }
    }

    void activityIdleOverworkAndSuspend()
    {
        AcceptingRun run(alice);
        QSignalSpy idle(&run.tm, &TimeManager::idleTimeout);
        QSignalSpy suspend(&run.tm, &TimeManager::suspendDetected);
        const QDateTime t0 = run.clock.wall;
        QVERIFY(run.tm.startTimer(0, t0));
        for (int i = 0; i < 60; ++i) {
            if (i % 2 == 0)
                KeyMouseEventsTracker::instance()->countKeyEvent();
            tick(&run.tm, &run.clock);
        }
        QTRY_VERIFY(run.sent.size() >= 2);
        QCOMPARE(run.sent.at(1).type, int(ACTION_ACTIVITY));
        QCOMPARE(run.sent.at(1).value.toMap().value("keyActivity").toInt(), 50);
        QCOMPARE(dateOf(run.sent.at(1), "dta"), t0.addSecs(60));
        tick(&run.tm, &run.clock, 300);
        QCOMPARE(idle.count(), 1);
        // A wall jump alone changes nothing; boot and wall together are a suspend.
        run.clock.wall = run.clock.wall.addSecs(3600);
        tick(&run.tm, &run.clock);
        QCOMPARE(suspend.count(), 0);
        const QDateTime before = run.tm.currentTime();
        run.clock.suspend(3600000);
        tick(&run.tm, &run.clock);
        QCOMPARE(suspend.count(), 1);
        QCOMPARE(suspend.at(0).at(0).toDateTime(), before);
    }

    void midnightSplit()
    {
        TestHome home;
        openUserDatabase(alice);
        FakeClock clock;
        clock.wall = QDateTime(QDate(2026, 4, 1), QTime(23, 59, 0), Qt::UTC);
        QList<Sent> sent;
        TimeManager tm(std::make_unique<ScriptedSender>(&sent, acceptAll));
        QVERIFY(tm.startTimer(0, clock.wall));
        tick(&tm, &clock, 61);
        tm.stopTimer();
        QSignalSpy empty(tm.actionQueue(), &ActionQueue::queueEmpty);
        QTRY_VERIFY(empty.count() > 0);
        QList<int> types;
        for (const Sent &s : sent)
            types << s.type;
        QCOMPARE(types, (QList<int>{ACTION_START, ACTION_ACTIVITY, ACTION_STOP, ACTION_START,
                                    ACTION_STOP}));
        QCOMPARE(dateOf(sent.at(2), "dtaEnd"),
                 QDateTime(QDate(2026, 4, 1), QTime(23, 59, 59), Qt::UTC));
        QCOMPARE(dateOf(sent.at(3), "dtaStart"),
                 QDateTime(QDate(2026, 4, 2), QTime(0, 0), Qt::UTC));
    }

    // A stop dated past midnight before any tick saw it: split as the tick splits.
    void stopAfterMidnightIsSplit_data()
    {
        QTest::addColumn<QTime>("stopAt");
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("00:00:30") << QTime(0, 0, 30)
                                  << QList<int>{ACTION_START, ACTION_STOP, ACTION_START,
                                                ACTION_STOP};
        // At midnight itself the new day holds no second: the old timer ends at 23:59:59.
        QTest::newRow("00:00:00") << QTime(0, 0) << QList<int>{ACTION_START, ACTION_STOP};
        QTest::newRow("23:59:59") << QTime(23, 59, 59) << QList<int>{ACTION_START, ACTION_STOP};
    }
    void stopAfterMidnightIsSplit()
    {
        QFETCH(QTime, stopAt);
        QFETCH(QList<int>, types);
        TestHome home;
        openUserDatabase(alice);
        FakeClock clock;
        const QDate day(2026, 4, 1);
        clock.wall = QDateTime(day, QTime(23, 59, 0), Qt::UTC);
        QList<Sent> sent;
        TimeManager tm(std::make_unique<ScriptedSender>(&sent, acceptAll));
        QVERIFY(tm.startTimer(0, clock.wall));
        const QDateTime stop(stopAt.hour() == 23 ? day : day.addDays(1), stopAt, Qt::UTC);
        tm.stopTimer(stop);
        QTRY_COMPARE(storedActions(), 0);
        QList<int> got;
        for (const Sent &s : sent)
            got << s.type;
        QCOMPARE(got, types);
        const QDateTime lastSecond(day, QTime(23, 59, 59), Qt::UTC);
        QCOMPARE(dateOf(sent.at(1), "dtaEnd"), stop > lastSecond ? lastSecond : stop);
        if (types.size() == 4) {
            QCOMPARE(dateOf(sent.at(2), "dtaStart"),
                     QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC));
            QCOMPARE(dateOf(sent.at(3), "dtaEnd"), stop);
        }
        QCOMPARE(tm.lastStopTime(), stop);
    }

    void changeBugStopsAndStartsOneSecondLater()
    {
        AcceptingRun run(alice);
        Task task(5, -1, QStringLiteral("review"), nullptr);
        run.tm.setCurrentTask(&task);
        QVERIFY(run.tm.startTimer(0, run.clock.wall));
        tick(&run.tm, &run.clock, 20);
        const QDateTime t = run.tm.currentTime();
        run.tm.changeBug();
        QCOMPARE(run.tm.lastStopTime(), t);
        QCOMPARE(run.tm.startTime(), t.addSecs(1));
        QVERIFY(task.isBug());
        QTRY_COMPARE(run.sent.size(), 3);
        QCOMPARE(run.sent.at(0).type, int(ACTION_START));
        QCOMPARE(run.sent.at(0).value.toMap().value("isBug").toBool(), false);
        QCOMPARE(run.sent.at(1).type, int(ACTION_STOP));
        QCOMPARE(dateOf(run.sent.at(1), "dtaEnd"), t);
        QCOMPARE(run.sent.at(2).type, int(ACTION_START));
        QCOMPARE(dateOf(run.sent.at(2), "dtaStart"), t.addSecs(1));
        QCOMPARE(run.sent.at(2).value.toMap().value("isBug").toBool(), true);
        // A second change flips the mark back.
        tick(&run.tm, &run.clock, 5);
        run.tm.changeBug();
        QVERIFY(!task.isBug());
        QTRY_COMPARE(run.sent.size(), 5);
        QCOMPARE(run.sent.at(4).value.toMap().value("isBug").toBool(), false);
    }

    // One tick after `sleptMs` asleep and `awakeMs` awake, with the wall clock moved by
    // `wallMs` on top, 100 s into a run. Only the time asleep makes a suspend.
    void suspendGaps_data()
    {
        QTest::addColumn<qint64>("sleptMs");
        QTest::addColumn<qint64>("awakeMs");
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<bool>("detected");
        QTest::newRow("an hour asleep") << 3600000LL << 1000LL << 0LL << true;
        QTest::newRow("wall an hour ahead alone") << 0LL << 1000LL << 3600000LL << false;
        QTest::newRow("wall an hour back alone") << 0LL << 1000LL << -3600000LL << false;
        QTest::newRow("a 20 s stall awake") << 0LL << 20000LL << 0LL << false;
        QTest::newRow("asleep exactly 1 s") << 1000LL << 1000LL << 0LL << false;
        QTest::newRow("asleep 1.001 s") << 1001LL << 1000LL << 0LL << true;
        QTest::newRow("asleep 3 s") << 3000LL << 1000LL << 0LL << true;
        QTest::newRow("asleep 10 s, wall set back an hour")
            << 10000LL << 1000LL << -3600000LL << true;
        QTest::newRow("asleep 14 s, wall set ahead an hour")
            << 14000LL << 1000LL << 3600000LL << true;
    }
    void suspendGaps()
    {
        QFETCH(qint64, sleptMs);
        QFETCH(qint64, awakeMs);
        QFETCH(qint64, wallMs);
        QFETCH(bool, detected);
        AcceptingRun run(alice);
        const QDateTime t0 = run.clock.wall;
        QVERIFY(run.tm.startTimer(0, t0));
        tick(&run.tm, &run.clock, 100);
        QTRY_COMPARE(run.sent.size(), 2); // the start and the first minute's activity
        QTRY_COMPARE(storedActions(), 0);
        QSignalSpy suspend(&run.tm, &TimeManager::suspendDetected);
        QSignalSpy updated(&run.tm, &TimeManager::timerUpdated);
        QSignalSpy idle(&run.tm, &TimeManager::idleTimeout);
        QSignalSpy overwork(&run.tm, &TimeManager::overworkTimeout);
        run.clock.suspend(sleptMs);
        run.clock.advance(awakeMs);
        run.clock.wall = run.clock.wall.addMSecs(wallMs);
        QMetaObject::invokeMethod(&run.tm, "onEverySecond", Qt::DirectConnection);
        QCOMPARE(suspend.count(), detected ? 1 : 0);
        if (!detected) {
            QCOMPARE(updated.count(), 1);
            // The boot clock counts on, whatever the wall clock says; a sleep too short
            // to be a suspend counts as well.
            QCOMPARE(run.tm.currentTime(), t0.addSecs(100 + (awakeMs + sleptMs) / 1000));
            return;
        }
        // The tick that saw the suspend does nothing else.
        QCOMPARE(suspend.at(0).at(0).toDateTime(), t0.addSecs(100));
        QCOMPARE(updated.count(), 0);
        QCOMPARE(idle.count(), 0);
        QCOMPARE(overwork.count(), 0);
        QCOMPARE(storedActions(), 0);
        run.tm.stopTimer(suspend.at(0).at(0).toDateTime());
        QCOMPARE(run.tm.lastStopTime(), t0.addSecs(100));
        QTRY_COMPARE(run.sent.size(), 3);
        QCOMPARE(run.sent.at(2).type, int(ACTION_STOP));
        QCOMPARE(dateOf(run.sent.at(2), "dtaEnd"), t0.addSecs(100));
    }

    // A suspend of `seconds` that begins 0.4 s after the 100th tick; the tick due then
    // comes 0.6 s after the wake-up. The run is stopped where the suspend is reported,
    // as the main page does: what is tracked is the time awake.
    void shortSuspends_data()
    {
        QTest::addColumn<int>("seconds");
        for (int seconds : {3, 10, 14, 60})
            QTest::newRow(qPrintable(QStringLiteral("%1 s").arg(seconds))) << seconds;
    }
    void shortSuspends()
    {
        QFETCH(int, seconds);
        AcceptingRun run(alice);
        connect(&run.tm, &TimeManager::suspendDetected, &run.tm,
                [&run](const QDateTime &at) { run.tm.stopTimer(at); });
        const QDateTime t0 = run.clock.wall;
        QVERIFY(run.tm.startTimer(0, t0));
        tick(&run.tm, &run.clock, 100);
        run.clock.advance(400);
        run.clock.suspend(seconds * 1000LL);
        run.clock.advance(600);
        QMetaObject::invokeMethod(&run.tm, "onEverySecond", Qt::DirectConnection);
        QVERIFY(!run.tm.isRunning());
        const qint64 wall = t0.secsTo(run.clock.wall);
        const qint64 tracked = t0.secsTo(run.tm.lastStopTime());
        QVERIFY2(qAbs(tracked - (wall - seconds)) <= 1,
                 qPrintable(QStringLiteral("tracked %1 s of %2 s with %3 s asleep")
                                .arg(tracked)
                                .arg(wall)
                                .arg(seconds)));
        QTRY_COMPARE(storedActions(), 0);
        QCOMPARE(typesOf(run.sent), (QList<int>{ACTION_START, ACTION_ACTIVITY, ACTION_STOP}));
        QCOMPARE(dateOf(run.sent.at(2), "dtaEnd"), t0.addSecs(100));
    }

    // A run from 23:59:00 UTC; at 23:59:30 the machine sleeps `sleptMs` and the wall
    // clock is moved by `wallMs`. The day's split follows the tracked time, and a
    // suspend over midnight ends the run before it.
    void suspendAndWallStepAtMidnight_data()
    {
        QTest::addColumn<qint64>("sleptMs");
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<QList<int>>("types");
        const QList<int> split{ACTION_START, ACTION_ACTIVITY, ACTION_STOP, ACTION_START,
                               ACTION_STOP};
        QTest::newRow("nothing") << 0LL << 0LL << split;
        QTest::newRow("wall set back an hour") << 0LL << -3600000LL << split;
        QTest::newRow("wall set ahead an hour") << 0LL << 3600000LL << split;
        QTest::newRow("wall set ahead a day") << 0LL << 86400000LL << split;
        QTest::newRow("asleep 60 s over midnight")
            << 60000LL << 0LL << QList<int>{ACTION_START, ACTION_STOP};
        QTest::newRow("asleep 5 s, wall set back an hour")
            << 5000LL << -3600000LL << QList<int>{ACTION_START, ACTION_STOP};
    }
    void suspendAndWallStepAtMidnight()
    {
        QFETCH(qint64, sleptMs);
        QFETCH(qint64, wallMs);
        QFETCH(QList<int>, types);
        AcceptingRun run(alice);
        connect(&run.tm, &TimeManager::suspendDetected, &run.tm,
                [&run](const QDateTime &at) { run.tm.stopTimer(at); });
        const QDate day(2026, 4, 1);
        run.clock.wall = QDateTime(day, QTime(23, 59, 0), Qt::UTC);
        QVERIFY(run.tm.startTimer(0, run.clock.wall));
        tick(&run.tm, &run.clock, 30);
        run.clock.suspend(sleptMs);
        run.clock.wall = run.clock.wall.addMSecs(wallMs);
        // Thirty seconds before the tracked midnight nothing is split.
        tick(&run.tm, &run.clock, 29);
        if (run.tm.isRunning())
            QCOMPARE(run.tm.startTime(), QDateTime(day, QTime(23, 59, 0), Qt::UTC));
        tick(&run.tm, &run.clock, 31);
        run.tm.stopTimer();
        QTRY_COMPARE(storedActions(), 0);
        QCOMPARE(typesOf(run.sent), types);
        const QDateTime lastSecond(day, QTime(23, 59, 59), Qt::UTC);
        if (types.size() == 2) {
            QCOMPARE(dateOf(run.sent.at(1), "dtaEnd"), QDateTime(day, QTime(23, 59, 30), Qt::UTC));
            return;
        }
        QCOMPARE(dateOf(run.sent.at(2), "dtaEnd"), lastSecond);
        QCOMPARE(dateOf(run.sent.at(3), "dtaStart"),
                 QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC));
        QCOMPARE(dateOf(run.sent.at(4), "dtaEnd"),
                 QDateTime(day.addDays(1), QTime(0, 0, 30), Qt::UTC));
    }

    // A stop between ticks, `awakeMs` awake and `sleptMs` asleep after the 100th: the
    // whole seconds awake up to the stop count, but not a suspend the tick has not seen.
    void stopBetweenTicks_data()
    {
        QTest::addColumn<qint64>("awakeMs");
        QTest::addColumn<qint64>("sleptMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("0.9 s") << 900LL << 0LL << 100;
        QTest::newRow("a late tick, 1.9 s") << 1900LL << 0LL << 101;
        QTest::newRow("a busy 4 s") << 4000LL << 0LL << 104;
        QTest::newRow("an hour of suspend") << 500LL << 3600000LL << 100;
        QTest::newRow("3 s of suspend") << 500LL << 3000LL << 100;
    }
    void stopBetweenTicks()
    {
        QFETCH(qint64, awakeMs);
        QFETCH(qint64, sleptMs);
        QFETCH(int, seconds);
        AcceptingRun run(alice);
        const QDateTime t0 = run.clock.wall;
        QVERIFY(run.tm.startTimer(0, t0));
        tick(&run.tm, &run.clock, 100);
        run.clock.advance(awakeMs);
        run.clock.suspend(sleptMs);
        run.tm.stopTimer();
        QCOMPARE(run.tm.lastStopTime(), t0.addSecs(seconds));
        QTRY_COMPARE(run.sent.size(), 3);
        QCOMPARE(run.sent.at(2).type, int(ACTION_STOP));
        QCOMPARE(dateOf(run.sent.at(2), "dtaEnd"), t0.addSecs(seconds));
    }
};

TAVO_TEST_MAIN(TestTimeManager)
#include "tst_timemanager.moc"

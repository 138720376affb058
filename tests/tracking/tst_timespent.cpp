#include "taskfixture.h"
#include "testhome.h"

#include "api/apiconstants.h"
#include "app/cachestorage.h"
#include "app/waylandhelper.h"
#include "model/timer.h"
#include "tracking/timespent.h"
#include "tracking/trackingclock.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace {
// Company time zone of the tests: UTC+2.
constexpr int offsetMinutes = 120;

QDateTime local(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetMinutes * 60);
}

QString sqlite(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, sql});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

// Spent-time totals driven the way the time manager drives them, on a clock the test sets.
class TestTimeSpent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void calendar_data();
    void calendar();
    void mondayFirstOfMonth();
    void intervalOverMidnight();
    void runAcrossMidnightWithStalledTicks();
    void stopCorrectsLateTicks();
    void startCorrectedAfterSplit_data();
    void startCorrectedAfterSplit();
    void totalsOnOneClock_data();
    void totalsOnOneClock();
    void bugSeconds();
    void stopWithoutStart();
    void taskUpdated();
    void newDayStartAsksForTotals();
    void waylandHelperAskedAtStart();

    void runStoredAtDestruction();
    void storedIntervalsBadInput();
    void databaseNotOpen();

private:
    void setNow(const QDateTime &t) { m_now = t.toUTC(); }
    // Ticks every minute from the run's `from` seconds up to `to` seconds, the clock
    // following.
    void tickMinutes(TimeSpent &spent, const QDateTime &runStart, int from, int to)
    {
        for (int s = from; s <= to; s += 60) {
            setNow(runStart.addSecs(s));
            spent.updateElapsedTime(s);
        }
    }
    void openCache(const QString &email)
    {
        Globals::instance()->options()->user()->fromJson(QJsonObject{{"email", email}});
        CacheStorage::instance()->init();
    }

    TestHome m_home;
    QDateTime m_now;
};

void TestTimeSpent::initTestCase()
{
    QVERIFY(m_home.isValid());
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    // Task pulls go to a closed loopback port.
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
    TrackingClock::setUtcSource([this] { return m_now; });
    Globals::instance()->options()->setTimezoneOffset(offsetMinutes);
}

void TestTimeSpent::init()
{
    KeeperFixture::setScope(QStringLiteral("company-a"));
    setNow(local(QDate(2024, 3, 12), QTime(10, 0)));
    Globals::instance()->options()->setServerTimeDifference(0);
}

void TestTimeSpent::cleanup()
{
    CacheStorage::instance()->close();
    Globals::instance()->options()->user()->fromJson(QJsonObject{});
}

void TestTimeSpent::cleanupTestCase()
{
    TrackingClock::setUtcSource({});
    CacheStorage::shutdownInstance();
}

void TestTimeSpent::calendar_data()
{
    QTest::addColumn<QDateTime>("nowUtc");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<QDateTime>("week");
    QTest::addColumn<QDateTime>("month");
    auto at = [](int y, int m, int d, int offset) {
        return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::OffsetFromUTC, offset);
    };
    // 2024-03-31 is a Sunday, 2024-04-01 a Monday.
    QTest::newRow("UTC midweek") << QDateTime(QDate(2024, 3, 13), QTime(12, 0), Qt::UTC) << 0
                                 << at(2024, 3, 13, 0) << at(2024, 3, 11, 0) << at(2024, 3, 1, 0);
    QTest::newRow("east offset moves into Monday the 1st")
        << QDateTime(QDate(2024, 3, 31), QTime(22, 30), Qt::UTC) << 3 * 3600
        << at(2024, 4, 1, 3 * 3600) << at(2024, 4, 1, 3 * 3600) << at(2024, 4, 1, 3 * 3600);
    QTest::newRow("west offset stays on Sunday the 31st")
        << QDateTime(QDate(2024, 4, 1), QTime(2, 0), Qt::UTC) << -5 * 3600
        << at(2024, 3, 31, -5 * 3600) << at(2024, 3, 25, -5 * 3600) << at(2024, 3, 1, -5 * 3600);
    QTest::newRow("week over a year's end")
        << QDateTime(QDate(2025, 1, 2), QTime(8, 0), Qt::UTC) << 3600 << at(2025, 1, 2, 3600)
        << at(2024, 12, 30, 3600) << at(2025, 1, 1, 3600);
}

void TestTimeSpent::calendar()
{
    QFETCH(QDateTime, nowUtc);
    QFETCH(int, offset);
    QFETCH(QDateTime, day);
    QFETCH(QDateTime, week);
    QFETCH(QDateTime, month);
    QCOMPARE(TimeSpent::startOfCompanyDay(nowUtc, offset), day);
    QCOMPARE(TimeSpent::startOfCompanyDay(nowUtc, offset).offsetFromUtc(), offset);
    QCOMPARE(TimeSpent::startOfCompanyWeek(nowUtc, offset), week);
    QCOMPARE(TimeSpent::startOfCompanyMonth(nowUtc, offset), month);
    QCOMPARE(TimeSpent::startOfCompanyMonth(nowUtc, offset).offsetFromUtc(), offset);
}

// Monday the 1st: the three totals are the same, and yesterday's work is in none.
void TestTimeSpent::mondayFirstOfMonth()
{
    TimeSpent spent;
    const QDate sunday(2024, 3, 31);
    const QDate monday(2024, 4, 1);
    setNow(local(sunday, QTime(20, 0)));
    spent.onTimerStarted(local(sunday, QTime(19, 0)));
    spent.onTimerStopped(local(sunday, QTime(20, 0)));
    setNow(local(monday, QTime(9, 0)));
    spent.onTimerStarted(local(monday, QTime(8, 0)));
    spent.onTimerStopped(local(monday, QTime(8, 30)));
    spent.onTimerStarted(local(monday, QTime(8, 40)));
    tickMinutes(spent, local(monday, QTime(8, 40)), 0, 600);
    QCOMPARE(spent.todaySpentSeconds(), 1800 + 600);
    QCOMPARE(spent.weekSpentSeconds(), spent.todaySpentSeconds());
    QCOMPARE(spent.monthSpentSeconds(), spent.todaySpentSeconds());
    // Asked on Sunday evening, the same intervals give Sunday's hour.
    QCOMPARE(spent.spentSecondsSince(local(sunday, QTime(0, 0))), 3600 + 1800 + 600);
}

void TestTimeSpent::intervalOverMidnight()
{
    TimeSpent spent;
    const QDate monday(2024, 3, 11);
    const QDate tuesday(2024, 3, 12);
    setNow(local(tuesday, QTime(0, 20)));
    spent.onTimerStarted(local(monday, QTime(23, 50)));
    spent.onTimerStopped(local(tuesday, QTime(0, 20)));
    setNow(local(tuesday, QTime(9, 0)));
    QCOMPARE(spent.todaySpentSeconds(), 20 * 60);
    QCOMPARE(spent.weekSpentSeconds(), 30 * 60);
    QCOMPARE(spent.monthSpentSeconds(), 30 * 60);
    QCOMPARE(spent.localIntervals().size(), 1);
}

// A run from 23:00 to 01:00 whose ticks stall from 23:59 to 00:05.
void TestTimeSpent::runAcrossMidnightWithStalledTicks()
{
    KeeperFixture keeper;
    Task *task = keeper.keeper.getOrCreateTask(3, -1, QStringLiteral("night"));
    QVERIFY(task);
    const int before = task->spentTime();

    LogLines log;
    TimeSpent spent;
    spent.setCurrentTask(task);
    const QDateTime start = local(QDate(2024, 3, 11), QTime(23, 0));
    setNow(start);
    spent.onTimerStarted(start);
    tickMinutes(spent, start, 0, 59 * 60);

    // After midnight, before the late tick: today holds nothing of the run yet.
    setNow(local(QDate(2024, 3, 12), QTime(0, 3)));
    QCOMPARE(spent.todaySpentSeconds(), 0);
    QCOMPARE(spent.weekSpentSeconds(), 59 * 60);

    setNow(local(QDate(2024, 3, 12), QTime(0, 5)));
    spent.updateElapsedTime(65 * 60);
    QCOMPARE(spent.todaySpentSeconds(), 5 * 60);
    QCOMPARE(spent.weekSpentSeconds(), 65 * 60);
    QCOMPARE(spent.runSeconds(), 65 * 60);
    QCOMPARE(spent.runStart(), local(QDate(2024, 3, 12), QTime(0, 0)));
    QCOMPARE(spent.currentTaskSpentSeconds(), before + 65 * 60);

    tickMinutes(spent, start, 66 * 60, 120 * 60);
    QCOMPARE(spent.todaySpentSeconds(), 3600);
    QCOMPARE(spent.weekSpentSeconds(), 7200);
    spent.onTimerStopped(start.addSecs(7200));
    QCOMPARE(spent.todaySpentSeconds(), 3600);
    QCOMPARE(spent.weekSpentSeconds(), 7200);
    QCOMPARE(spent.monthSpentSeconds(), 7200);
    QCOMPARE(task->spentTime() - before, 7200);
    QCOMPARE(spent.currentTaskSpentSeconds(), before + 7200);
    QCOMPARE(spent.localIntervals().size(), 2);

    QCOMPARE(LogLines::count("TimeSpent::resetTotalTimeOnCompanyMidnightPass new day started, "
                             "resetting total time"),
             1);
    QCOMPARE(LogLines::count("During time tracking company's midnight passed, reset today's "
                             "total time"),
             1);
}

// The stop's own time decides the run's length, not the last tick before it.
void TestTimeSpent::stopCorrectsLateTicks()
{
    KeeperFixture keeper;
    Task *task = keeper.keeper.getOrCreateTask(4, -1, QStringLiteral("stop"));
    TimeSpent spent;
    spent.setCurrentTask(task);
    const QDateTime start = local(QDate(2024, 3, 12), QTime(9, 0));
    spent.onTimerStarted(start);
    spent.updateElapsedTime(598);
    spent.onTimerStopped(start.addSecs(600));
    QCOMPARE(task->spentTime(), 600);
    QCOMPARE(spent.todaySpentSeconds(), 600);
    QCOMPARE(spent.runSeconds(), 0);
    QVERIFY(!spent.runStart().isValid());
    QVERIFY(!spent.isTimerRunning());
}

// A start corrected after the run was split moves the first piece; nothing counts twice,
// and the pieces still add up to the run when the start carries milliseconds.
void TestTimeSpent::startCorrectedAfterSplit_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("corrected");
    QTest::addColumn<int>("today");
    const QDate monday(2024, 3, 11);
    QTest::newRow("whole seconds")
        << local(monday, QTime(23, 50)) << local(monday, QTime(23, 49)) << 120;
    QTest::newRow("milliseconds kept")
        << local(monday, QTime(23, 50, 0, 700)) << local(monday, QTime(23, 49, 0, 700)) << 120;
    // Moved to a second after the last stop, which has milliseconds of its own: the run
    // now ends at 00:01:59.200.
    QTest::newRow("other milliseconds")
        << local(monday, QTime(23, 50, 0, 700)) << local(monday, QTime(23, 48, 59, 200)) << 119;
}

void TestTimeSpent::startCorrectedAfterSplit()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, corrected);
    QFETCH(int, today);
    KeeperFixture keeper;
    Task *task = keeper.keeper.getOrCreateTask(9, -1, QStringLiteral("corrected"));
    TimeSpent spent;
    spent.setCurrentTask(task);
    setNow(start);
    spent.onTimerStarted(start);
    setNow(start.addSecs(660));
    spent.updateElapsedTime(660);
    QCOMPARE(spent.localIntervals().size(), 1);
    spent.onStartTimeUpdated(corrected);
    setNow(corrected.addSecs(780));
    spent.updateElapsedTime(780);
    QCOMPARE(spent.runSeconds(), 780);
    QCOMPARE(spent.weekSpentSeconds(), 780);
    QCOMPARE(spent.todaySpentSeconds(), today);
    spent.onTimerStopped(corrected.addSecs(780));
    QCOMPARE(task->spentTime(), 780);
    QCOMPARE(spent.weekSpentSeconds(), 780);
    QCOMPARE(spent.todaySpentSeconds(), today);
    QCOMPARE(spent.localIntervals().first().first, corrected);
}

// A run driven second by second as the time manager drives it: announced on the
// computer's clock, moved to the service's clock two seconds later. The computer's clock
// is `ahead` seconds ahead of the service's (the client knows it), and `step` seconds
// more from `stepAt` seconds into the run (the client does not know it yet). Every
// second of the run counts once, on the day the service's clock gives it.
void TestTimeSpent::totalsOnOneClock_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("ahead");
    QTest::addColumn<int>("stepAt");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("today");
    QTest::addColumn<int>("week");
    QTest::addColumn<int>("month");
    const QDate sunday(2024, 3, 10);
    const QDate monday(2024, 3, 11);
    const int hour = 3600;
    // After the step the client's "now" is off by the step: today is then the day after.
    QTest::newRow("600 s, wall set ahead an hour at 120 s")
        << local(monday, QTime(23, 40)) << 600 << 0 << 120 << hour << 0 << 600 << 600;
    QTest::newRow("600 s over midnight, wall set back an hour at 120 s")
        << local(monday, QTime(23, 55)) << 600 << 0 << 120 << -hour << 600 << 600 << 600;
    QTest::newRow("1 h, computer clock an hour ahead")
        << local(monday, QTime(22, 30)) << hour << hour << 0 << 0 << hour << hour << hour;
    QTest::newRow("1 h over midnight, computer clock an hour ahead")
        << local(monday, QTime(23, 30)) << hour << hour << 0 << 0 << 1800 << hour << hour;
    QTest::newRow("1 h over midnight, computer clock an hour behind")
        << local(monday, QTime(23, 30)) << hour << -hour << 0 << 0 << 1800 << hour << hour;
    QTest::newRow("600 s over the week's end, computer clock a day ahead")
        << local(sunday, QTime(23, 55)) << 600 << 86400 << 0 << 0 << 300 << 300 << 600;
    // The time manager's start carries milliseconds; its ticks and its stop are whole
    // seconds after it. The second the midnight falls in counts for the day before.
    QTest::newRow("600 s over midnight from 23:55:00.700")
        << local(monday, QTime(23, 55, 0, 700)) << 600 << 0 << 0 << 0 << 300 << 600 << 600;
    QTest::newRow("151 s over midnight from 23:58:30.001, computer clock an hour ahead")
        << local(monday, QTime(23, 58, 30, 1)) << 151 << hour << 0 << 0 << 61 << 151 << 151;
    QTest::newRow("600 s over the week's end from 23:55:00.999")
        << local(sunday, QTime(23, 55, 0, 999)) << 600 << 0 << 0 << 0 << 300 << 300 << 600;
}

void TestTimeSpent::totalsOnOneClock()
{
    QFETCH(QDateTime, start);
    QFETCH(int, length);
    QFETCH(int, ahead);
    QFETCH(int, stepAt);
    QFETCH(int, step);
    QFETCH(int, today);
    QFETCH(int, week);
    QFETCH(int, month);
    KeeperFixture keeper;
    Task *task = keeper.keeper.getOrCreateTask(8, -1, QStringLiteral("clock"));
    Globals::instance()->options()->setServerTimeDifference(-ahead);
    const auto wallAt = [&](int s) {
        return start.addSecs(s + ahead + (stepAt > 0 && s >= stepAt ? step : 0));
    };
    TimeSpent spent;
    spent.setCurrentTask(task);
    setNow(wallAt(0));
    spent.onTimerStarted(wallAt(0));
    for (int s = 1; s <= length; ++s) {
        setNow(wallAt(s));
        if (s == 2)
            spent.onStartTimeUpdated(start);
        spent.updateElapsedTime(s);
        if (spent.runSeconds() != s)
            QFAIL(qPrintable(
                QStringLiteral("the run holds %1 s at %2 s").arg(spent.runSeconds()).arg(s)));
    }
    spent.onTimerStopped(start.addSecs(length));
    QCOMPARE(task->spentTime(), length);
    qint64 held = 0;
    for (const TimeSpent::Interval &interval : spent.localIntervals())
        held += interval.first.secsTo(interval.second);
    QCOMPARE(held, qint64(length));
    QCOMPARE(spent.todaySpentSeconds(), today);
    QCOMPARE(spent.weekSpentSeconds(), week);
    QCOMPARE(spent.monthSpentSeconds(), month);
}

void TestTimeSpent::bugSeconds()
{
    KeeperFixture keeper;
    Task *task = keeper.keeper.getOrCreateTask(5, -1, QStringLiteral("bugs"));
    task->setSpentTime(100);
    task->setBugTime(40);
    TimeSpent spent;
    QCOMPARE(spent.currentTaskSpentSeconds(), 0);
    QCOMPARE(spent.currentTaskBugSeconds(), 0);
    spent.setCurrentTask(task);
    const QDateTime start = local(QDate(2024, 3, 12), QTime(9, 0));
    spent.onTimerStarted(start);
    tickMinutes(spent, start, 0, 300);
    QCOMPARE(spent.todayBugSpentSeconds(), 0);
    QCOMPARE(spent.currentTaskBugSeconds(), 40);
    QCOMPARE(spent.currentTaskSpentSeconds(), 400);

    task->setBug(true);
    QCOMPARE(spent.todayBugSpentSeconds(), 300);
    QCOMPARE(spent.currentTaskBugSeconds(), 340);
    spent.onTimerStopped(start.addSecs(300));
    QCOMPARE(task->bugTime(), 340);
    QCOMPARE(spent.todayBugSpentSeconds(), 0);
}

void TestTimeSpent::stopWithoutStart()
{
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    spent.onTimerStopped(local(QDate(2024, 3, 12), QTime(9, 0)));
    QCOMPARE(updated.count(), 1);
    QVERIFY(spent.localIntervals().isEmpty());
    QCOMPARE(spent.todaySpentSeconds(), 0);
}

void TestTimeSpent::taskUpdated()
{
    KeeperFixture keeper;
    Task *current = keeper.keeper.getOrCreateTask(6, -1, QStringLiteral("mine"));
    Task *other = keeper.keeper.getOrCreateTask(6, -1, QStringLiteral("other"));
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    spent.onTaskUpdated(current);
    QCOMPARE(updated.count(), 0);
    spent.setCurrentTask(current);
    spent.onTaskUpdated(other);
    spent.onTaskUpdated(nullptr);
    QCOMPARE(updated.count(), 0);
    spent.onTaskUpdated(current);
    QCOMPARE(updated.count(), 1);
}

// The first start of a new company day asks for the service's totals, once.
void TestTimeSpent::newDayStartAsksForTotals()
{
    LogLines log;
    TimeSpent spent;
    const QString line = QStringLiteral("TimeSpent::onTimerStarted new day started");
    spent.onTimerStarted(local(QDate(2024, 3, 12), QTime(10, 0)));
    QCOMPARE(LogLines::count(line), 0);
    spent.onTimerStopped(local(QDate(2024, 3, 12), QTime(11, 0)));
    setNow(local(QDate(2024, 3, 13), QTime(8, 0)));
    spent.onTimerStarted(local(QDate(2024, 3, 13), QTime(8, 0)));
    QCOMPARE(LogLines::count(line), 1);
    QCOMPARE(LogLines::count("TimeSpent::loadSpentTime() dtaFrom 2024-03-01T00:00:00"), 1);
    spent.onTimerStopped(local(QDate(2024, 3, 13), QTime(8, 30)));
    spent.onTimerStarted(local(QDate(2024, 3, 13), QTime(9, 0)));
    QCOMPARE(LogLines::count(line), 1);
}

void TestTimeSpent::waylandHelperAskedAtStart()
{
    QTemporaryDir emptyAppDir;
    Globals::instance()->setWayland(true);
    Globals::instance()->waylandHelper()->setApplicationDir(emptyAppDir.path());
    LogLines log;
    {
        TimeSpent spent;
        spent.onTimerStarted(local(QDate(2024, 3, 12), QTime(10, 0)));
        spent.onTimerStopped(local(QDate(2024, 3, 12), QTime(10, 1)));
    }
    Globals::instance()->setWayland(false);
    QCOMPARE(LogLines::count("wayland helper not started:"), 1);
}

// Deleting it while a timer runs keeps the run; the next one counts it.
void TestTimeSpent::runStoredAtDestruction()
{
    openCache(QStringLiteral("alice@example.com"));
    QVERIFY(CacheStorage::instance()->isOpen());
    const QString file = m_home.appDataDir() + QStringLiteral("/alice@example.com.db");
    {
        KeeperFixture keeper;
        Task *task = keeper.keeper.getOrCreateTask(7, -1, QStringLiteral("kept"));
        auto *spent = new TimeSpent;
        spent->setCurrentTask(task);
        const QDateTime start = local(QDate(2024, 3, 12), QTime(9, 0));
        spent->onTimerStarted(start);
        tickMinutes(*spent, start, 0, 1200);
        setNow(start.addSecs(1230));
        delete spent;
        QCOMPARE(task->spentTime(), 1230);
    }
    // The file is locked while open: look at it from outside once it is closed.
    CacheStorage::instance()->close();
    QCOMPARE(sqlite(file, "SELECT count(*) FROM cache WHERE type = 8"), QStringLiteral("1"));
    openCache(QStringLiteral("alice@example.com"));
    setNow(local(QDate(2024, 3, 12), QTime(11, 0)));
    TimeSpent next;
    QVERIFY(!next.isTimerRunning());
    QCOMPARE(next.todaySpentSeconds(), 1230);
    QCOMPARE(next.localIntervals(),
             QList<TimeSpent::Interval>({{local(QDate(2024, 3, 12), QTime(9, 0)),
                                          local(QDate(2024, 3, 12), QTime(9, 20, 30))}}));
}

void TestTimeSpent::storedIntervalsBadInput()
{
    openCache(QStringLiteral("bob@example.com"));
    const QDateTime a = local(QDate(2024, 3, 12), QTime(8, 0));
    QVariantList list;
    list << QVariantMap{{"start", a}, {"end", a.addSecs(300)}, {"delivered", false}}
         << QVariantMap{{"start", QDateTime()}, {"end", a}}
         << QVariantMap{{"start", a}, {"end", QString("not a date")}}
         << QVariantMap{{"start", a.addSecs(600)}, {"end", a}} << QVariant(42)
         << QVariantMap{{"start", a.addSecs(900)}, {"end", a.addSecs(960)}};
    CacheStorage::instance()->save(TimeSpent::intervalsCacheType, list, QString());
    QJsonArray timers{QJsonObject{
        {"id", 9}, {"dta_start", "2024-03-12 05:00:00"}, {"dta_end", "2024-03-12 05:30:00"}}};
    EntityCollection collection(&TimeSpent::makeTimerEntity);
    collection.setFromJson(timers);
    CacheStorage::instance()->save(TimeSpent::timerListCacheType, collection.toVariant(),
                                   QString());

    LogLines log;
    TimeSpent spent;
    QCOMPARE(spent.localIntervals().size(), 2);
    QCOMPARE(spent.todaySpentSeconds(), 360);
    QCOMPARE(spent.timers().size(), 1);
    QCOMPARE(qobject_cast<Timer *>(spent.timers().first())->id(), 9);
    // The timer list feeds the timeline, never the totals.
    QCOMPARE(spent.monthSpentSeconds(), 360);
}

void TestTimeSpent::databaseNotOpen()
{
    // A damaged file is replaced at opening now; a closed cache is what remains to cope with.
    openCache(QStringLiteral("carol@example.com"));
    CacheStorage::instance()->close();
    QVERIFY(!CacheStorage::instance()->isOpen());

    LogLines log;
    {
        TimeSpent spent;
        QCOMPARE(LogLines::count("TimeSpent: the cache database is not open"), 1);
        const QDateTime start = local(QDate(2024, 3, 12), QTime(9, 0));
        spent.onTimerStarted(start);
        spent.updateElapsedTime(60);
        QCOMPARE(spent.todaySpentSeconds(), 60);
    }
    QCOMPARE(LogLines::count("TimeSpent: the cache database is not open"), 2);
}

TAVO_TEST_GUILESS_MAIN(TestTimeSpent)
#include "tst_timespent.moc"

// The time manager on a fake clock, sending through the real requests to the
// stand-in's tracking ledger: what the service finally holds, and when.
#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "api/socketio.h"
#include "app/globals.h"
#include "settings/options.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/timemanager.h"
#include "tracking/trackingclock.h"

#include "outboxtestkit.h"
#include "standinservice.h"
#include "testhome.h"
#include "timemanagertestkit.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <algorithm>

using namespace OutboxTestKit;
using namespace TimeManagerTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");

QString serviceTime(const QDateTime &t)
{
    return t.toString(ApiConstants::serviceDateTimeFormat);
}
} // namespace

class TestTimeManagerService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startSavedByTheDeadline_data();
    void startSavedByTheDeadline();
    void startMovesByTheServiceDifference();
    void midnightActivityReachesTheLedger();
    void workingDayAgainstTheLedger();
    void instantScreenshots();

private:
    void tick(TimeManager *tm, int seconds = 1);
    void scriptProfileAhead(int seconds);

    StandInService m_service;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
};

void TestTimeManagerService::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestTimeManagerService::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(m_service.trackingConfig());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    m_home = std::make_unique<TestHome>();
    openUserDatabase(alice);
    Globals::instance()->options()->setScreensInterval(0);
    m_clock = std::make_unique<FakeClock>(5000000);
}

void TestTimeManagerService::cleanup()
{
    m_clock.reset();
    closeUserDatabase();
    m_home.reset();
}

void TestTimeManagerService::cleanupTestCase()
{
    m_service.stop();
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
}

void TestTimeManagerService::tick(TimeManager *tm, int seconds)
{
    for (int i = 0; i < seconds; ++i) {
        m_clock->wall = m_clock->wall.addSecs(1);
        m_clock->boot += 1000;
        QMetaObject::invokeMethod(tm, "onEverySecond", Qt::DirectConnection);
    }
}

// The profile answers at once with the service's clock `seconds` ahead.
void TestTimeManagerService::scriptProfileAhead(int seconds)
{
    const QByteArray date =
        QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODate).toLatin1();
    auto reply = StandInService::Reply::withJson(200, QJsonObject{{"user", QJsonObject{{"id", 1}}}},
                                                 {{"Company-Current-Date", date}});
    QVERIFY(m_service.script("GET", "/users/profile", reply));
}

// The time request hangs: by the tenth tracked second the start goes out with the
// last known difference; a stop before that takes the start with it.
void TestTimeManagerService::startSavedByTheDeadline_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::addColumn<int>("stopAt");
    QTest::newRow("delayed 20 s, runs on") << false << -1;
    QTest::newRow("trickled 90 s, runs on") << true << -1;
    QTest::newRow("delayed 20 s, stop at 5 s") << false << 5;
    QTest::newRow("trickled 90 s, stop at 5 s") << true << 5;
}

void TestTimeManagerService::startSavedByTheDeadline()
{
    QFETCH(bool, trickle);
    QFETCH(int, stopAt);
    StandInService::Reply slow = StandInService::Reply::withBody(200, "{\"user\":{\"id\":1}}");
    if (trickle) {
        slow.trickleBytes = 900;
        slow.trickleMs = 90000;
        slow.trickleChunks = 900;
    } else {
        slow.delayMs = 20000;
    }
    QVERIFY(m_service.script("GET", "/users/profile", slow));
    QSettings().setValue(QStringLiteral("TimeManager/timeDiff"), 30);

    TimeManager tm;
    const QDateTime t0 = m_clock->wall;
    QVERIFY(tm.startTimer());
    QVERIFY(tm.isStartPending());
    QTRY_COMPARE(m_service.received("GET", "/users/profile").size(), 1);
    if (stopAt > 0) {
        tick(&tm, stopAt);
        tm.stopTimer();
        QVERIFY(!tm.isStartPending());
        QVERIFY(waitQueueEmpty(tm.actionQueue(), 10000));
        const QJsonArray entries = m_service.trackingLedger();
        QCOMPARE(StandInService::kindsOf(entries), (QStringList{"start", "stop"}));
        QCOMPARE(entries.at(0)["body"]["dta_start"].toString(), serviceTime(t0.addSecs(30)));
        QCOMPARE(entries.at(1)["body"]["dta_end"].toString(), serviceTime(t0.addSecs(30 + stopAt)));
        return;
    }
    tick(&tm, 9);
    QVERIFY(tm.isStartPending());
    QCoreApplication::processEvents();
    QVERIFY(m_service.trackingLedger().isEmpty());
    tick(&tm);
    QVERIFY(!tm.isStartPending());
    QCOMPARE(tm.startTime(), t0.addSecs(30));
    QVERIFY(waitQueueEmpty(tm.actionQueue(), 10000));
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(StandInService::kindsOf(entries), QStringList{"start"});
    QCOMPARE(entries.at(0)["body"]["dta_start"].toString(), serviceTime(t0.addSecs(30)));
}

void TestTimeManagerService::startMovesByTheServiceDifference()
{
    scriptProfileAhead(30);
    {
        TimeManager tm;
        const QDateTime t0 = m_clock->wall;
        QVERIFY(tm.startTimer());
        QTRY_VERIFY(!tm.isStartPending());
        // The header's date is read a moment after it was written, in whole seconds.
        const int diff = Globals::instance()->options()->serverTimeDifference();
        QVERIFY2(diff >= 28 && diff <= 30, qPrintable(QString::number(diff)));
        QCOMPARE(tm.startTime(), t0.addSecs(diff));
        QVERIFY(waitQueueEmpty(tm.actionQueue(), 10000));
        QCOMPARE(m_service.trackingLedger().at(0)["body"]["dta_start"].toString(),
                 serviceTime(tm.startTime()));
    }
    // The difference is kept for the next start that gets no answer.
    QCOMPARE(QSettings().value(QStringLiteral("TimeManager/timeDiff")).toInt(),
             Globals::instance()->options()->serverTimeDifference());
}

// A run from 23:59:00: the minute before midnight is reported on the old timer,
// then the new timer starts at 00:00:00 and later actions follow on the second.
void TestTimeManagerService::midnightActivityReachesTheLedger()
{
    m_clock->wall = QDateTime(QDate(2026, 4, 1), QTime(23, 59, 0), Qt::UTC);
    TimeManager tm;
    QVERIFY(tm.startTimer(0, m_clock->wall));
    for (int i = 0; i < 60; ++i) {
        if (i < 45)
            KeyMouseEventsTracker::instance()->countKeyEvent();
        tick(&tm);
    }
    tick(&tm, 60);
    tm.stopTimer();
    QVERIFY(waitQueueEmpty(tm.actionQueue(), 20000));
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(StandInService::kindsOf(entries),
             (QStringList{"start", "activity", "stop", "start", "activity", "stop"}));
    QCOMPARE(entries.at(0)["body"]["dta_start"].toString(), QStringLiteral("2026-04-01 23:59:00"));
    QCOMPARE(entries.at(1)["body"]["dta"].toString(), QStringLiteral("2026-04-01 23:59:59"));
    QCOMPARE(entries.at(1)["body"]["keyboard"].toInt(), 75);
    QCOMPARE(entries.at(2)["body"]["dta_end"].toString(), QStringLiteral("2026-04-01 23:59:59"));
    QCOMPARE(entries.at(3)["body"]["dta_start"].toString(), QStringLiteral("2026-04-02 00:00:00"));
    QCOMPARE(entries.at(4)["body"]["dta"].toString(), QStringLiteral("2026-04-02 00:01:00"));
    QCOMPARE(entries.at(4)["body"]["keyboard"].toInt(), 0);
    QCOMPARE(entries.at(5)["body"]["dta_end"].toString(), QStringLiteral("2026-04-02 00:01:00"));
    // The stops go to the timers their starts created.
    QCOMPARE(entries.at(2)["idTimer"].toInt(), entries.at(0)["created"].toInt());
    QCOMPARE(entries.at(5)["idTimer"].toInt(), entries.at(3)["created"].toInt());
}

// An 8.5 h run with the service's clock 30 s ahead: every ledger time is the saved
// start plus tracked seconds.
void TestTimeManagerService::workingDayAgainstTheLedger()
{
    scriptProfileAhead(30);
    Globals::instance()->options()->setScreensInterval(60);
    TimeManager tm;
    QSignalSpy idle(&tm, &TimeManager::idleTimeout);
    QSignalSpy overwork(&tm, &TimeManager::overworkTimeout);
    QSignalSpy shots(&tm, &TimeManager::screenshotGrabbed);
    const QDateTime t0 = m_clock->wall;
    QVERIFY(tm.startTimer());
    QTRY_VERIFY(!tm.isStartPending());
    const QDateTime start = tm.startTime();
    const int diff = Globals::instance()->options()->serverTimeDifference();
    QVERIFY2(diff >= 28 && diff <= 30, qPrintable(QString::number(diff)));
    QCOMPARE(start, t0.addSecs(diff));

    QList<int> idleAt;
    QList<QDateTime> idleShown;
    connect(&tm, &TimeManager::idleTimeout, this, [&](const QDateTime &shown) {
        idleAt << tm.elapsedSeconds();
        idleShown << shown;
    });
    // The run's real one-second timer may tick too while events are handled; on the
    // unmoved fake clock it repeats a second, so seconds are counted, not signals.
    QSet<int> overworkSeconds;
    QSet<int> updatedSeconds;
    connect(&tm, &TimeManager::overworkTimeout, this,
            [&] { overworkSeconds << tm.elapsedSeconds(); });
    connect(&tm, &TimeManager::timerUpdated, this, [&](int seconds) { updatedSeconds << seconds; });
    const int runSeconds = 30600;
    for (int s = 1; s <= runSeconds; ++s) {
        // Input on every other second of the first minute only.
        if (s <= 60 && s % 2 == 1)
            KeyMouseEventsTracker::instance()->countKeyEvent();
        if (s == 131)
            Globals::instance()->options()->setScreensInterval(300);
        tick(&tm);
        if (s % 60 == 0)
            QCoreApplication::processEvents();
    }
    tm.stopTimer();
    QVERIFY(waitQueueEmpty(tm.actionQueue(), 120000));

    // The last input came at 59 s: idle after 300 s more, and again 300 s later.
    QVERIFY(idleAt.size() >= 2);
    QCOMPARE(idleAt.at(0), 59 + 301);
    QCOMPARE(idleShown.at(0), start.addSecs(59));
    QCOMPARE(idleAt.at(1), 59 + 2 * 301);
    QCOMPARE(overworkSeconds.size(), runSeconds - 28800);
    QCOMPARE(*std::min_element(overworkSeconds.cbegin(), overworkSeconds.cend()), 28801);
    QCOMPARE(updatedSeconds.size(), 28800);
    QCOMPARE(*std::max_element(updatedSeconds.cbegin(), updatedSeconds.cend()), 28800);
    QVERIFY(overwork.count() >= runSeconds - 28800);

    const QJsonArray entries = m_service.trackingLedger();
    QList<int> shotSeconds;
    QList<int> activitySeconds;
    int keyboardFirst = -1;
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        const QString kind = e["kind"].toString();
        const QJsonObject body = e["body"].toObject();
        auto secondsOf = [&](const QString &key) {
            const QDateTime t =
                QDateTime::fromString(body[key].toString(), ApiConstants::serviceDateTimeFormat);
            return int(start.secsTo(QDateTime(t.date(), t.time(), Qt::UTC)));
        };
        if (kind == QLatin1String("screenshot")) {
            shotSeconds << secondsOf("dta");
            QVERIFY(e["fileSize"].toInt() > 1000);
        }
        if (kind == QLatin1String("activity")) {
            activitySeconds << secondsOf("dta");
            if (keyboardFirst < 0)
                keyboardFirst = body["keyboard"].toInt();
        }
        if (kind == QLatin1String("stop"))
            QCOMPARE(secondsOf("dta_end"), runSeconds);
    }
    QCOMPARE(StandInService::kindsOf(entries).first(), QStringLiteral("start"));
    QCOMPARE(StandInService::kindsOf(entries).last(), QStringLiteral("stop"));
    QCOMPARE(entries.first()["body"]["dta_start"].toString(), serviceTime(start));

    QList<int> expectedShots{60, 120};
    for (int s = 300; s <= runSeconds; s += 300)
        expectedShots << s;
    QCOMPARE(shotSeconds, expectedShots);
    QCOMPARE(shots.count(), expectedShots.size());
    QList<int> expectedActivity;
    for (int s = 60; s <= runSeconds; s += 60)
        expectedActivity << s;
    QCOMPARE(activitySeconds, expectedActivity);
    QCOMPARE(keyboardFirst, 50);
}

TAVO_TEST_MAIN(TestTimeManagerService)
#include "tst_timemanagerservice.moc"

// The owner's instant requests: a refused upload frees the way for the next request,
// and a request while one is under way is ignored.
void TestTimeManagerService::instantScreenshots()
{
    SocketIO socket;
    socket.setServerAddress(m_service.origin());
    socket.setCredentialsSource([] {
        return SocketIO::Credentials{QStringLiteral("token"), QStringLiteral("company 1")};
    });
    QSignalSpy connected(&socket, &SocketIO::socketConnected);
    socket.connect();
    QTRY_VERIFY(connected.count() >= 1 && socket.isConnected());
    Globals::instance()->setSocket(&socket);
    const auto unset = qScopeGuard([] { Globals::instance()->setSocket(nullptr); });
    auto refusal = StandInService::Reply::withJson(400, QJsonObject{{"message", "No."}});
    refusal.times = 1;
    QVERIFY(m_service.script("POST", "/timers-screens/create", refusal));

    TimeManager tm;
    tm.setInstantDelayMs(0);
    QVERIFY(tm.startTimer(0, m_clock->wall));
    tick(&tm, 5);
    QVERIFY(waitQueueEmpty(tm.actionQueue(), 10000));

    tm.takeInstantScreenshot(7);
    QVERIFY(tm.isInstantPending());
    QTRY_COMPARE(m_service.received("POST", "/timers-screens/create").size(), 1);
    QTRY_VERIFY(!tm.isInstantPending());
    QCOMPARE(StandInService::kindsOf(m_service.trackingLedger()), QStringList{"start"});

    tm.takeInstantScreenshot(7);
    QVERIFY(tm.isInstantPending());
    m_clock->wall = m_clock->wall.addMSecs(500);
    m_clock->boot += 500;
    tm.takeInstantScreenshot(8);
    QTRY_VERIFY(!tm.isInstantPending());
    QVERIFY(waitQueueEmpty(tm.actionQueue(), 10000));
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(StandInService::kindsOf(entries), (QStringList{"start", "screenshot"}));
    QCOMPARE(entries.at(1)["body"]["is_instant"].toString(), QStringLiteral("1"));
    // The stand-in numbers screens from 5000 by their place in the ledger.
    const qint64 screenId = 5000 + entries.at(1)["seq"].toInt() - 1;
    QJsonArray events;
    QTRY_VERIFY((events = m_service.socketLog().value("events").toArray()).size() >= 1);
    QTest::qWait(100);
    events = m_service.socketLog().value("events").toArray();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.at(0)["event"].toString(), QStringLiteral("instant_screen_done"));
    QCOMPARE(events.at(0)["data"].toObject(),
             (QJsonObject{{"id_recipients", QJsonArray{7}},
                          {"data", QJsonObject{{"id_screen", screenId}}}}));
    QCOMPARE(m_service.received("POST", "/timers-screens/create").size(), 2);
}

#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/timer.h"
#include "tracking/actionqueue.h"
#include "tracking/screenshot.h"

#include "outboxtestkit.h"
#include "processrunner.h"
#include "standinservice.h"
#include "testhome.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include "testmain.h"

using namespace OutboxTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");

// The numbered action a ledger entry stands for: "s<run>", "a<n>", "x<run>".
QString actionKey(const QJsonObject &e)
{
    const QString kind = e.value("kind").toString();
    const QJsonObject body = e.value("body").toObject();
    if (kind == QLatin1String("start"))
        return QStringLiteral("s") + body.value("note").toString();
    if (kind == QLatin1String("activity"))
        return QStringLiteral("a%1").arg(body.value("keyboard_keystrokes").toInt());
    if (kind == QLatin1String("stop"))
        return QStringLiteral("x") + body.value("dta_end").toString();
    if (kind == QLatin1String("change"))
        return QStringLiteral("n") + body.value("note").toString();
    return kind;
}

Screenshot screenshotOf(int n, bool instant)
{
    Screenshot s;
    s.fromVariantMap({{"dateTime", QDateTime::fromSecsSinceEpoch(1700000000 + n, Qt::UTC)},
                      {"screenshot", QByteArray(2048, char(n))},
                      {"mimetype", Screenshot::jpegMimeType},
                      {"isInstant", instant},
                      {"idOwner", 77}});
    return s;
}

int storedRows()
{
    QSqlQuery q(CacheStorage::instance()->database());
    if (!q.exec(QStringLiteral("select count(*) from actions")) || !q.next())
        return -1;
    return q.value(0).toInt();
}
} // namespace

class TestOutboxDelivery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void offlineRunGoesOutWithTheCreatedTimer();
    void refusals_data();
    void refusals();
    void abandonedRequestGoesWithTheNextOutbox();
    void oddReplyBodies_data();
    void oddReplyBodies();
    void thousandsOfActionsThroughRefusals();
    void lostRepliesRepeatOnlyTheirAction();

private:
    std::unique_ptr<ActionQueue> makeQueue();
    // Writes `runs` runs of `perRun` activity minutes between a start and a stop,
    // numbered from `first`, letting the queue work between runs. Returns the keys.
    QStringList writeRuns(ActionQueue *queue, int runs, int perRun);

    std::unique_ptr<TestHome> m_home;
    StandInService m_service;
    QList<int> m_delays;
};

void TestOutboxDelivery::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    m_service.setFixedPort(m_service.port());
}

void TestOutboxDelivery::init()
{
    if (!m_service.isRunning())
        QVERIFY(m_service.start());
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    m_home = std::make_unique<TestHome>();
    openUserDatabase(alice);
    Globals::instance()->failedTimerIds().clear();
    m_delays.clear();
    BaseAPI::setDefaultTimeoutInterval(BaseAPI::defaultTimeoutMs);
}

void TestOutboxDelivery::cleanup()
{
    closeUserDatabase();
    m_home.reset();
}

void TestOutboxDelivery::cleanupTestCase()
{
    m_service.stop();
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
}

std::unique_ptr<ActionQueue> TestOutboxDelivery::makeQueue()
{
    auto queue = std::make_unique<ActionQueue>();
    queue->setRetryDelays(2, 16);
    queue->setRetryObserver([this](int ms) { m_delays << ms; });
    return queue;
}

QStringList TestOutboxDelivery::writeRuns(ActionQueue *queue, int runs, int perRun)
{
    QStringList keys;
    int n = 0;
    Timer timer;
    for (int r = 0; r < runs; ++r) {
        timer.setId(-1);
        timer.setNote(QString::number(r));
        timer.setDtaStart(QDateTime::fromSecsSinceEpoch(1700000000 + r * 3600, Qt::UTC));
        if (!queue->addStartAction(&timer))
            return {};
        keys << QStringLiteral("s%1").arg(r);
        for (int i = 0; i < perRun; ++i) {
            if (!queue->addActivityAction(timer.dtaStart().addSecs(60 * i), 1, 1, ++n, 1, 1, 1, 1,
                                          1))
                return {};
            keys << QStringLiteral("a%1").arg(n);
        }
        timer.setDtaEnd(timer.dtaStart().addSecs(3000));
        if (!queue->addStopAction(&timer))
            return {};
        keys << QStringLiteral("x") + timer.dtaEnd().toString(ApiConstants::serviceDateTimeFormat);
        QCoreApplication::processEvents();
    }
    return keys;
}

// Offline: every action waits under the start's id; back online the stop goes to
// the created timer and the screenshot carries its id.
void TestOutboxDelivery::offlineRunGoesOutWithTheCreatedTimer()
{
    QVERIFY(m_service.trackingConfig());
    m_service.stop();
    auto queue = makeQueue();
    Timer timer;
    timer.setNote(QStringLiteral("offline"));
    timer.setDtaStart(QDateTime::currentDateTimeUtc());
    QVERIFY(queue->addStartAction(&timer));
    QVERIFY(queue->addActivityAction(QDateTime::currentDateTimeUtc(), 1, 2, 3, 4, 5, 6, 7, 8));
    QVERIFY(queue->addScreenshotAction(screenshotOf(1, true)));
    QVERIFY(queue->addNoteAction(QStringLiteral("changed")));
    timer.setDtaEnd(QDateTime::currentDateTimeUtc());
    QVERIFY(queue->addStopAction(&timer));
    QTRY_VERIFY(m_delays.size() >= 2);
    {
        QSqlQuery q(CacheStorage::instance()->database());
        QVERIFY(q.exec("select count(*), min(id_timer), max(id_timer), min(id_start_action), "
                       "max(id_start_action), min(id) from actions") &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 5);
        QCOMPARE(q.value(1).toInt(), -1);
        QCOMPARE(q.value(2).toInt(), -1);
        QCOMPARE(q.value(3).toLongLong(), q.value(5).toLongLong());
        QCOMPARE(q.value(4).toLongLong(), q.value(5).toLongLong());
    }

    QVERIFY(m_service.start());
    QVERIFY(m_service.trackingConfig());
    QSignalSpy instant(queue.get(), &ActionQueue::instantScreenshotDone);
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(entries.size(), 5);
    const int t = entries.at(0).toObject().value("created").toInt();
    QVERIFY(t > 0);
    QStringList kinds;
    for (const QJsonValue &v : entries) {
        kinds << v.toObject().value("kind").toString();
        if (v.toObject().value("kind") != QLatin1String("start"))
            QCOMPARE(v.toObject().value("idTimer").toInt(), t);
    }
    QCOMPARE(kinds, (QStringList{"start", "activity", "screenshot", "change", "stop"}));
    const auto stops = m_service.received("PUT", "/timers/change-dta-end");
    QCOMPARE(stops.size(), 1);
    QCOMPARE(stops.first().query.queryItemValue("id"), QString::number(t));
    const auto shots = m_service.received("POST", "/timers-screens/create");
    QCOMPARE(shots.size(), 1);
    QCOMPARE(shots.first().query.queryItemValue("id_timer"), QString::number(t));
    QCOMPARE(instant.count(), 1);
    QCOMPARE(instant.first().at(1).toInt(), 77);
    QCOMPARE(storedRows(), 0);
}

// Each answer of the real service, as the requests report it.
void TestOutboxDelivery::refusals_data()
{
    QTest::addColumn<QString>("path"); // the refused endpoint
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("activitySends"); // activity requests that reached the service
    QTest::addColumn<int>("screenshotSends");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("drained");
    QTest::addColumn<int>("retries"); // resends the outbox scheduled

    const QString act = QStringLiteral("/timers-activity-input/create");
    const QString shot = QStringLiteral("/timers-screens/create");
    auto status = [](int s, int code) {
        return QJsonObject{{"status", s},
                           {"json", QJsonObject{{"name", "x"}, {"message", "m"}, {"code", code}}},
                           {"times", 1}};
    };
    QTest::newRow("404 code 1 on activity")
        << act << status(404, 1) << 1 << 1 << false << true << 0;
    QTest::newRow("404 code 0 on screenshot")
        << shot << status(404, 0) << 1 << 1 << true << true << 0;
    for (int s : {400, 409, 413, 422})
        QTest::newRow(qPrintable(QString::number(s)))
            << act << status(s, 0) << 1 << 1 << false << true << 0;
    for (int s : {500, 502, 503, 408, 429, 302})
        QTest::newRow(qPrintable(QString::number(s)))
            << act << status(s, 0) << 2 << 1 << false << true << 1;
    QTest::newRow("silence") << act << QJsonObject{{"silent", true}, {"times", 1}} << 2 << 1
                             << false << true << 1;
    // The network layer itself sends once more on a connection closed before any answer.
    QTest::newRow("dropped") << act << QJsonObject{{"destroy", true}, {"times", 1}} << 2 << 1
                             << false << true << 0;
    QTest::newRow("401") << act << status(401, 0) << 1 << 0 << false << false << 0;
}

void TestOutboxDelivery::refusals()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, reply);
    QFETCH(int, activitySends);
    QFETCH(int, screenshotSends);
    QFETCH(bool, restart);
    QFETCH(bool, drained);
    QFETCH(int, retries);
    // A silent service counts as gone after this long. One that answers is never timed out
    // here, however loaded the machine: a timed-out start would count as one more retry.
    BaseAPI::setDefaultTimeoutInterval(reply.value("silent").toBool() ? scaledMs(1500)
                                                                      : scaledMs(30000));

    QVERIFY(m_service.trackingConfig());
    reply.insert("method", "POST");
    reply.insert("path", StandInService::apiPrefix() + path);
    QCOMPARE(m_service.control("POST", "/__control/script", reply), 200);

    auto queue = makeQueue();
    QSignalSpy restarts(queue.get(), &ActionQueue::restartTaskTimer);
    Timer timer;
    timer.setDtaStart(QDateTime::currentDateTimeUtc());
    QVERIFY(queue->addStartAction(&timer));
    QVERIFY(queue->addActivityAction(QDateTime::currentDateTimeUtc(), 1, 2, 3, 4, 5, 6, 7, 8));
    QVERIFY(queue->addScreenshotAction(screenshotOf(2, false)));
    if (drained) {
        QVERIFY(waitQueueEmpty(queue.get(), 10000));
        QCOMPARE(storedRows(), 0);
    } else {
        QTRY_COMPARE(m_service.received("POST", path).size(), 1);
        QTest::qWait(300);
        QCOMPARE(storedRows(), 2);
    }
    QCOMPARE(m_service.received("POST", "/timers-activity-input/create").size(), activitySends);
    QCOMPARE(m_service.received("POST", "/timers-screens/create").size(), screenshotSends);
    QCOMPARE(restarts.count(), restart ? 1 : 0);
    QCOMPARE(m_delays.size(), retries);

    if (!drained) {
        // The next outbox of the user sends the row.
        queue = makeQueue();
        QVERIFY(waitQueueEmpty(queue.get(), 10000));
        QCOMPARE(m_service.received("POST", "/timers-activity-input/create").size(), 2);
        QCOMPARE(storedRows(), 0);
    }
}

// An outbox destroyed with a request out: no answer reaches anybody, the row stays
// and the next outbox sends it.
void TestOutboxDelivery::abandonedRequestGoesWithTheNextOutbox()
{
    QVERIFY(m_service.trackingConfig());
    QCOMPARE(m_service.control("POST", "/__control/script",
                               QJsonObject{{"method", "POST"},
                                           {"path", StandInService::apiPrefix() +
                                                        "/timers-activity-input/create"},
                                           {"delayMs", 300},
                                           {"json", QJsonObject{}},
                                           {"times", 1}}),
             200);
    auto queue = makeQueue();
    Timer timer;
    timer.setDtaStart(QDateTime::currentDateTimeUtc());
    QVERIFY(queue->addStartAction(&timer));
    QVERIFY(queue->addActivityAction(QDateTime::currentDateTimeUtc(), 1, 2, 3, 4, 5, 6, 7, 8));
    QTRY_COMPARE(m_service.received("POST", "/timers-activity-input/create").size(), 1);
    queue.reset();
    QTest::qWait(500); // the delayed answer comes and finds nobody
    QCOMPARE(storedRows(), 1);
    queue = makeQueue();
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    QCOMPARE(m_service.received("POST", "/timers-activity-input/create").size(), 2);
    QCOMPARE(storedRows(), 0);
}

// Bodies that do not hold what a reply should: a start without a timer is sent
// again; other actions count as accepted with the defaults.
void TestOutboxDelivery::oddReplyBodies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("startSends");
    QTest::addColumn<int>("screenId");

    auto body = [](const QByteArray &b) {
        return QJsonObject{{"status", 200}, {"body", QString::fromLatin1(b)}, {"times", 1}};
    };
    QTest::newRow("start: not JSON") << "/timers" << body("<html>") << 2 << 5001;
    QTest::newRow("start: empty") << "/timers" << body("") << 2 << 5001;
    QTest::newRow("start: no timer") << "/timers" << body("{\"timer\": {}}") << 2 << 5001;
    QTest::newRow("start: id 0") << "/timers" << body("{\"timer\": {\"id\": 0}}") << 2 << 5001;
    QTest::newRow("screenshot: not JSON") << "/timers-screens/create" << body("[1,") << 1 << -1;
    QTest::newRow("screenshot: huge")
        << "/timers-screens/create"
        << QJsonObject{{"status", 200}, {"fillBytes", 4 << 20}, {"times", 1}} << 1 << -1;
}

void TestOutboxDelivery::oddReplyBodies()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, reply);
    QFETCH(int, startSends);
    QFETCH(int, screenId);

    QVERIFY(m_service.trackingConfig());
    reply.insert("method", "POST");
    reply.insert("path", StandInService::apiPrefix() + path);
    QCOMPARE(m_service.control("POST", "/__control/script", reply), 200);
    auto queue = makeQueue();
    QSignalSpy instant(queue.get(), &ActionQueue::instantScreenshotDone);
    Timer timer;
    timer.setDtaStart(QDateTime::currentDateTimeUtc());
    QVERIFY(queue->addStartAction(&timer));
    QVERIFY(queue->addScreenshotAction(screenshotOf(3, true)));
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    QCOMPARE(m_service.received("POST", "/timers").size(), startSends);
    QCOMPARE(instant.count(), 1);
    QCOMPARE(instant.first().at(0).toInt(), screenId);
    const auto shots = m_service.received("POST", "/timers-screens/create");
    QCOMPARE(shots.size(), 1);
    QVERIFY(shots.first().query.queryItemValue("id_timer").toInt() >= 1000);
}

void TestOutboxDelivery::thousandsOfActionsThroughRefusals()
{
    const int runs = qEnvironmentVariableIntValue("TAVO_OUTBOX_RUNS") > 0
                         ? qEnvironmentVariableIntValue("TAVO_OUTBOX_RUNS")
                         : 6; // 200 for the full 10,000 (minutes on loopback)
    QVERIFY(m_service.trackingConfig(
        {{"seed", 15},
         {"refuseRate", 0.3},
         {"refusals", QJsonArray{500, 502, 503, 408, 429, 302, "destroy"}}}));
    auto queue = makeQueue();
    QElapsedTimer clock;
    clock.start();
    const QStringList keys = writeRuns(queue.get(), runs, 48);
    QCOMPARE(keys.size(), runs * 50);
    QVERIFY(waitQueueEmpty(queue.get(), 60000 + runs * 6000));
    std::fprintf(stderr, "figure: %d actions delivered in %lld ms\n", int(keys.size()),
                 static_cast<long long>(clock.elapsed()));
    QJsonObject counts;
    const QJsonArray entries = m_service.trackingLedger(&counts);
    QVERIFY(counts.value("refused").toInt() > keys.size() / 5);
    QStringList got;
    int runTimer = -1;
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        got << actionKey(e);
        if (e.value("kind") == QLatin1String("start"))
            runTimer = e.value("created").toInt();
        else
            QCOMPARE(e.value("idTimer").toInt(), runTimer);
    }
    for (int i = 0; i < qMin(got.size(), keys.size()); ++i)
        QVERIFY2(got[i] == keys[i], qPrintable(QStringLiteral("at %1: %2 for %3, after %4")
                                                   .arg(i)
                                                   .arg(got[i], keys[i], got.value(i - 1))));
    QCOMPARE(got, keys);
    for (const auto &r : m_service.received())
        QVERIFY2(!r.query.toString().contains("=-1"), qPrintable(r.query.toString()));
    QCOMPARE(storedRows(), 0);
}

void TestOutboxDelivery::lostRepliesRepeatOnlyTheirAction()
{
    QVERIFY(m_service.trackingConfig({{"seed", 7}, {"lostRate", 0.05}}));
    auto queue = makeQueue();
    const QStringList keys = writeRuns(queue.get(), 6, 48);
    QVERIFY(waitQueueEmpty(queue.get(), 300000));
    QJsonObject counts;
    const QJsonArray entries = m_service.trackingLedger(&counts);
    QVERIFY(counts.value("lost").toInt() > 0);
    // Without the immediate resends the ledger is the written order.
    QStringList got;
    int repeats = 0;
    int runTimer = -1;
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        const QString key = actionKey(e);
        if (!got.isEmpty() && got.last() == key) {
            ++repeats;
            if (e.value("kind") == QLatin1String("start"))
                runTimer = e.value("created").toInt();
            continue;
        }
        got << key;
        if (e.value("kind") == QLatin1String("start"))
            runTimer = e.value("created").toInt();
        else
            QCOMPARE(e.value("idTimer").toInt(), runTimer);
    }
    QCOMPARE(got, keys);
    // A time-out on a busy machine also loses a reply: never fewer repeats than lost.
    QVERIFY(repeats >= counts.value("lost").toInt());
    QCOMPARE(storedRows(), 0);
}

TAVO_TEST_MAIN(TestOutboxDelivery)
#include "tst_outboxdelivery.moc"

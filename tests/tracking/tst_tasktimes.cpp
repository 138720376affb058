#include "taskfixture.h"

#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "model/timer.h"
#include "tracking/trackingclock.h"

#include "standinservice.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;

namespace {
const QString statsPath = QStringLiteral("/timers/issues-stats");
const QString companyA = QStringLiteral("company-a");

QJsonObject statsReply(const QList<int> &seconds)
{
    QJsonArray timers;
    int id = 1;
    for (int s : seconds)
        timers.append(QJsonObject{{"id", id++}, {"spent_sec", s}});
    return QJsonObject{{"timers", timers}};
}

Reply statsAnswer(const QList<int> &seconds, int delayMs = 0, int times = -1)
{
    Reply reply = Reply::withJson(200, statsReply(seconds));
    reply.delayMs = delayMs;
    reply.times = times;
    return reply;
}

// The filters a request carried, without the "filters[...]" wrapping.
QMap<QString, QString> filtersOf(const StandInService::Received &request)
{
    QMap<QString, QString> filters;
    for (const auto &item : request.query.queryItems(QUrl::FullyDecoded)) {
        if (item.first.startsWith("filters[") && item.first.endsWith(']'))
            filters.insert(item.first.mid(8, item.first.size() - 9), item.second);
    }
    return filters;
}

std::unique_ptr<Timer> timerJson(int projectId, int ticketId, const QString &note,
                                 const QString &noteHash)
{
    auto timer = std::make_unique<Timer>();
    timer->fromJson(QJsonObject{{"id", 300},
                                {"id_project", projectId},
                                {"id_issue", ticketId},
                                {"note", note},
                                {"note_hash", noteHash}});
    return timer;
}
} // namespace

// Task times asked from the service (the stand-in) and the service's note hashes.
class TestTaskTimes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void monthStart_data();
    void monthStart();
    void projectTaskSendsTwoPassesWithMonthStart();
    void ticketTaskSendsNoDate();
    void eachPassWritesItsOwnField();
    void replySeconds_data();
    void replySeconds();
    void failureKeepsTimesAndAnnounces();
    void emptyNoteHashSendsNothing();
    void timerWithSameHashChangesNothing();
    void timerWithNewHashPullsAgain();
    void timerWithoutProjectOrTicket();
    void lateReplyUnderOldHashChangesNothing();
    void failedPullsLeaveNothingAlive();
    void equalPullsShareTheReplyInFlight();
    void keeperEndReleasesRequests();
    void userNoteChangePullsNewTask();

private:
    // Waits until the keeper's requests have all ended and been destroyed.
    bool settle(TaskManager &keeper);
    QList<StandInService::Received> statsRequests() { return m_service.received("GET", statsPath); }

    StandInService m_service;
};

void TestTaskTimes::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    qRegisterMetaType<Task *>();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestTaskTimes::init()
{
    QVERIFY(m_service.reset());
    KeeperFixture::setScope(companyA);
    Globals::instance()->options()->setTimezoneOffset(60);
    TrackingClock::setUtcSource(
        [] { return QDateTime(QDate(2024, 5, 31), QTime(23, 30), Qt::UTC); });
}

void TestTaskTimes::cleanup()
{
    TrackingClock::setUtcSource({});
}

void TestTaskTimes::cleanupTestCase()
{
    m_service.stop();
}

bool TestTaskTimes::settle(TaskManager &keeper)
{
    QDeadlineTimer deadline(15000);
    while (keeper.requestObjectsAlive() > 0 && !deadline.hasExpired())
        QTest::qWait(10);
    return keeper.requestObjectsAlive() == 0;
}

void TestTaskTimes::monthStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("start");
    QTest::newRow("+1 h, local next month")
        << QDateTime(QDate(2024, 5, 31), QTime(23, 30), Qt::UTC) << 3600 << "2024-06-01T00:00:00";
    QTest::newRow("-2 h, local previous month")
        << QDateTime(QDate(2024, 6, 1), QTime(1, 0), Qt::UTC) << -7200 << "2024-05-01T00:00:00";
    QTest::newRow("UTC at midnight")
        << QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC) << 0 << "2024-06-01T00:00:00";
    QTest::newRow("new year at +1 h")
        << QDateTime(QDate(2024, 12, 31), QTime(23, 0), Qt::UTC) << 3600 << "2025-01-01T00:00:00";
    QTest::newRow("leap February at -1 h")
        << QDateTime(QDate(2024, 3, 1), QTime(0, 30), Qt::UTC) << -3600 << "2024-02-01T00:00:00";
}

void TestTaskTimes::monthStart()
{
    QFETCH(QDateTime, now);
    QFETCH(int, offset);
    QFETCH(QString, start);
    const QDateTime result = TaskManager::monthStart(now, offset);
    QCOMPARE(result.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), start);
    QCOMPARE(result.offsetFromUtc(), offset);
    QVERIFY(result <= now);
}

void TestTaskTimes::projectTaskSendsTwoPassesWithMonthStart()
{
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({3600})));
    KeeperFixture f;
    Task *task = f.keeper.taskForProject(12);
    QSignalSpy updated(&f.keeper, &TaskManager::taskUpdated);
    LogLines log;
    f.keeper.pullTaskTimes(task);
    QVERIFY(settle(f.keeper));

    QCOMPARE(updated.count(), 2);
    QCOMPARE(updated.at(0).at(0).value<Task *>(), task);
    QCOMPARE(task->spentTime(), 3600);
    QCOMPARE(task->bugTime(), 3600);

    const auto requests = statsRequests();
    QCOMPARE(requests.size(), 2);
    QList<QMap<QString, QString>> filters{filtersOf(requests.at(0)), filtersOf(requests.at(1))};
    if (filters.at(0).contains("is_bug"))
        filters.swapItemsAt(0, 1);
    const QString hash = QStringLiteral("57256423b4d1837dff6d887a4422eae5"); // "12||Without task"
    QCOMPARE(filters.at(0),
             (QMap<QString, QString>{{"dta_from", "2024-06-01T00:00:00"}, {"note_hash", hash}}));
    QCOMPARE(filters.at(1),
             (QMap<QString, QString>{
                 {"dta_from", "2024-06-01T00:00:00"}, {"note_hash", hash}, {"is_bug", "1"}}));
    QCOMPARE(LogLines::count("pulled non-ticket task from API"), 2);
    QCOMPARE(LogLines::count("pulled non-ticket task from API filters[is_bug]=1 3600 seconds"), 1);
}

void TestTaskTimes::ticketTaskSendsNoDate()
{
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({600})));
    KeeperFixture f;
    Task *task = f.keeper.taskForTicket(f.addTicket(ticketJson(345, 12, 57, "", "Login")));
    LogLines log;
    f.keeper.pullTaskTimes(task);
    QVERIFY(settle(f.keeper));

    const auto requests = statsRequests();
    QCOMPARE(requests.size(), 2);
    QSet<QString> seen;
    for (const auto &request : requests) {
        QMap<QString, QString> filters = filtersOf(request);
        seen.insert(filters.take("is_bug"));
        QCOMPARE(filters,
                 (QMap<QString, QString>{{"note_hash", "37b8b368714061849d7d5c8e2fb0eb86"}}));
    }
    QCOMPARE(seen, (QSet<QString>{QString(), "1"}));
    QCOMPARE(task->spentTime(), 600);
    QCOMPARE(LogLines::count("pulled ticket #57 task from API"), 2);
}

void TestTaskTimes::eachPassWritesItsOwnField()
{
    // The first request to arrive is answered late, so the second pass answers first.
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({1200}, 1000, 1)));
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({3600}, 0, 1)));
    KeeperFixture f;
    Task *task = f.keeper.taskForProject(12);
    QSignalSpy updated(&f.keeper, &TaskManager::taskUpdated);
    QList<QPair<int, int>> seen;
    connect(&f.keeper, &TaskManager::taskUpdated, this, [&seen](Task *t) {
        seen.append({t->spentTime(), t->bugTime()});
    });
    f.keeper.pullTaskTimes(task);
    QVERIFY(settle(f.keeper));

    const auto requests = statsRequests();
    QCOMPARE(requests.size(), 2);
    const bool bugFirst = filtersOf(requests.at(0)).contains("is_bug");
    qInfo() << "pass answered first:" << (bugFirst ? "all seconds" : "bug");
    QCOMPARE(task->bugTime(), bugFirst ? 1200 : 3600);
    QCOMPARE(task->spentTime(), bugFirst ? 3600 : 1200);
    // After the first answer only its own field had changed.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0), bugFirst ? qMakePair(3600, 0) : qMakePair(0, 3600));
}

void TestTaskTimes::replySeconds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("seconds");
    QTest::newRow("first timer counts")
        << QByteArray(R"({"timers":[{"spent_sec":3600},{"spent_sec":7}]})") << 3600;
    QTest::newRow("no timers") << QByteArray(R"({"timers":[]})") << 0;
    QTest::newRow("no timers key") << QByteArray("{}") << 0;
    QTest::newRow("timers not a list") << QByteArray(R"({"timers":"x"})") << 0;
    QTest::newRow("not json") << QByteArray("<html>") << 0;
}

void TestTaskTimes::replySeconds()
{
    QFETCH(QByteArray, body);
    QFETCH(int, seconds);
    QVERIFY(m_service.script("GET", statsPath, Reply::withBody(200, body)));
    KeeperFixture f;
    Task *task = f.keeper.taskForProject(12);
    task->setSpentTime(55);
    task->setBugTime(44);
    f.keeper.pullTaskTimes(task);
    QVERIFY(settle(f.keeper));
    QCOMPARE(task->spentTime(), seconds);
    QCOMPARE(task->bugTime(), seconds);
}

void TestTaskTimes::failureKeepsTimesAndAnnounces()
{
    QVERIFY(
        m_service.script("GET", statsPath, Reply::withJson(500, QJsonObject{{"message", "x"}})));
    KeeperFixture f;
    Task *task = f.keeper.taskForProject(12);
    task->setSpentTime(55);
    task->setBugTime(44);
    QSignalSpy updated(&f.keeper, &TaskManager::taskUpdated);
    f.keeper.pullTaskTimes(task);
    QVERIFY(settle(f.keeper));
    QCOMPARE(updated.count(), 2);
    QCOMPARE(updated.at(1).at(0).value<Task *>(), task);
    QCOMPARE(task->spentTime(), 55);
    QCOMPARE(task->bugTime(), 44);
}

void TestTaskTimes::emptyNoteHashSendsNothing()
{
    KeeperFixture f;
    Task *task = f.keeper.taskForProject(12);
    task->setNoteHash(QString());
    QSignalSpy updated(&f.keeper, &TaskManager::taskUpdated);
    f.keeper.pullTaskTimes(task);
    f.keeper.pullTaskTimes(nullptr);
    QCOMPARE(f.keeper.requestObjectsAlive(), 0);
    QCOMPARE(updated.count(), 0);
}

void TestTaskTimes::timerWithSameHashChangesNothing()
{
    KeeperFixture f;
    Task *task = f.keeper.taskForProject(12);
    LogLines log;
    const auto timer = timerJson(12, -1, TaskManager::withoutTaskText(), task->noteHash());
    f.keeper.storeNoteHashOnTimerCreated(timer.get());
    QCOMPARE(f.keeper.requestObjectsAlive(), 0);
    QCOMPARE(LogLines::count("hash received for task"), 0);
    f.keeper.storeNoteHashOnTimerCreated(nullptr);
}

void TestTaskTimes::timerWithNewHashPullsAgain()
{
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({900})));
    KeeperFixture f;
    f.addTicket(ticketJson(345, 12, 57, "", "Login", "", true, 70, 20));
    LogLines log;
    // A plain ticket task sends an empty note: its timers meet the ticket's empty-note task.
    const QString serviceHash = QStringLiteral("aaaabbbbccccddddeeeeffff00001111");
    const auto timer = timerJson(12, 345, QString(), serviceHash);
    f.keeper.storeNoteHashOnTimerCreated(timer.get());
    bool created = true;
    Task *task = f.keeper.getTask(&created, 12, 345, QString());
    QVERIFY(!created);
    QCOMPARE(task->ticketNum(), 57); // filled from the loaded ticket
    QVERIFY(task->isBug());
    QCOMPARE(task->noteHash(), serviceHash);
    QCOMPARE(LogLines::count("TaskManager::storeNoteHashOnTimerCreated timer hash"), 1);
    QCOMPARE(LogLines::count("hash received for task"), 1);
    QVERIFY(settle(f.keeper));

    const auto requests = statsRequests();
    QCOMPARE(requests.size(), 2);
    for (const auto &request : requests)
        QCOMPARE(filtersOf(request).value("note_hash"), serviceHash);
    QCOMPARE(task->spentTime(), 900);
}

void TestTaskTimes::timerWithoutProjectOrTicket()
{
    KeeperFixture f;
    LogLines log;
    const auto timer = timerJson(-1, -1, QStringLiteral("x"), QStringLiteral("h"));
    f.keeper.storeNoteHashOnTimerCreated(timer.get());
    QCOMPARE(LogLines::count("Warning: QTaskManager::getTask projectId == -1 and ticketId == -1"),
             1);
    QCOMPARE(f.keeper.requestObjectsAlive(), 0);
    QVERIFY(f.keeper.toVariant().toMap().value("tasks").toMap().isEmpty());
}

void TestTaskTimes::lateReplyUnderOldHashChangesNothing()
{
    // Both passes under the old hash are answered late; those under the new one at once.
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({1111}, 1500, 2)));
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({3600})));
    KeeperFixture f;
    Task *task = f.keeper.taskForProject(12);
    QSignalSpy updated(&f.keeper, &TaskManager::taskUpdated);
    f.keeper.pullTaskTimes(task);
    QTRY_COMPARE(statsRequests().size(), 2);

    const auto timer = timerJson(12, -1, TaskManager::withoutTaskText(),
                                 QStringLiteral("aaaabbbbccccddddeeeeffff00001111"));
    f.keeper.storeNoteHashOnTimerCreated(timer.get());
    QTRY_COMPARE(updated.count(), 2);
    QCOMPARE(task->spentTime(), 3600);
    QCOMPARE(task->bugTime(), 3600);

    QVERIFY(settle(f.keeper)); // the late answers have come and gone
    QCOMPARE(statsRequests().size(), 4);
    QCOMPARE(updated.count(), 2);
    QCOMPARE(task->spentTime(), 3600);
    QCOMPARE(task->bugTime(), 3600);
}

// A sign-in or a company switch pulls the same task several times at once: a pull equal
// to one still on its way sends nothing and that reply answers it; once answered, or for
// another company, the next pull asks again.
void TestTaskTimes::equalPullsShareTheReplyInFlight()
{
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({1800}, 400)));
    KeeperFixture f;
    Task *task = f.keeper.taskForProject(12);
    QSignalSpy updated(&f.keeper, &TaskManager::taskUpdated);
    for (int i = 0; i < 6; ++i)
        f.keeper.pullTaskTimes(task);
    QVERIFY(settle(f.keeper));
    QCOMPARE(statsRequests().size(), 2); // one per pass
    QCOMPARE(updated.count(), 2);
    QCOMPARE(task->spentTime(), 1800);
    QCOMPARE(task->bugTime(), 1800);

    f.keeper.pullTaskTimes(task);
    QVERIFY(settle(f.keeper));
    QCOMPARE(statsRequests().size(), 4);

    // Under another company's header the task of this one is not asked about: the
    // answer would be that company's.
    f.keeper.pullTaskTimes(task);
    Globals::instance()->options()->setCompanyUid(QStringLiteral("company-b"));
    f.keeper.pullTaskTimes(task);
    Globals::instance()->options()->setCompanyUid(companyA);
    QVERIFY(settle(f.keeper));
    QCOMPARE(statsRequests().size(), 6);
    for (const auto &r : statsRequests())
        QCOMPARE(r.header("client-company"), companyA.toUtf8());
}

void TestTaskTimes::failedPullsLeaveNothingAlive()
{
    Reply unauthorized = Reply::withJson(401, QJsonObject{{"message", "no"}});
    unauthorized.times = 200;
    QVERIFY(m_service.script("GET", statsPath, unauthorized));
    QVERIFY(m_service.script("GET", statsPath, Reply::withJson(503, QJsonObject())));
    KeeperFixture f;
    QSignalSpy updated(&f.keeper, &TaskManager::taskUpdated);
    LogLines log; // four hundred failures
    for (int i = 0; i < 200; ++i)
        f.keeper.pullTaskTimes(f.keeper.taskForProject(i));
    QCOMPARE(f.keeper.requestObjectsAlive(), 800);
    QVERIFY(settle(f.keeper));
    QCOMPARE(statsRequests().size(), 400);
    QCOMPARE(updated.count(), 200); // the errors announce, the 401s do not
}

void TestTaskTimes::keeperEndReleasesRequests()
{
    Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", statsPath, silent));
    // Only the keeper's end may close them here, never the requests' own time-out.
    const int timeout = BaseAPI::defaultTimeoutInterval();
    BaseAPI::setDefaultTimeoutInterval(120000);
    const auto restore = qScopeGuard([timeout] { BaseAPI::setDefaultTimeoutInterval(timeout); });
    auto f = std::make_unique<KeeperFixture>();
    QSignalSpy updated(&f->keeper, &TaskManager::taskUpdated);
    for (int project = 1; project <= 3; ++project)
        f->keeper.pullTaskTimes(f->keeper.taskForProject(project));
    QTRY_COMPARE(statsRequests().size(), 6);
    f.reset();
    QTest::qWait(0); // deferred deletes run

    // The service sees the six connections closed: a new request finds itself alone.
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({1})));
    KeeperFixture probe;
    int alone = 0;
    for (int attempt = 0; attempt < 30 && alone != 1; ++attempt) {
        probe.keeper.pullTaskTimes(probe.keeper.taskForProject(100));
        QVERIFY(settle(probe.keeper));
        const auto requests = statsRequests();
        alone = requests.last().inFlight;
        if (alone != 1)
            QTest::qWait(100);
    }
    QCOMPARE(alone, 1);
    QCOMPARE(updated.count(), 0);
}

void TestTaskTimes::userNoteChangePullsNewTask()
{
    QVERIFY(m_service.script("GET", statsPath, statsAnswer({2400})));
    KeeperFixture f;
    Task *old = f.keeper.taskForProject(12);
    old->setSpentTime(5);
    Task *noted = old->setUserNote(QStringLiteral("call"));
    QVERIFY(noted != old);
    QVERIFY(settle(f.keeper));
    const auto requests = statsRequests();
    QCOMPARE(requests.size(), 2);
    for (const auto &request : requests)
        QCOMPARE(filtersOf(request).value("note_hash"), Task::makeNoteHash(12, -1, " (call)"));
    QCOMPARE(noted->spentTime(), 2400);
    QCOMPARE(old->spentTime(), 5);
}

TAVO_TEST_GUILESS_MAIN(TestTaskTimes)
#include "tst_tasktimes.moc"

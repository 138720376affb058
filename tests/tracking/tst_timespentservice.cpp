#include "requestfixture.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/timersaggregateapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "model/user.h"
#include "settings/options.h"
#include "tracking/timespent.h"
#include "tracking/trackingclock.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {
constexpr int offsetSeconds = 2 * 3600;

QDateTime local(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

// Per-day totals as the service sends them; `today` on 2024-03-12.
QJsonObject aggregateReply(int today)
{
    return QJsonObject{
        {"timers",
         QJsonArray{QJsonObject{{"date", "2024-03-04"},
                                {"data", QJsonArray{QJsonObject{{"spent_sec", 500}}}}},
                    QJsonObject{{"date", "2024-03-11"},
                                {"data", QJsonArray{QJsonObject{{"spent_sec", 1000},
                                                                {"spent_sec_bug", 100}}}}},
                    QJsonObject{{"date", "2024-03-12"},
                                {"data", QJsonArray{QJsonObject{{"spent_sec", today},
                                                                {"spent_sec_bug", 10}}}}},
                    QJsonObject{{"date", "2024-03-10"}}}}};
}
} // namespace

// The service's totals and the local intervals: what a reply may remove.
class TestTimeSpentService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requestsSent();
    void weekInTheFirstDaysOfAMonth();
    void nothingSentWhileRunning();
    void replyBeforeDeliveryKeepsInterval();
    void queuedReplyCoversLaterDelivery();
    void failedReplyChangesNothing();
    void emptyOutboxKeepsTheReplyInFlight();
    void equalQuestionsShareOneReply_data();
    void equalQuestionsShareOneReply();
    void deliveredMarkOutlivesRestart();

private:
    // Runs 09:00-09:30 today and stops.
    static void trackHalfHour(TimeSpent &spent)
    {
        const QDateTime start = local(QDate(2024, 3, 12), QTime(9, 0));
        spent.onTimerStarted(start);
        spent.updateElapsedTime(1800);
        spent.onTimerStopped(start.addSecs(1800));
    }
    bool scriptAggregate(int today, int delayMs = 0, int times = -1)
    {
        Reply reply = Reply::withJson(200, aggregateReply(today));
        reply.delayMs = delayMs;
        reply.times = times;
        return m_service.script("GET", "/timers/aggregate", reply);
    }

    TestHome m_home;
    StandInService m_service;
    QDateTime m_now;
};

void TestTimeSpentService::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    Options *options = Globals::instance()->options();
    options->user()->fromJson(QJsonObject{{"id", 7}, {"email", "dana@example.com"}});
    options->setTimezoneOffset(offsetSeconds / 60);
    m_now = local(QDate(2024, 3, 12), QTime(10, 0)).toUTC();
    TrackingClock::setUtcSource([this] { return m_now; });
}

void TestTimeSpentService::init()
{
    m_now = local(QDate(2024, 3, 12), QTime(10, 0)).toUTC();
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestTimeSpentService::cleanupTestCase()
{
    TrackingClock::setUtcSource({});
    CacheStorage::shutdownInstance();
    m_service.stop();
}

void TestTimeSpentService::requestsSent()
{
    QVERIFY(scriptAggregate(1200));
    QVERIFY(m_service.script("GET", "/timers",
                             Reply::withJson(200, QJsonObject{{"timers", QJsonArray()}})));
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    spent.loadSpentTime();
    QTRY_COMPARE(updated.count(), 1);
    auto got = m_service.received("GET", "/timers/aggregate");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().queryItems, QueryItems({{"per-page", "100"},
                                                 {"page", "1"},
                                                 {"filters[dta_from]", "2024-03-01T00:00:00"},
                                                 {"filters[id_user]", "7"},
                                                 {"mode", "day"}}));
    // A day without "data" counts nothing; a day counts in full.
    QCOMPARE(spent.todaySpentSeconds(), 1200);
    QCOMPARE(spent.weekSpentSeconds(), 2200);
    QCOMPARE(spent.monthSpentSeconds(), 2700);
    QCOMPARE(spent.todayBugSpentSeconds(), 10);

    spent.loadTimers();
    QTRY_COMPARE(updated.count(), 2);
    got = m_service.received("GET", "/timers");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().queryItems, QueryItems({{"per-page", "1000"},
                                                 {"page", "1"},
                                                 {"filters[dta_from]", "2024-03-12T00:00:00"},
                                                 {"filters[id_user]", "7"},
                                                 {"sort", "-dta"}}));
}

// Thursday the 2nd: the week began on Monday in the month before, and its days are
// asked for as well.
void TestTimeSpentService::weekInTheFirstDaysOfAMonth()
{
    m_now = local(QDate(2024, 5, 2), QTime(10, 0)).toUTC();
    const auto day = [](const char *date, int seconds) {
        return QJsonObject{{"date", date},
                           {"data", QJsonArray{QJsonObject{{"spent_sec", seconds}}}}};
    };
    QJsonArray days{day("2024-04-28", 1), day("2024-04-29", 10), day("2024-04-30", 100),
                    day("2024-05-01", 1000), day("2024-05-02", 10000)};
    QVERIFY(m_service.script("GET", "/timers/aggregate",
                             Reply::withJson(200, QJsonObject{{"timers", days}})));
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    spent.loadSpentTime();
    QTRY_COMPARE(updated.count(), 1);
    const auto got = m_service.received("GET", "/timers/aggregate");
    QCOMPARE(got.size(), 1);
    QVERIFY2(got.first().queryItems.contains({"filters[dta_from]", "2024-04-29T00:00:00"}),
             qPrintable(got.first().query.toString()));
    QCOMPARE(spent.todaySpentSeconds(), 10000);
    QCOMPARE(spent.weekSpentSeconds(), 11110);
    QCOMPARE(spent.monthSpentSeconds(), 11000);
}

void TestTimeSpentService::nothingSentWhileRunning()
{
    QVERIFY(scriptAggregate(0));
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    const QDateTime start = local(QDate(2024, 3, 12), QTime(9, 0));
    spent.onTimerStarted(start);
    spent.loadSpentTime();
    spent.onTimerStopped(start.addSecs(60));
    updated.clear();
    spent.loadSpentTime();
    QTRY_COMPARE(updated.count(), 1);
    QCOMPARE(m_service.received("GET", "/timers/aggregate").size(), 1);
}

// A reply asked for before the stop was delivered keeps the interval, however late it
// comes; the timer list never removes one; the first reply asked for after delivery does.
void TestTimeSpentService::replyBeforeDeliveryKeepsInterval()
{
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    trackHalfHour(spent);
    QCOMPARE(spent.todaySpentSeconds(), 1800);

    QVERIFY(scriptAggregate(0));
    updated.clear();
    spent.loadSpentTime();
    QTRY_COMPARE(updated.count(), 1);
    QCOMPARE(spent.todaySpentSeconds(), 1800);
    QCOMPARE(spent.localIntervals().size(), 1);

    // Delivered while the request is on its way: its reply may not hold the run yet.
    QVERIFY(scriptAggregate(0, 300));
    updated.clear();
    spent.loadSpentTime();
    spent.onActionsDelivered();
    QTRY_COMPARE(updated.count(), 1);
    QCOMPARE(spent.localIntervals().size(), 1);
    QCOMPARE(spent.todaySpentSeconds(), 1800);

    QVERIFY(m_service.script("GET", "/timers",
                             Reply::withJson(200, QJsonObject{{"timers", QJsonArray()}})));
    updated.clear();
    spent.loadTimers();
    QTRY_COMPARE(updated.count(), 1);
    QCOMPARE(spent.localIntervals().size(), 1);

    QVERIFY(scriptAggregate(1800));
    updated.clear();
    spent.loadSpentTime();
    QTRY_COMPARE(updated.count(), 1);
    QVERIFY(spent.localIntervals().isEmpty());
    QCOMPARE(spent.todaySpentSeconds(), 1800);
    QCOMPARE(spent.todaySpentSeconds(),
             spent.serverSpentSecondsSince(TimeSpent::startOfCompanyDay()));
}

// A call queued behind a busy request covers what was delivered before it went out.
void TestTimeSpentService::queuedReplyCoversLaterDelivery()
{
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    trackHalfHour(spent);
    updated.clear();
    QVERIFY(scriptAggregate(0, 300, 1));
    QVERIFY(scriptAggregate(1800));
    spent.loadSpentTime();
    spent.loadSpentTime();
    spent.onActionsDelivered();
    QTRY_COMPARE(updated.count(), 2);
    QCOMPARE(m_service.received("GET", "/timers/aggregate").size(), 2);
    QVERIFY(spent.localIntervals().isEmpty());
    QCOMPARE(spent.todaySpentSeconds(), 1800);
}

// The outbox also reports itself empty when it had nothing to send (at every start):
// with no interval waiting for the service, the reply in flight answers later asks too.
void TestTimeSpentService::emptyOutboxKeepsTheReplyInFlight()
{
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    QVERIFY(scriptAggregate(1200, 300));
    spent.loadSpentTime();
    spent.onActionsDelivered();
    spent.loadSpentTime();
    QTRY_COMPARE(updated.count(), 1);
    QTest::qWait(500);
    QCOMPARE(m_service.received("GET", "/timers/aggregate").size(), 1);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(spent.todaySpentSeconds(), 1200);
}

void TestTimeSpentService::equalQuestionsShareOneReply_data()
{
    QTest::addColumn<QString>("between"); // what happens after the first three asks
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("today");     // the day's total at the end
    QTest::addColumn<int>("intervals"); // local intervals left

    QTest::newRow("six asks") << "nothing" << 1 << 1800 << 1;
    QTest::newRow("a delivery") << "delivery" << 2 << 1800 << 0;
    QTest::newRow("another company") << "company" << 2 << 3600 << 1;
}

// A sign-in asks for the totals several times at once: equal questions share one reply,
// in its place; a delivery or another company makes the question a new one.
void TestTimeSpentService::equalQuestionsShareOneReply()
{
    QFETCH(QString, between);
    QFETCH(int, requests);
    QFETCH(int, today);
    QFETCH(int, intervals);
    Options *options = Globals::instance()->options();
    options->setCompanyUid("company-a");
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    trackHalfHour(spent);
    updated.clear();
    QVERIFY(scriptAggregate(0, 300, 1));
    QVERIFY(scriptAggregate(1800));
    for (int i = 0; i < 3; ++i)
        spent.loadSpentTime();
    if (between == "delivery")
        spent.onActionsDelivered();
    if (between == "company")
        options->setCompanyUid("company-b");
    for (int i = 0; i < 3; ++i)
        spent.loadSpentTime();
    QTRY_COMPARE(updated.count(), requests);
    QTest::qWait(500);
    QCOMPARE(m_service.received("GET", "/timers/aggregate").size(), requests);
    QCOMPARE(updated.count(), requests);
    QCOMPARE(spent.localIntervals().size(), intervals);
    // The last reply counts, plus what the service did not have yet.
    QCOMPARE(spent.serverSpentSecondsSince(TimeSpent::startOfCompanyDay()),
             requests == 1 ? 0 : 1800);
    QCOMPARE(spent.todaySpentSeconds(), today);
    options->setCompanyUid(QString());
}

void TestTimeSpentService::failedReplyChangesNothing()
{
    TimeSpent spent;
    QSignalSpy updated(&spent, &TimeSpent::updated);
    trackHalfHour(spent);
    spent.onActionsDelivered();
    QVERIFY(m_service.script("GET", "/timers/aggregate",
                             Reply::withJson(500, QJsonObject{{"message", "down"}})));
    updated.clear();
    auto *api = spent.findChild<TimersAggregateAPI *>();
    QVERIFY(api);
    QSignalSpy failed(api, &BaseAPI::error);
    spent.loadSpentTime();
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(spent.localIntervals().size(), 1);
    QCOMPARE(spent.todaySpentSeconds(), 1800);
}

// The delivered mark is stored: after a restart the first reply removes that interval
// and keeps the one the service has not had.
void TestTimeSpentService::deliveredMarkOutlivesRestart()
{
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{"id", 7}, {"email", "dana@example.com"}});
    CacheStorage::instance()->init();
    QVERIFY(CacheStorage::instance()->isOpen());
    {
        TimeSpent spent;
        trackHalfHour(spent);
        spent.onActionsDelivered();
        const QDateTime later = local(QDate(2024, 3, 12), QTime(9, 40));
        spent.onTimerStarted(later);
        spent.onTimerStopped(later.addSecs(300));
    }
    TimeSpent next;
    QCOMPARE(next.localIntervals().size(), 2);
    QCOMPARE(next.todaySpentSeconds(), 2100);
    QVERIFY(scriptAggregate(1800));
    QSignalSpy updated(&next, &TimeSpent::updated);
    next.loadSpentTime();
    QTRY_COMPARE(updated.count(), 1);
    QCOMPARE(next.localIntervals().size(), 1);
    QCOMPARE(next.localIntervals().first().first, local(QDate(2024, 3, 12), QTime(9, 40)));
    QCOMPARE(next.todaySpentSeconds(), 2100);
    CacheStorage::instance()->close();
}

TAVO_TEST_MAIN(TestTimeSpentService)
#include "tst_timespentservice.moc"

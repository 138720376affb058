#include "testmain.h"
#include "requestfixture.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/postticketsapi.h"
#include "api/projectsapi.h"
#include "api/ticketinfoapi.h"
#include "api/ticketsapi.h"
#include "api/ticketspagefinderapi.h"
#include "app/globals.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/ticket.h"

#include <QJsonArray>

using Reply = StandInService::Reply;
using Filters = QMap<QString, QString>;

namespace {
const QStringList kListSort{"-is_unread", "-is_starred", "-priority_weight", "-dta_last_event"};

QJsonArray ticketsJson(int firstId, int count)
{
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(QJsonObject{{"id", firstId + i}, {"name", QString("T%1").arg(firstId + i)}});
    return a;
}

StandInService::Headers pageHeaders(int page, int pageCount, int perPage)
{
    return {{"X-Pagination-Page-Count", QByteArray::number(pageCount)},
            {"X-Pagination-Current-Page", QByteArray::number(page)},
            {"X-Pagination-Per-Page", QByteArray::number(perPage)},
            {"X-Pagination-Total-Count", QByteArray::number(pageCount * perPage)}};
}
} // namespace

// Project and ticket list requests against the stand-in.
class TestTicketRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void listQueries_data();
    void listQueries();
    void listPageKeptOrReset();
    void projectPagesReplaceOrAppend();
    void ticketPagesReplace();
    void pageFinderPositions_data();
    void pageFinderPositions();
    void pageFinderOverTwoPages();
    void ticketInfo();
    void createTicketBody_data();
    void createTicketBody();
    void createTicketReply();

private:
    Globals *globals() { return Globals::instance(); }

    TestHome m_home;
    StandInService m_service;
    QScopedPointer<LogCapture> m_log;
};

void TestTicketRequests::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    m_log.reset(new LogCapture);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestTicketRequests::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    globals()->tickets()->clearAll();
    m_log->clear();
}

void TestTicketRequests::cleanupTestCase()
{
    m_service.stop();
    m_log.reset();
}

// ---- lists ----

void TestTicketRequests::listQueries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QStringList>("sort");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QueryItems>("query");

    const Filters listFilters{
        {"is_open", "1"}, {"id_project", "4"}, {"id_assigned_user", "9"}, {"keyword", "C++ & a=b"}};
    QTest::newRow("projects") << "projects" << Filters{{"is_active", "1"}} << QStringList()
                              << "/projects"
                              << QueryItems{{"per-page", "1000"},
                                            {"page", "1"},
                                            {"filters[is_active]", "1"}};
    QTest::newRow("tickets, filters in key order, sort")
        << "tickets" << listFilters << kListSort << "/issues"
        << QueryItems{{"per-page", "20"},
                      {"page", "1"},
                      {"filters[id_assigned_user]", "9"},
                      {"filters[id_project]", "4"},
                      {"filters[is_open]", "1"},
                      {"filters[keyword]", "C++ & a=b"},
                      {"sort", "-is_unread,-is_starred,-priority_weight,-dta_last_event"}};
    QTest::newRow("tickets without sort")
        << "tickets" << Filters{{"is_open", "0"}} << QStringList() << "/issues"
        << QueryItems{{"per-page", "20"}, {"page", "1"}, {"filters[is_open]", "0"}};
    QTest::newRow("page finder")
        << "finder" << Filters{{"is_open", "1"}} << kListSort << "/issues"
        << QueryItems{{"per-page", "1000"},
                      {"page", "1"},
                      {"filters[is_open]", "1"},
                      {"sort", "-is_unread,-is_starred,-priority_weight,-dta_last_event"}};
}

void TestTicketRequests::listQueries()
{
    QFETCH(QString, kind);
    QFETCH(Filters, filters);
    QFETCH(QStringList, sort);
    QFETCH(QString, path);
    QFETCH(QueryItems, query);
    EntityCollection tickets([](QObject *p) { return new Ticket(p); });
    if (kind == "projects") {
        ProjectsAPI api(globals()->projects());
        QVERIFY(sendAndWait(&api, filters));
    } else if (kind == "tickets") {
        TicketsAPI api(&tickets);
        api.setPaginated(true);
        QVERIFY(sendAndWait(&api, filters, sort));
    } else {
        TicketsPageFinderAPI api;
        QVERIFY(sendAndWait(&api, filters, sort, 5));
    }
    const auto got = onlyRequest(m_service);
    QCOMPARE(got.method, QByteArray("GET"));
    QCOMPARE(got.apiPath, path);
    QCOMPARE(got.queryItems, query);
    QVERIFY(!got.hasHeader("Content-Type"));
}

void TestTicketRequests::listPageKeptOrReset()
{
    QVERIFY(m_service.script(
        "GET", "/issues",
        Reply::withJson(200, QJsonObject{{"issues", ticketsJson(1, 2)}}, pageHeaders(3, 5, 20))));
    EntityCollection tickets([](QObject *p) { return new Ticket(p); });
    TicketsAPI api(&tickets);
    api.setPaginated(true);
    api.setCurrentPage(3);
    const Filters filters{{"is_open", "1"}};
    QVERIFY(sendAndWait(&api, filters, kListSort)); // new filters: page 1
    api.setCurrentPage(3);
    QVERIFY(sendAndWait(&api, filters, kListSort)); // same: the page in view again
    QVERIFY(sendAndWait(&api, Filters{{"is_open", "0"}}, kListSort)); // one value differs
    QVERIFY(sendAndWait(&api, Filters{{"is_open", "0"}}, QStringList{"-dta_last_event"}));
    QStringList pages;
    for (const auto &r : m_service.received())
        pages << r.query.queryItemValue("page");
    QCOMPARE(pages, QStringList({"1", "3", "1", "1"}));
}

void TestTicketRequests::projectPagesReplaceOrAppend()
{
    EntityCollectionWithAll *projects = globals()->projects();
    ProjectsAPI api(projects);
    const Filters active{{"is_active", "1"}};
    QVERIFY(m_service.script(
        "GET", "/projects",
        Reply::withJson(200, QJsonObject{{"projects", QJsonArray{QJsonObject{{"id", 3}}}}},
                        pageHeaders(1, 2, 1000))));
    QVERIFY(sendAndWait(&api, active));
    QVERIFY(globals()->projectById(3));
    // Page 2 appends; an empty page 2 changes nothing.
    QVERIFY(m_service.script(
        "GET", "/projects",
        Reply::withJson(200, QJsonObject{{"projects", QJsonArray{QJsonObject{{"id", 4}}}}},
                        pageHeaders(2, 2, 1000))));
    api.setCurrentPage(2);
    QVERIFY(sendAndWait(&api, active));
    QVERIFY(globals()->projectById(3));
    QVERIFY(globals()->projectById(4));
    const int held = projects->count();
    QVERIFY(m_service.script(
        "GET", "/projects",
        Reply::withJson(200, QJsonObject{{"projects", QJsonArray()}}, pageHeaders(2, 2, 1000))));
    QVERIFY(sendAndWait(&api, active));
    QCOMPARE(projects->count(), held);
    // An empty first page empties the list (the "all" entry stays); not JSON keeps it.
    QVERIFY(m_service.script(
        "GET", "/projects",
        Reply::withJson(200, QJsonObject{{"projects", QJsonArray()}}, pageHeaders(1, 1, 1000))));
    api.setCurrentPage(1);
    QVERIFY(sendAndWait(&api, active));
    QVERIFY(!globals()->projectById(3));
    QVERIFY(!globals()->projectById(4));
    api.parseReply("{\"projects\": [");
    QVERIFY(!globals()->projectById(3));
}

void TestTicketRequests::ticketPagesReplace()
{
    EntityCollection tickets([](QObject *p) { return new Ticket(p); });
    TicketsAPI api(&tickets);
    api.setPaginated(true);
    for (int page : {1, 3}) {
        QVERIFY(m_service.script(
            "GET", "/issues",
            Reply::withJson(200, QJsonObject{{"issues", ticketsJson(page * 100, 2)}},
                            pageHeaders(page, 4, 20))));
        api.setCurrentPage(page);
        QVERIFY(sendAndWait(&api, Filters(), kListSort));
        QCOMPARE(tickets.count(), 2);
        QCOMPARE(tickets.idAt(0), page * 100);
    }
    api.parseReply("not json");
    QCOMPARE(tickets.count(), 2);
    api.parseReply("{}");
    QCOMPARE(tickets.count(), 0);
}

void TestTicketRequests::pageFinderPositions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("page");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("last of page 0") << 19 << 0;
    QTest::newRow("first of page 1") << 20 << 1;
    QTest::newRow("deep") << 999 << 49;
}

void TestTicketRequests::pageFinderPositions()
{
    QFETCH(int, position);
    QFETCH(int, page);
    TicketsPageFinderAPI api;
    const QJsonArray issues = ticketsJson(1, 1000);
    api.parseReply(QJsonDocument(QJsonObject{{"issues", issues}}).toJson());
    QVERIFY(!api.isFound()); // ticket 5000 is not there
    TicketsPageFinderAPI finder;
    finder.setParams({}, {}, position + 1);
    finder.parseReply(QJsonDocument(QJsonObject{{"issues", issues}}).toJson());
    QVERIFY(finder.isFound());
    QCOMPARE(finder.foundPage(), page);
    // A later reply leaves the found page alone.
    finder.parseReply(QJsonDocument(QJsonObject{{"issues", issues}}).toJson());
    QCOMPARE(finder.foundPage(), page);
}

// 1000 tickets without the one sought, then the second page holds it at index
// 5: overall position 1005, list page 50 (shown as page 51).
void TestTicketRequests::pageFinderOverTwoPages()
{
    Reply first = Reply::withJson(200, QJsonObject{{"issues", ticketsJson(1, 1000)}},
                                  pageHeaders(1, 2, 1000));
    first.times = 1;
    Reply second = Reply::withJson(200, QJsonObject{{"issues", ticketsJson(2001, 10)}},
                                   pageHeaders(2, 2, 1000));
    second.times = 1;
    QVERIFY(m_service.script("GET", "/issues", first));
    QVERIFY(m_service.script("GET", "/issues", second));

    TicketsPageFinderAPI finder;
    QSignalSpy finished(&finder, &BaseAPI::finished);
    int foundPage = -1;
    connect(&finder, &BaseAPI::finished, this, [&] {
        if (finder.isFound())
            foundPage = finder.foundPage();
        else if (finder.hasMore())
            finder.requestNextPage();
    });
    enqueueApiRequest(&finder, Filters{{"is_open", "1"}}, kListSort, 2006);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
    QCOMPARE(foundPage, 50);
    const auto got = m_service.received();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(1).query.queryItemValue("page"), QString("2"));
    QCOMPARE(got.at(1).query.queryItemValue("per-page"), QString("1000"));

    // The list then asks for that page.
    EntityCollection tickets([](QObject *p) { return new Ticket(p); });
    TicketsAPI list(&tickets);
    list.setPaginated(true);
    list.setParams(Filters{{"is_open", "1"}}, kListSort);
    list.setCurrentPage(foundPage + 1);
    QVERIFY(sendAndWait(&list));
    QCOMPARE(m_service.received().last().query.queryItemValue("page"), QString("51"));
}

void TestTicketRequests::ticketInfo()
{
    TicketInfoAPI api;
    QVERIFY(m_service.script(
        "GET", "/issues/view",
        Reply::withJson(
            200,
            QJsonObject{{"issue", QJsonObject{{"id", 77}, {"number", 12}, {"name", "Found"}}}})));
    QVERIFY(sendAndWait(&api, 12));
    const auto got = onlyRequest(m_service);
    QCOMPARE(got.queryItems, QueryItems({{"number", "12"}}));
    QCOMPARE(api.ticket()->id(), 77);
    QCOMPARE(api.ticket()->name(), QString("Found"));
    QCOMPARE(api.number(), 12);
    // A failed request leaves the emptied ticket, never the previous one.
    QVERIFY(m_service.script("GET", "/issues/view",
                             Reply::withJson(404, QJsonObject{{"name", "Not Found"}})));
    QVERIFY(!sendAndWait(&api, 13));
    QCOMPARE(api.ticket()->id(), -1);
    QVERIFY(api.ticket()->name().isEmpty());
    // A body that is not JSON leaves it empty too.
    QVERIFY(m_service.script("GET", "/issues/view", Reply::withBody(200, "<html>")));
    QVERIFY(sendAndWait(&api, 12));
    QCOMPARE(api.ticket()->id(), -1);
}

void TestTicketRequests::createTicketBody_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("bug");
    QTest::addColumn<QJsonObject>("body");
    const QJsonObject base{{"name", "Crash"},
                           {"id_project", 4},
                           {"priority_weight", 29},
                           {"comment", QJsonObject{{"text", "<p>steps</p>"}}}};
    QJsonObject none = base;
    none.insert("is_bug", true);
    QJsonObject zero = base;
    zero.insert("is_bug", false);
    zero.insert("id_category", 0);
    QTest::newRow("no category") << -1 << true << none;
    QTest::newRow("category 0") << 0 << false << zero;
}

void TestTicketRequests::createTicketBody()
{
    QFETCH(int, category);
    QFETCH(bool, bug);
    QFETCH(QJsonObject, body);
    PostTicketsAPI api;
    QVERIFY(sendAndWait(&api, 4, QString("Crash"), QString("<p>steps</p>"), 29, bug, category));
    const auto got = onlyRequest(m_service);
    QCOMPARE(got.method, QByteArray("POST"));
    QCOMPARE(got.apiPath, QString("/issues"));
    QCOMPARE(got.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(isIndentedJson(got.body));
    QCOMPARE(got.json(), body);
}

void TestTicketRequests::createTicketReply()
{
    PostTicketsAPI api;
    QVERIFY(m_service.script(
        "POST", "/issues",
        Reply::withJson(
            200,
            QJsonObject{{"issue", QJsonObject{{"id", 501}, {"number", 17}, {"name", "New"}}}})));
    QVERIFY(sendAndWait(&api, 4, QString("New"), QString(), 24, false, -1));
    QCOMPARE(api.createdId(), 501);
    QCOMPARE(api.createdNumber(), 17);
    QVERIFY(globals()->ticketById(501));
    QCOMPARE(globals()->ticketById(501)->name(), QString("New"));
    const int count = globals()->tickets()->count();

    // Already held: untouched.
    globals()->ticketById(501)->setName("Renamed here");
    QVERIFY(sendAndWait(&api, 4, QString("New"), QString(), 24, false, -1));
    QCOMPARE(globals()->tickets()->count(), count);
    QCOMPARE(globals()->ticketById(501)->name(), QString("Renamed here"));

    // No ticket id in the reply: a failure, nothing added.
    for (const QByteArray &body :
         {QByteArray("{}"), QByteArray("{\"issue\": {\"name\": \"x\"}}"), QByteArray("[")}) {
        QVERIFY(m_service.script("POST", "/issues", Reply::withBody(200, body)));
        QVERIFY(sendAndWait(&api, 4, QString("New"), QString(), 24, false, -1));
        QCOMPARE(api.createdId(), -1);
        QCOMPARE(globals()->tickets()->count(), count);
        QVERIFY(!globals()->ticketById(0));
    }
    // A refused request keeps -1.
    QVERIFY(m_service.script(
        "POST", "/issues",
        Reply::withJson(417, QJsonObject{{"first_errors", QJsonObject{{"name", "Empty"}}}})));
    QVERIFY(!sendAndWait(&api, 4, QString(), QString(), 24, false, -1));
    QCOMPARE(api.createdId(), -1);
    QCOMPARE(api.errorName(), QString("name"));
}

TAVO_TEST_GUILESS_MAIN(TestTicketRequests)
#include "tst_ticketrequests.moc"

#include "testmain.h"
#include "requestfixture.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/categoriesdeleteputapi.h"
#include "api/categorieslivenupputapi.h"
#include "api/categoriesputapi.h"
#include "api/ticketassignapi.h"
#include "api/ticketcategoryapi.h"
#include "api/ticketcategorypostapi.h"
#include "api/ticketchangeblockapi.h"
#include "api/ticketchangebugapi.h"
#include "api/ticketchangecategoryapi.h"
#include "api/ticketchangenameapi.h"
#include "api/ticketchangepriorityapi.h"
#include "api/ticketchangestaredapi.h"
#include "api/ticketchangestaredcommentapi.h"
#include "api/ticketdueonapi.h"
#include "api/ticketstatusapi.h"
#include "api/ticketwatchersapi.h"
#include "app/globals.h"
#include "model/entitycollection.h"
#include "model/ticket.h"

#include <QJsonArray>

#include <functional>

using Reply = StandInService::Reply;
using Send = std::function<bool()>;
Q_DECLARE_METATYPE(Send)

namespace {
// Runs one request class through the queue with the given arguments.
template <typename T, typename... Args> Send sending(Args... args)
{
    return [=]() {
        T api;
        return sendAndWait(&api, args...);
    };
}

QJsonObject issueReply(const QJsonObject &issue)
{
    return QJsonObject{{"issue", issue}};
}
} // namespace

// Ticket change and category requests against the stand-in.
class TestTicketChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requests_data();
    void requests();
    void statusAssignBlockDueWatchers();
    void starAndBugFollowTheService();
    void priorityAndSetFlags();
    void repliesNotJson();
    void repliesWithoutTheTicket_data();
    void repliesWithoutTheTicket();
    void failureKeepsValuesSent();
    void categoryReplies();

private:
    Globals *globals() { return Globals::instance(); }
    Ticket *holdTicket(int id);

    TestHome m_home;
    StandInService m_service;
};

void TestTicketChanges::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestTicketChanges::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    globals()->tickets()->clearAll();
}

void TestTicketChanges::cleanupTestCase()
{
    m_service.stop();
}

Ticket *TestTicketChanges::holdTicket(int id)
{
    globals()->tickets()->appendOneFromJson(
        QJsonObject{{"id", id}, {"name", "Held"}, {"priority_weight", 22}});
    return globals()->ticketById(id);
}

void TestTicketChanges::requests_data()
{
    QTest::addColumn<Send>("send");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QueryItems>("query");
    QTest::addColumn<QJsonObject>("body");
    const QueryItems id5{{"id", "5"}};

    QTest::newRow("status") << sending<TicketStatusAPI>(5, QString("closed")) << QByteArray("PUT")
                            << "/issues/status" << id5 << object(R"({"status": "closed"})");
    QTest::newRow("assign") << sending<TicketAssignAPI>(5, 9) << QByteArray("PUT")
                            << "/issues/assign" << id5 << object(R"({"id_assigned_user": 9})");
    QTest::newRow("block") << sending<TicketChangeBlockAPI>(5, true) << QByteArray("PUT")
                           << "/issues/change-block-due-on" << id5
                           << object(R"({"is_block_due_on": true})");
    QTest::newRow("due date") << sending<TicketDueOnAPI>(5, QString("2024-03-05 00:00:00"))
                              << QByteArray("PUT") << "/issues/due-on" << id5
                              << object(R"({"dta_due_on": "2024-03-05 00:00:00"})");
    QTest::newRow("due date removed")
        << sending<TicketDueOnAPI>(5, QString()) << QByteArray("PUT") << "/issues/due-on" << id5
        << object(R"({"dta_due_on": null})");
    QTest::newRow("watchers none")
        << sending<TicketWatchersAPI>(5, QList<int>(), QList<int>()) << QByteArray("PUT")
        << "/issues/watchers" << id5 << QJsonObject();
    QTest::newRow("watchers add") << sending<TicketWatchersAPI>(5, QList<int>{3}, QList<int>())
                                  << QByteArray("PUT") << "/issues/watchers" << id5
                                  << object(R"({"id_watchers_exclude_add": [3]})");
    QTest::newRow("watchers del") << sending<TicketWatchersAPI>(5, QList<int>(), QList<int>{4, 6})
                                  << QByteArray("PUT") << "/issues/watchers" << id5
                                  << object(R"({"id_watchers_exclude_del": [4, 6]})");
    QTest::newRow("star") << sending<TicketChangeStaredAPI>(5, true) << QByteArray("PUT")
                          << "/issues/starred" << id5 << object(R"({"is_starred": true})");
    QTest::newRow("bug: id as text, mark as number")
        << sending<TicketChangeBugAPI>(42, true) << QByteArray("PUT") << "/issues/42"
        << QueryItems() << object(R"({"id": "42", "is_bug": 1})");
    QTest::newRow("priority") << sending<TicketChangePriorityAPI>(5, 29) << QByteArray("PUT")
                              << "/issues/priority" << id5 << object(R"({"priority_weight": 29})");
    QTest::newRow("section star") << sending<TicketChangeStaredCommentAPI>(8, QString("s-1"), false)
                                  << QByteArray("PUT") << "/comments/starred-section"
                                  << QueryItems{{"id", "8"}}
                                  << object(R"({"is_starred": false, "uid_section": "s-1"})");
    QTest::newRow("name") << sending<TicketChangeNameAPI>(42, QString("New name"))
                          << QByteArray("PUT") << "/issues/42" << QueryItems()
                          << object(R"({"id": "42", "name": "New name"})");
    QTest::newRow("tag removed") << sending<TicketChangeCategoryAPI>(42, -1) << QByteArray("PUT")
                                 << "/issues/42" << QueryItems()
                                 << object(R"({"id": "42", "id_category": 0})");
    QTest::newRow("tag") << sending<TicketChangeCategoryAPI>(42, 7) << QByteArray("PUT")
                         << "/issues/42" << QueryItems()
                         << object(R"({"id": "42", "id_category": 7})");

    QTest::newRow("category list")
        << sending<TicketCategoryAPI>(7, 0) << QByteArray("GET") << "/categories"
        << QueryItems{{"filters[id_project]", "7"}, {"filters[is_auto]", "0"}} << QJsonObject();
    QTest::newRow("category create, no weight")
        << sending<TicketCategoryPostAPI>(7, QString("bug")) << QByteArray("POST") << "/categories"
        << QueryItems() << object(R"({"id_project": 7, "name": "bug", "cnt_use": 0})");
    QTest::newRow("category create") << sending<TicketCategoryPostAPI>(7, QString("ui"), 5)
                                     << QByteArray("POST") << "/categories" << QueryItems()
                                     << object(R"({"id_project": 7, "name": "ui", "cnt_use": 5})");
    QTest::newRow("category change")
        << sending<CategoriesPutAPI>(15, QString("ux"), 3) << QByteArray("PUT") << "/categories/15"
        << QueryItems() << object(R"({"name": "ux", "cnt_use": 3})");
    QTest::newRow("categories delete")
        << sending<CategoriesDeletePutAPI>(QStringList{"12", "40"}) << QByteArray("PUT")
        << "/categories/delete" << QueryItems() << object(R"({"ids": ["12", "40"]})");
    QTest::newRow("categories delete none")
        << sending<CategoriesDeletePutAPI>(QStringList()) << QByteArray("PUT")
        << "/categories/delete" << QueryItems() << object(R"({"ids": []})");
    QTest::newRow("categories liven up")
        << sending<CategoriesLivenUpPutAPI>(QStringList{"3"}) << QByteArray("PUT")
        << "/categories/liven-up" << QueryItems() << object(R"({"ids": ["3"]})");
}

void TestTicketChanges::requests()
{
    QFETCH(Send, send);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QueryItems, query);
    QFETCH(QJsonObject, body);
    QVERIFY(send());
    const auto got = onlyRequest(m_service);
    QCOMPARE(got.method, method);
    QCOMPARE(got.apiPath, path);
    QCOMPARE(got.queryItems, query);
    if (method == "GET") {
        QVERIFY(got.body.isEmpty());
        QVERIFY(!got.hasHeader("Content-Type"));
        return;
    }
    QCOMPARE(got.header("Content-Type"), QByteArray("application/json"));
    QVERIFY2(isIndentedJson(got.body), got.body.constData());
    QCOMPARE(got.json(), body);
}

void TestTicketChanges::statusAssignBlockDueWatchers()
{
    QVERIFY(m_service.script(
        "PUT", "/issues/status",
        Reply::withJson(200, issueReply({{"id", 5}, {"status", "done"}, {"name", "S"}}))));
    TicketStatusAPI status;
    QVERIFY(sendAndWait(&status, 5, QString("closed")));
    QCOMPARE(status.status(), QString("done"));
    QCOMPARE(status.ticket()->name(), QString("S"));

    QVERIFY(m_service.script("PUT", "/issues/assign", Reply::withJson(200, issueReply({}))));
    TicketAssignAPI assign;
    QVERIFY(sendAndWait(&assign, 5, 9));
    QCOMPARE(assign.assignedUserId(), 0);

    QVERIFY(m_service.script("PUT", "/issues/change-block-due-on",
                             Reply::withJson(200, issueReply({{"is_block_due_on", true}}))));
    TicketChangeBlockAPI block;
    QVERIFY(sendAndWait(&block, 5, false));
    QVERIFY(block.isBlockDueOn());

    QVERIFY(m_service.script("PUT", "/issues/due-on",
                             Reply::withJson(200, issueReply({{"dta_due_on", QJsonValue()}}))));
    TicketDueOnAPI due;
    QVERIFY(sendAndWait(&due, 5, QString("2024-03-05 00:00:00")));
    QVERIFY(due.dueOn().isEmpty());

    const QJsonArray watchers{QJsonObject{{"id_user", 3}}, QJsonObject{{"name", "no id"}},
                              QJsonObject{{"id_user", 5}}};
    QVERIFY(m_service.script("PUT", "/issues/watchers",
                             Reply::withJson(200, issueReply({{"watchersExclude", watchers}}))));
    TicketWatchersAPI watch;
    QVERIFY(sendAndWait(&watch, 5, QList<int>{3}, QList<int>()));
    QCOMPARE(watch.watchersExclude(), QList<int>({3, 5}));
}

// The state shown after a reply is the one in the reply's ticket, for a ticket
// the list holds and for one it does not.
void TestTicketChanges::starAndBugFollowTheService()
{
    Ticket *held = holdTicket(5);
    QVERIFY(m_service.script(
        "PUT", "/issues/starred",
        Reply::withJson(200, issueReply({{"id", 5}, {"is_starred", true}, {"name", "Srv"}}))));
    TicketChangeStaredAPI star;
    QVERIFY(sendAndWait(&star, 5, true));
    QVERIFY(star.isStarred());
    QVERIFY(held->isStarred());
    QCOMPARE(held->name(), QString("Srv"));
    QCOMPARE(star.ticket()->name(), QString("Srv"));

    // Not in the list: still the service's state (true), not the inverse of what was sent.
    TicketChangeStaredAPI other;
    QVERIFY(sendAndWait(&other, 6, true));
    QVERIFY(other.isStarred());
    QVERIFY(m_service.script("PUT", "/issues/starred",
                             Reply::withJson(200, issueReply({{"id", 6}, {"is_starred", false}}))));
    QVERIFY(sendAndWait(&other, 6, true));
    QVERIFY(!other.isStarred());
    QVERIFY(!other.ticket()->isStarred());

    QVERIFY(m_service.script("PUT", "/issues/42",
                             Reply::withJson(200, issueReply({{"id", 42}, {"is_bug", true}}))));
    TicketChangeBugAPI bug;
    QVERIFY(sendAndWait(&bug, 42, true));
    QVERIFY(bug.isBug());
    Ticket *held42 = holdTicket(42);
    QVERIFY(!held42->isBug());
    QVERIFY(m_service.script("PUT", "/issues/42",
                             Reply::withJson(200, issueReply({{"id", 42}, {"is_bug", false}}))));
    QVERIFY(sendAndWait(&bug, 42, true));
    QVERIFY(!bug.isBug());
    QVERIFY(m_service.script("PUT", "/issues/42",
                             Reply::withJson(200, issueReply({{"id", 42}, {"is_bug", true}}))));
    QVERIFY(sendAndWait(&bug, 42, true));
    QVERIFY(held42->isBug());
}

void TestTicketChanges::priorityAndSetFlags()
{
    QVERIFY(
        m_service.script("PUT", "/issues/priority",
                         Reply::withJson(200, issueReply({{"id", 5}, {"priority_weight", 29}}))));
    TicketChangePriorityAPI priority;
    QVERIFY(sendAndWait(&priority, 5, 29));
    QCOMPARE(priority.priority(), 8);
    QCOMPARE(priority.ticket()->priorityWeight(), 29);
    Ticket *held = holdTicket(5);
    QVERIFY(sendAndWait(&priority, 5, 29));
    QCOMPARE(held->priorityIndex(), 8);
    QCOMPARE(priority.priority(), 8);

    // Name and tag: the flag drops only when the list's ticket took the reply.
    TicketChangeNameAPI name;
    QVERIFY(sendAndWait(&name, 42, QString("Fresh")));
    QVERIFY(name.isSet());
    QVERIFY(sendAndWait(&name, 0, QString("Fresh")));
    QVERIFY(name.isSet());
    Ticket *held42 = holdTicket(42);
    QVERIFY(sendAndWait(&name, 42, QString("Fresh")));
    QVERIFY(!name.isSet());
    QCOMPARE(held42->name(), QString("Fresh")); // the stand-in echoes the body

    TicketChangeCategoryAPI tag;
    QVERIFY(sendAndWait(&tag, 43, 7));
    QVERIFY(tag.isSet());
    QVERIFY(sendAndWait(&tag, 42, 7));
    QVERIFY(!tag.isSet());
    QCOMPARE(held42->idCategory(), 7);
}

void TestTicketChanges::repliesNotJson()
{
    for (const char *path : {"/issues/starred", "/issues/priority", "/issues/42",
                             "/comments/starred-section", "/issues/status"})
        QVERIFY(m_service.script("PUT", path, Reply::withBody(200, "<html>busy</html>")));
    TicketChangeStaredAPI star;
    QVERIFY(sendAndWait(&star, 5, true));
    QVERIFY(!star.isStarred());
    TicketChangeBugAPI bug;
    QVERIFY(sendAndWait(&bug, 42, true));
    QVERIFY(!bug.isBug());
    TicketChangePriorityAPI priority;
    QVERIFY(sendAndWait(&priority, 5, 29));
    QCOMPARE(priority.priority(), -1);
    TicketChangeStaredCommentAPI section;
    QVERIFY(sendAndWait(&section, 8, QString("s"), true));
    QVERIFY(!section.isStarred());
    TicketStatusAPI status;
    QVERIFY(sendAndWait(&status, 5, QString("closed")));
    QCOMPARE(status.status(), QString("closed"));
    Ticket *held = holdTicket(42);
    TicketChangeNameAPI name;
    QVERIFY(sendAndWait(&name, 42, QString("x")));
    QVERIFY(name.isSet());
    QCOMPARE(held->name(), QString("Held"));

    // A JSON reply to a section star keeps the value sent.
    QVERIFY(
        m_service.script("PUT", "/comments/starred-section", Reply::withJson(200, QJsonObject())));
    QVERIFY(sendAndWait(&section, 8, QString("s"), true));
    QVERIFY(section.isStarred());
}

void TestTicketChanges::repliesWithoutTheTicket_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray("{}");
    QTest::newRow("success only") << QByteArray(R"({"success":true})");
    QTest::newRow("issue null") << QByteArray(R"({"success":true,"issue":null})");
    QTest::newRow("issue a string") << QByteArray(R"({"success":true,"issue":"Held"})");
    QTest::newRow("issue an array") << QByteArray(R"({"success":true,"issue":[{"id":42}]})");
}

// A success reply without the changed ticket leaves the listed ticket as it was, and
// every value read back says so.
void TestTicketChanges::repliesWithoutTheTicket()
{
    QFETCH(QByteArray, body);
    for (const char *path : {"/issues/42", "/issues/priority", "/issues/starred"})
        QVERIFY(m_service.script("PUT", path, Reply::withBody(200, body)));
    Ticket *held = holdTicket(42);
    auto unchanged = [held] {
        return held->id() == 42 && held->name() == QLatin1String("Held") &&
               held->priorityWeight() == 22 && !held->isBug() && !held->isStarred();
    };

    TicketChangeNameAPI name;
    QVERIFY(sendAndWait(&name, 42, QString("Fresh")));
    QVERIFY(name.isSet());
    QVERIFY(unchanged());
    TicketChangeCategoryAPI tag;
    QVERIFY(sendAndWait(&tag, 42, 7));
    QVERIFY(tag.isSet());
    QVERIFY(unchanged());
    TicketChangePriorityAPI priority;
    QVERIFY(sendAndWait(&priority, 42, 29));
    QCOMPARE(priority.priority(), 1); // the listed ticket's, not the weight sent
    QVERIFY(unchanged());
    TicketChangePriorityAPI unlisted;
    QVERIFY(sendAndWait(&unlisted, 43, 29));
    QCOMPARE(unlisted.priority(), -1);
    TicketChangeBugAPI bug;
    QVERIFY(sendAndWait(&bug, 42, true));
    QVERIFY(!bug.isBug());
    QVERIFY(unchanged());
    TicketChangeStaredAPI star;
    QVERIFY(sendAndWait(&star, 42, true));
    QVERIFY(!star.isStarred());
    QCOMPARE(star.ticket()->id(), -1);
    QVERIFY(unchanged());
    QCOMPARE(globals()->tickets()->count(), 1);
}

void TestTicketChanges::failureKeepsValuesSent()
{
    QVERIFY(
        m_service.script("PUT", "/issues/priority",
                         Reply::withJson(500, QJsonObject{{"name", "Oops"}, {"message", "m"}})));
    QVERIFY(m_service.script("PUT", "/issues/starred",
                             Reply::withJson(403, QJsonObject{{"name", "No"}})));
    TicketChangePriorityAPI priority;
    QVERIFY(!sendAndWait(&priority, 5, 27));
    QCOMPARE(priority.priority(), 27);
    QCOMPARE(priority.errorName(), QString("Oops"));
    QVERIFY(priority.isConnectionError());
    TicketChangeStaredAPI star;
    QVERIFY(!sendAndWait(&star, 5, true));
    QVERIFY(star.isStarred());
    QCOMPARE(star.statusCode(), 403);
}

void TestTicketChanges::categoryReplies()
{
    const QJsonArray categories{QJsonObject{{"id", 3}, {"name", "ui"}, {"cnt_use", 4}},
                                QJsonObject{{"name", "bare"}}};
    QVERIFY(m_service.script("GET", "/categories",
                             Reply::withJson(200, QJsonObject{{"categories", categories}})));
    TicketCategoryAPI list;
    QVERIFY(sendAndWait(&list, 7, 1));
    QCOMPARE(list.names(), QStringList({"ui", "bare"}));
    QCOMPARE(list.ids(), QList<int>({3, 0}));
    QCOMPARE(list.useCounts(), QList<int>({4, 0}));
    // A new call empties the lists; a body that is not JSON leaves them empty.
    QVERIFY(m_service.script("GET", "/categories", Reply::withBody(200, "oops")));
    QVERIFY(sendAndWait(&list, 7, 0));
    QVERIFY(list.names().isEmpty());
    QVERIFY(list.ids().isEmpty());

    QVERIFY(m_service.script(
        "POST", "/categories",
        Reply::withJson(200, QJsonObject{{"category", QJsonObject{{"id", 71}, {"name", "UI"}}}})));
    TicketCategoryPostAPI create;
    QVERIFY(sendAndWait(&create, 7, QString("ui")));
    QCOMPARE(create.name(), QString("UI"));
    QCOMPARE(create.categoryId(), 71);
    QVERIFY(m_service.script("POST", "/categories", Reply::withBody(200, "{")));
    QVERIFY(sendAndWait(&create, 7, QString("ux")));
    QCOMPARE(create.name(), QString("ux"));
    QCOMPARE(create.categoryId(), -1);
}

TAVO_TEST_GUILESS_MAIN(TestTicketChanges)
#include "tst_ticketchanges.moc"

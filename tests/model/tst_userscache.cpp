#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/usersbyprojectapi.h"
#include "app/globals.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/options.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

// The users cache against the stand-in service: loading and pending ids, the
// company reload and the active users of one project.
class TestUsersCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void globalsHoldsOne();
    void unknownIdIsAskedAmongOtherCompanies();
    void reloadHoldsAsksBackAndMakesIdsKnown();
    void failedReloadEndsLoading();
    void onlyTheLastReloadEndsLoading();
    void reloadsWhileTheListIsOnItsWay_data();
    void reloadsWhileTheListIsOnItsWay();
    void joinedReloadEndsWithTheListItJoined_data();
    void joinedReloadEndsWithTheListItJoined();
    void projectUsers_data();
    void projectUsers();
    void projectRequestsSentOnlyForNewIds();
    void failedProjectIsAskedAgain();
    void replyOfAnEarlierProjectIsIgnored();

private:
    static QJsonObject member(int id, const QString &name, int company = 1, bool active = true)
    {
        return QJsonObject{
            {"id", id}, {"name", name}, {"id_company", company}, {"is_active", active}};
    }
    static Reply usersReply(const QJsonArray &users, int delayMs = 0, int times = -1)
    {
        Reply r = Reply::withJson(200, QJsonObject{{"users", users}});
        r.delayMs = delayMs;
        r.times = times;
        return r;
    }
    QList<StandInService::Received> foreignAsks(int id)
    {
        QList<StandInService::Received> out;
        for (const auto &r : m_service.received("GET", "/users/foreign"))
            if (r.query.queryItemValue("ids") == QString::number(id))
                out << r;
        return out;
    }
    int count(const QString &apiPath) { return m_service.received("GET", apiPath).size(); }

    TestHome m_home;
    StandInService m_service;
};

void TestUsersCache::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestUsersCache::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestUsersCache::cleanupTestCase()
{
    m_service.stop();
}

void TestUsersCache::globalsHoldsOne()
{
    UsersCache *cache = Globals::instance()->usersCache();
    QVERIFY(cache);
    QCOMPARE(Globals::instance()->usersCache(), cache);
    QCOMPARE(cache->parent(), Globals::instance());
}

void TestUsersCache::unknownIdIsAskedAmongOtherCompanies()
{
    UsersCache cache;
    QVERIFY(!cache.user(-1));
    cache.addUser(-1);
    QVERIFY(!cache.contains(-1));

    QSignalSpy changed(&cache, &UsersCache::cacheChanged);
    QVERIFY(!cache.user(7));
    QVERIFY(cache.contains(7));
    QVERIFY(changed.wait());
    QCOMPARE(changed.first().first().toInt(), 7);
    User *seven = cache.user(7);
    QVERIFY(seven);
    QCOMPARE(seven->id(), 7);
    QCOMPARE(seven->name(), QString("User 7"));
    QCOMPARE(seven->parent(), &cache);
    QCOMPARE(foreignAsks(7).size(), 1);
    QCOMPARE(count("/users/7"), 0);           // not a known id
    QCOMPARE(m_service.received().size(), 1); // -1 sent nothing
}

void TestUsersCache::reloadHoldsAsksBackAndMakesIdsKnown()
{
    UsersCache cache;
    QSignalSpy changed(&cache, &UsersCache::cacheChanged);
    cache.addUser(5); // the stand-in's foreign user 5 is of company 1
    QVERIFY(changed.wait());
    QCOMPARE(cache.user(5)->idCompany(), 1);

    QVERIFY(m_service.script("GET", "/users/by-project",
                             usersReply({member(7, "Seven", 2), member(8, "Eight", 2)}, 300)));
    auto *request = cache.findChild<UsersByProjectAPI *>();
    QVERIFY(!request);
    cache.reloadUsers(2);
    QVERIFY(cache.isLoading());
    // The user of the other company keeps its name but loses its company-bound data.
    User *five = cache.user(5);
    QCOMPARE(five->name(), QString("User 5"));
    QCOMPARE(five->idCompany(), -1);
    QVERIFY(five->email().isEmpty());
    QVERIFY(cache.knownUserIds().contains(5));

    QVERIFY(!cache.user(7));
    QVERIFY(!cache.user(9));
    QCOMPARE(cache.pendingIds(), QList<int>({7, 9}));
    QVERIFY(!cache.contains(9));

    request = cache.findChild<UsersByProjectAPI *>();
    QVERIFY(request);
    QSignalSpy finished(request, &BaseAPI::finished);
    QVERIFY(finished.wait());
    QVERIFY(!cache.isLoading());
    QVERIFY(cache.pendingIds().isEmpty());
    QCOMPARE(cache.user(7)->name(), QString("Seven"));
    QCOMPARE(cache.user(8)->idCompany(), 2);
    QVERIFY(cache.knownUserIds().contains(7));
    QVERIFY(cache.knownUserIds().contains(8));
    QVERIFY(cache.contains(9));
    const auto companyAsk = m_service.received("GET", "/users/by-project");
    QCOMPARE(companyAsk.size(), 1);
    QVERIFY(!companyAsk.first().query.hasQueryItem("id"));

    // 9 was not in the list: asked among other companies; 7 came with the list.
    QTRY_COMPARE(cache.user(9)->name(), QString("User 9"));
    QCOMPARE(foreignAsks(9).size(), 1);
    QCOMPARE(foreignAsks(7).size(), 0);
    QCOMPARE(count("/users/7"), 0);

    // A known id is loaded with the single-user request.
    changed.clear();
    cache.addUser(8);
    QTRY_COMPARE(cache.user(8)->name(), QString("User 8"));
    QCOMPARE(count("/users/8"), 1);
    QCOMPARE(foreignAsks(8).size(), 0);
    QVERIFY(changed.contains(QVariantList{8}));
}

void TestUsersCache::failedReloadEndsLoading()
{
    Reply failure = Reply::withJson(500, QJsonObject{{"name", "Server Error"}});
    failure.delayMs = 200;
    QVERIFY(m_service.script("GET", "/users/by-project", failure));
    UsersCache cache;
    cache.reloadUsers(1);
    QVERIFY(!cache.user(9));
    QCOMPARE(cache.pendingIds(), QList<int>({9}));
    auto *request = cache.findChild<UsersByProjectAPI *>();
    QSignalSpy error(request, &BaseAPI::error);
    QVERIFY(error.wait());
    QVERIFY(!cache.isLoading());
    QVERIFY(cache.pendingIds().isEmpty());
    QTRY_COMPARE(foreignAsks(9).size(), 1);
    QTRY_VERIFY(cache.user(9) && cache.user(9)->name() == QString("User 9"));
    QCOMPARE(count("/users/foreign"), 1);
}

void TestUsersCache::onlyTheLastReloadEndsLoading()
{
    QVERIFY(m_service.script("GET", "/users/by-project", usersReply({member(1, "One")}, 200, 1)));
    QVERIFY(m_service.script("GET", "/users/by-project", usersReply({member(2, "Two")}, 200, 1)));
    Options *options = Globals::instance()->options();
    const auto restore = qScopeGuard([options] { options->setCompanyUid(QString()); });
    UsersCache cache;
    options->setCompanyUid("company-a");
    cache.reloadUsers(1);
    options->setCompanyUid("company-b");
    cache.reloadUsers(2);
    auto *request = cache.findChild<UsersByProjectAPI *>();
    QList<bool> loadingAfterReply;
    connect(request, &BaseAPI::finished, this, [&] {
        loadingAfterReply << cache.isLoading();
        if (loadingAfterReply.size() == 1)
            cache.addUser(9); // asked for between the two replies
    });
    QTRY_COMPARE(loadingAfterReply.size(), 2);
    QCOMPARE(loadingAfterReply, QList<bool>({true, false}));
    // The first list was asked for the company left before it came: it brings nobody.
    QVERIFY(!cache.contains(1));
    QCOMPARE(cache.user(2)->name(), QString("Two"));
    QTRY_COMPARE(foreignAsks(9).size(), 1);
    QCOMPARE(count("/users/by-project"), 2);
}

void TestUsersCache::reloadsWhileTheListIsOnItsWay_data()
{
    QTest::addColumn<QStringList>("companies"); // the company of each reload, in order
    QTest::addColumn<QStringList>("sent");      // the companies the lists were asked of

    QTest::newRow("same company thrice") << QStringList{"a", "a", "a"} << QStringList{"a"};
    QTest::newRow("another company") << QStringList{"a", "b"} << QStringList{"a", "b"};
    QTest::newRow("one waiting call") << QStringList{"a", "b", "b", "c"} << QStringList{"a", "c"};
}

// A reload while the list is on its way for the company chosen (in flight, or waiting
// to be sent) asks nothing more; the list of another company is still asked for.
void TestUsersCache::reloadsWhileTheListIsOnItsWay()
{
    QFETCH(QStringList, companies);
    QFETCH(QStringList, sent);
    QVERIFY(m_service.script("GET", "/users/by-project", usersReply({member(1, "One")}, 300)));
    Options *options = Globals::instance()->options();
    const auto restore = qScopeGuard([options] { options->setCompanyUid(QString()); });
    UsersCache cache;
    for (const QString &company : companies) {
        options->setCompanyUid(company);
        cache.reloadUsers(1);
    }
    QVERIFY(cache.isLoading());
    QTRY_VERIFY(!cache.isLoading());
    QTest::qWait(400);
    QStringList asked;
    for (const auto &r : m_service.received("GET", "/users/by-project"))
        asked << QString::fromUtf8(r.header("client-company"));
    QCOMPARE(asked, sent);
    QVERIFY(!cache.isLoading());
    QCOMPARE(cache.user(1)->name(), QString("One"));
}

void TestUsersCache::joinedReloadEndsWithTheListItJoined_data()
{
    // Company a's list (user 1) is on its way, asked for twice; then `steps`, each a
    // reload: "to b" (company b, user 2), "to a", "new session" (a again, signed in anew).
    QTest::addColumn<QString>("listOfA"); // "200", "500", "401" or "silent"
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("sent");         // "company token" of each list asked
    QTest::addColumn<QList<bool>>("loadingAfter"); // after each list's end, in order
    QTest::addColumn<QList<int>>("loaded");        // users the lists brought
    QTest::addColumn<QList<int>>("absent");        // users nothing may bring

    const QStringList none;
    const QList<bool> once{false};
    QTest::newRow("answered") << "200" << none << QStringList{"a t1"} << once << QList<int>{1}
                              << QList<int>{2};
    QTest::newRow("refused") << "500" << none << QStringList{"a t1"} << once << QList<int>{}
                             << QList<int>{1};
    QTest::newRow("session ended")
        << "401" << none << QStringList{"a t1"} << once << QList<int>{} << QList<int>{1};
    QTest::newRow("timed out") << "silent" << none << QStringList{"a t1"} << once << QList<int>{}
                               << QList<int>{1};
    QTest::newRow("company switched") << "200" << QStringList{"to b"} << QStringList{"a t1", "b t1"}
                                      << QList<bool>{true, false} << QList<int>{2} << QList<int>{1};
    QTest::newRow("refused after a company switch")
        << "500" << QStringList{"to b"} << QStringList{"a t1", "b t1"} << QList<bool>{true, false}
        << QList<int>{2} << QList<int>{1};
    QTest::newRow("timed out after a company switch")
        << "silent" << QStringList{"to b"} << QStringList{"a t1", "b t1"}
        << QList<bool>{true, false} << QList<int>{2} << QList<int>{1};
    QTest::newRow("company switched and back")
        << "200" << QStringList{"to b", "to a"} << QStringList{"a t1", "a t1"}
        << QList<bool>{true, false} << QList<int>{1} << QList<int>{2};
    QTest::newRow("signed in anew")
        << "200" << QStringList{"new session"} << QStringList{"a t1", "a t2"}
        << QList<bool>{true, false} << QList<int>{1} << QList<int>{2};
}

// A reload that joined the list on its way ends with it: the list is applied when it is
// of the company still chosen, a failure ends the loading as well, an id asked meanwhile
// is asked once after; a list of a company left since brings nobody.
void TestUsersCache::joinedReloadEndsWithTheListItJoined()
{
    QFETCH(QString, listOfA);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sent);
    QFETCH(QList<bool>, loadingAfter);
    QFETCH(QList<int>, loaded);
    QFETCH(QList<int>, absent);

    Reply a = usersReply({member(1, "One", 1)}, 300);
    if (listOfA != "200") {
        a = Reply::withJson(listOfA == "silent" ? 200 : listOfA.toInt(), QJsonObject());
        a.silent = listOfA == "silent";
        a.delayMs = 300;
    }
    a.company = "a";
    Reply b = usersReply({member(2, "Two", 2)}, 100);
    b.company = "b";
    // Counted, as a standing script of the path would replace the other company's.
    a.times = b.times = 10;
    QVERIFY(m_service.script("GET", "/users/by-project", a));
    QVERIFY(m_service.script("GET", "/users/by-project", b));
    Options *options = Globals::instance()->options();
    const auto restore = qScopeGuard([options] {
        options->setCompanyUid(QString());
        options->token().set(QString());
        BaseAPI::setDefaultTimeoutInterval(BaseAPI::defaultTimeoutMs);
    });
    BaseAPI::setDefaultTimeoutInterval(listOfA == "silent" ? 400 : 5000);
    options->setCompanyUid("a");
    options->token().set("t1");

    UsersCache cache;
    cache.reloadUsers(1);
    cache.reloadUsers(1);
    auto *request = cache.findChild<UsersByProjectAPI *>();
    QVERIFY(request);
    QList<bool> seen;
    for (auto end : {&BaseAPI::finished, &BaseAPI::authenticationError})
        connect(request, end, this, [&] { seen << cache.isLoading(); });
    connect(request, &BaseAPI::error, this, [&] { seen << cache.isLoading(); });
    QTRY_COMPARE(count("/users/by-project"), 1);
    // Only company a's silent list is meant to time out: a list asked after it has the
    // ordinary time, which a loaded machine may need.
    request->setTimeoutInterval(BaseAPI::defaultTimeoutMs);
    for (const QString &step : steps) {
        if (step == "to b") {
            options->setCompanyUid("b");
            cache.reloadUsers(2);
        } else if (step == "to a") {
            options->setCompanyUid("a");
            cache.reloadUsers(1);
        } else if (step == "new session") {
            options->token().set("t2");
            cache.reloadUsers(1);
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    QVERIFY(cache.isLoading());
    QVERIFY(!cache.user(9)); // waits for the loading
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), loadingAfter.size(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(foreignAsks(9).size(), 1, 5000);
    QTest::qWait(500); // nothing late, nothing twice
    QCOMPARE(seen, loadingAfter);
    QVERIFY(!cache.isLoading());
    QCOMPARE(foreignAsks(9).size(), 1);
    for (int id : loaded)
        QVERIFY2(cache.contains(id) && cache.user(id)->idCompany() == id,
                 qPrintable(QString("user %1 not loaded").arg(id)));
    for (int id : absent)
        QVERIFY2(!cache.contains(id), qPrintable(QString("user %1 was brought").arg(id)));
    QStringList asked;
    for (const auto &r : m_service.received("GET", "/users/by-project"))
        asked << QString::fromUtf8(r.header("client-company") + ' ' +
                                   r.header("authorization").mid(7));
    QCOMPARE(asked, sent);
}

void TestUsersCache::projectUsers_data()
{
    QTest::addColumn<QJsonArray>("users");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("longest");

    QTest::newRow("inactive not counted")
        << QJsonArray{member(1, "Al"), member(2, "Bartholomew", 1, false), member(3, "Christine")}
        << QList<int>{1, 3} << QString("Christine");
    QTest::newRow("later of equal length wins")
        << QJsonArray{member(1, "Annabelle"), member(2, "Christine")} << QList<int>{1, 2}
        << QString("Christine");
    QTest::newRow("short names") << QJsonArray{member(4, "Jo")} << QList<int>{4}
                                 << QString("Watchers");
    QTest::newRow("without id or activity")
        << QJsonArray{QJsonObject{{"name", "Nobody at all"}, {"is_active", true}},
                      QJsonObject{{"id", 6}, {"name", "Unflagged user"}},
                      QJsonObject{{"id", 7}, {"name", "Number flag user"}, {"is_active", 1}}}
        << QList<int>{} << QString("Watchers");
}

void TestUsersCache::projectUsers()
{
    QFETCH(QJsonArray, users);
    QVERIFY(m_service.script("GET", "/users/by-project", usersReply(users)));
    UsersCache cache;
    QSignalSpy changed(&cache, &UsersCache::userByProjectChanged);
    QVERIFY(!cache.requestProjectUsers(5));
    QVERIFY(changed.wait());
    QTEST(cache.projectUserIds(), "ids");
    QTEST(cache.longestProjectUserName(), "longest");
    QVERIFY(!cache.contains(1)); // the project list makes no users
}

void TestUsersCache::projectRequestsSentOnlyForNewIds()
{
    QVERIFY(m_service.script("GET", "/users/by-project",
                             usersReply({member(1, "One"), member(2, "Two")})));
    UsersCache cache;
    QSignalSpy changed(&cache, &UsersCache::userByProjectChanged);
    QVERIFY(cache.requestProjectUsers(-1));
    QVERIFY(!cache.requestProjectUsers(5));
    QVERIFY(cache.requestProjectUsers(5));
    QVERIFY(changed.wait());
    QVERIFY(cache.requestProjectUsers(5));
    const auto asks = m_service.received("GET", "/users/by-project");
    QCOMPARE(asks.size(), 1);
    QCOMPARE(asks.first().query.queryItemValue("id"), QString("5"));
    QCOMPARE(cache.projectUserIds(), QList<int>({1, 2}));
}

void TestUsersCache::failedProjectIsAskedAgain()
{
    QVERIFY(m_service.script("GET", "/users/by-project", usersReply({member(1, "One")}, 0, 1)));
    UsersCache cache;
    QSignalSpy changed(&cache, &UsersCache::userByProjectChanged);
    QVERIFY(!cache.requestProjectUsers(4));
    QVERIFY(changed.wait());

    Reply failure = Reply::withJson(500, QJsonObject{{"name", "Server Error"}});
    failure.times = 1;
    QVERIFY(m_service.script("GET", "/users/by-project", failure));
    QVERIFY(!cache.requestProjectUsers(5));
    auto *request = cache.findChild<UsersByProjectAPI *>();
    QSignalSpy error(request, &BaseAPI::error);
    QVERIFY(error.wait());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(cache.projectUserIds(), QList<int>({1})); // the previous list stays

    QVERIFY(m_service.script("GET", "/users/by-project", usersReply({member(3, "Three")}, 0, 1)));
    QVERIFY(!cache.requestProjectUsers(5));
    QVERIFY(changed.wait());
    QCOMPARE(cache.projectUserIds(), QList<int>({3}));
    QCOMPARE(count("/users/by-project"), 3);
}

void TestUsersCache::replyOfAnEarlierProjectIsIgnored()
{
    QVERIFY(m_service.script("GET", "/users/by-project", usersReply({member(1, "One")}, 200, 1)));
    QVERIFY(m_service.script("GET", "/users/by-project", usersReply({member(2, "Two")}, 0, 1)));
    UsersCache cache;
    QSignalSpy changed(&cache, &UsersCache::userByProjectChanged);
    QVERIFY(!cache.requestProjectUsers(5));
    QVERIFY(!cache.requestProjectUsers(6)); // queued behind 5
    QTRY_COMPARE(count("/users/by-project"), 2);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(cache.projectUserIds(), QList<int>({2}));
    const auto asks = m_service.received("GET", "/users/by-project");
    QCOMPARE(asks.at(0).query.queryItemValue("id"), QString("5"));
    QCOMPARE(asks.at(1).query.queryItemValue("id"), QString("6"));
    QVERIFY(cache.requestProjectUsers(6));
}

TAVO_TEST_MAIN(TestUsersCache)
#include "tst_userscache.moc"

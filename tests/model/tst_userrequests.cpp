#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/userapi.h"
#include "api/userforeignapi.h"
#include "model/user.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

// A user asking the stand-in service for itself, with the fallback to the
// request for users of other companies.
class TestUserRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void notFoundFallsBackToForeignOnce();
    void otherFailureAsksNothingMore();
    void quickUpdatesGoInSequenceThroughOneRequest();
    void foreignReplyForAnotherIdIsIgnored_data();
    void foreignReplyForAnotherIdIsIgnored();
    void replyWithoutPictureIsAnnounced();

private:
    // The request object of exactly this class among the user's children.
    template <typename T> static T *request(User &u)
    {
        T *found = nullptr;
        for (T *r : u.findChildren<T *>()) {
            if (r->metaObject() == &T::staticMetaObject) {
                if (found)
                    return nullptr; // more than one
                found = r;
            }
        }
        return found;
    }
    int count(const QString &apiPath) { return m_service.received("GET", apiPath).size(); }

    TestHome m_home;
    StandInService m_service;
};

void TestUserRequests::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestUserRequests::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestUserRequests::cleanupTestCase()
{
    m_service.stop();
}

void TestUserRequests::notFoundFallsBackToForeignOnce()
{
    Reply notFound = Reply::withJson(404, QJsonObject{{"name", "Not Found"}, {"status", 404}});
    notFound.times = 1;
    QVERIFY(m_service.script("GET", "/users/7", notFound));
    User u;
    u.setId(7);
    QSignalSpy updated(&u, &User::updated);
    u.requestUpdate();
    QTRY_COMPARE(u.name(), QString("User 7")); // the stand-in's foreign user 7
    QCOMPARE(u.id(), 7);
    QCOMPARE(u.email(), QString("user7@example.test"));
    QVERIFY(updated.count() >= 1);
    const auto foreign = m_service.received("GET", "/users/foreign");
    QCOMPARE(foreign.size(), 1);
    QCOMPARE(foreign.first().query.queryItemValue("ids"), QString("7"));

    // One more round trip: nothing else was asked for on the way.
    UserAPI *api = request<UserAPI>(u);
    QVERIFY(api);
    QSignalSpy finished(api, &BaseAPI::finished);
    u.requestUpdate();
    QVERIFY(finished.wait());
    QCOMPARE(count("/users/7"), 2);
    QCOMPARE(count("/users/foreign"), 1);
    QVERIFY(request<UserForeignAPI>(u));
}

void TestUserRequests::otherFailureAsksNothingMore()
{
    Reply failure = Reply::withJson(500, QJsonObject{{"name", "Server Error"}});
    failure.times = 1;
    QVERIFY(m_service.script("GET", "/users/7", failure));
    User u;
    u.fromJson(QJsonObject{{"id", 7}, {"name", "Kept"}, {"id_company", 3}});
    u.requestUpdate();
    UserAPI *api = request<UserAPI>(u);
    QVERIFY(api);
    QSignalSpy error(api, &BaseAPI::error);
    QVERIFY(error.wait());
    QCOMPARE(api->statusCode(), 500);
    QCOMPARE(u.name(), QString("Kept"));
    QCOMPARE(u.idCompany(), 3);

    QSignalSpy finished(api, &BaseAPI::finished);
    u.requestUpdate();
    QVERIFY(finished.wait());
    QCOMPARE(u.name(), QString("User 7"));
    QCOMPARE(count("/users/7"), 2);
    QCOMPARE(count("/users/foreign"), 0);
    QVERIFY(!request<UserForeignAPI>(u));
}

void TestUserRequests::quickUpdatesGoInSequenceThroughOneRequest()
{
    Reply first =
        Reply::withJson(200, QJsonObject{{"user", QJsonObject{{"id", 7}, {"name", "First"}}}});
    first.times = 1;
    first.delayMs = 300;
    Reply second =
        Reply::withJson(200, QJsonObject{{"user", QJsonObject{{"id", 7}, {"name", "Second"}}}});
    second.times = 1;
    QVERIFY(m_service.script("GET", "/users/7", first));
    QVERIFY(m_service.script("GET", "/users/7", second));

    User u;
    u.setId(7);
    QStringList seen;
    connect(&u, &User::updated, this, [&] { seen << u.name(); });
    u.requestUpdate();
    u.requestUpdate();
    UserAPI *api = request<UserAPI>(u);
    QVERIFY(api);
    QVERIFY(api->isBusy());
    QCOMPARE(api->queuedCalls(), 1);
    // The first reaches the stand-in in its own time; the second waits for its reply.
    QTRY_COMPARE(count("/users/7"), 1);

    QTRY_COMPARE(u.name(), QString("Second"));
    QCOMPARE(seen, QStringList({"First", "Second"}));
    QCOMPARE(count("/users/7"), 2);
    QVERIFY(request<UserAPI>(u)); // still the one object
}

void TestUserRequests::foreignReplyForAnotherIdIsIgnored_data()
{
    QTest::addColumn<QJsonArray>("users");
    QTest::newRow("another id") << QJsonArray{QJsonObject{{"id", 8}, {"name", "Other"}}};
    QTest::newRow("none") << QJsonArray();
    QTest::newRow("no id") << QJsonArray{QJsonObject{{"name", "Nobody"}}};
}

void TestUserRequests::foreignReplyForAnotherIdIsIgnored()
{
    QFETCH(QJsonArray, users);
    QVERIFY(m_service.script("GET", "/users/foreign",
                             Reply::withJson(200, QJsonObject{{"users", users}})));
    User u;
    u.fromJson(QJsonObject{{"id", 7}, {"name", "Kept"}, {"email", "k@example.test"}});
    QSignalSpy updated(&u, &User::updated);
    u.requestForeignUser();
    UserForeignAPI *api = request<UserForeignAPI>(u);
    QVERIFY(api);
    QSignalSpy finished(api, &BaseAPI::finished);
    QVERIFY(finished.wait());
    QCOMPARE(u.id(), 7);
    QCOMPARE(u.name(), QString("Kept"));
    QCOMPARE(u.email(), QString("k@example.test"));
    QCOMPARE(updated.count(), 0);
}

// Whoever shows a user learns of the reply, also when there is no picture to wait for.
void TestUserRequests::replyWithoutPictureIsAnnounced()
{
    User u;
    u.setId(5);
    QSignalSpy updated(&u, &User::updated);
    u.requestForeignUser();
    QVERIFY(updated.wait());
    QCOMPARE(updated.count(), 1);
    QCOMPARE(u.name(), QString("User 5"));
    QVERIFY(u.isLoaded());
}

TAVO_TEST_MAIN(TestUserRequests)
#include "tst_userrequests.moc"

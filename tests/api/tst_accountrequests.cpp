#include "apitestutil.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/apiconstants.h"
#include "api/appinitapi.h"
#include "api/enqueueapirequest.h"
#include "api/forgotpasswordapi.h"
#include "api/getsettingsapi.h"
#include "api/loginapi.h"
#include "api/logsendapi.h"
#include "api/userapi.h"
#include "api/userforeignapi.h"
#include "api/usersbyprojectapi.h"
#include "api/usersprofileapi.h"
#include "app/globals.h"
#include "settings/options.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

// Sign-in, app-init, user and log requests against the stand-in service.
class TestAccountRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loginSendsTypedTextAndStoresToken_data();
    void loginSendsTypedTextAndStoresToken();
    void loginReadsUserOnlyInsideAppInit();
    void loginReplyThatIsNotJsonChangesNothing();
    void forgotPassword();
    void appInitFillsUserAndHiddenProjects();
    void appInitUndoesChangesMadeDuringParse();
    void newCompanyIds_data();
    void newCompanyIds();
    void rememberNewCompanies();
    void usersProfile();
    void userById();
    void foreignUser();
    void usersByProject();
    void logUpload();
    void archiveName_data();
    void archiveName();
    void settingsFetchOnlyLogs();

private:
    Options *options() { return Globals::instance()->options(); }

    TestHome m_home;
    StandInService m_service;
    QScopedPointer<LogCapture> m_log;
};

void TestAccountRequests::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    m_log.reset(new LogCapture);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestAccountRequests::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    m_log->clear();
}

void TestAccountRequests::cleanupTestCase()
{
    m_service.stop();
    m_log.reset();
}

void TestAccountRequests::loginSendsTypedTextAndStoresToken_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "ann@example.com"
                           << "Pa55-word";
    QTest::newRow("quote backslash newline") << "a\"b\\c@example.com"
                                             << "p\"w\\d\nline2\ttab";
    QTest::newRow("non-ascii") << "jürgen@example.com"
                               << "pässwörd✓";
}

void TestAccountRequests::loginSendsTypedTextAndStoresToken()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    const QString token = "tok-" + QString::number(qHash(email)) + "-secret";
    QJsonObject appInit{{"user", QJsonObject{{"id", 5}, {"name", "Ann"}, {"email", email}}}};
    QVERIFY(m_service.script(
        "POST", "/auth/login",
        Reply::withJson(200, QJsonObject{{"token", token}, {"app_init", appInit}})));
    LoginAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    QVERIFY(enqueueApiRequest(&api, email, password));
    QVERIFY(finished.wait());

    const auto got = m_service.received("POST", "/auth/login");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(got.first().json().value("email").toString(), email);
    QCOMPARE(got.first().json().value("password").toString(), password);
    QVERIFY(got.first().body.contains("\n    \"")); // indented form
    QCOMPARE(options()->token().value(), token);
    QCOMPARE(options()->user()->id(), 5);
    QCOMPARE(options()->user()->name(), QString("Ann"));
    QCOMPARE(api.appInit(), appInit);
    QVERIFY(!m_log->contains(password));
    QVERIFY(!m_log->contains(token));
}

void TestAccountRequests::loginReadsUserOnlyInsideAppInit()
{
    QVERIFY(m_service.script(
        "POST", "/auth/login",
        Reply::withJson(
            200, QJsonObject{{"token", "t2"}, {"user", QJsonObject{{"id", 9}, {"name", "Top"}}}})));
    LoginAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api, QString("a@b.c"), QString("pw"));
    QVERIFY(finished.wait());
    QCOMPARE(options()->user()->id(), -1);
    QVERIFY(options()->user()->name().isEmpty());
    QVERIFY(api.appInit().isEmpty());

    // No token in the reply stores an empty one.
    QVERIFY(m_service.script("POST", "/auth/login",
                             Reply::withJson(200, QJsonObject{{"app_init", 3}})));
    enqueueApiRequest(&api, QString("a@b.c"), QString("pw"));
    QVERIFY(finished.wait());
    QVERIFY(options()->token().isEmpty());
}

void TestAccountRequests::loginReplyThatIsNotJsonChangesNothing()
{
    options()->token().set("kept-token");
    QVERIFY(
        m_service.script("POST", "/auth/login", Reply::withBody(200, "<html>maintenance</html>")));
    LoginAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api, QString("a@b.c"), QString("pw"));
    QVERIFY(finished.wait());
    QCOMPARE(options()->token().value(), QString("kept-token"));
}

void TestAccountRequests::forgotPassword()
{
    ForgotPasswordAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api, QString("ann@example.com"));
    QVERIFY(finished.wait());
    const auto got = m_service.received("POST", "/forgot-password");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().json(), QJsonObject({{"email", "ann@example.com"}}));
}

void TestAccountRequests::appInitFillsUserAndHiddenProjects()
{
    Globals::instance()->hiddenProjects() = {99};
    QJsonObject init{{"user", QJsonObject{{"id", 7}, {"id_company", 3}, {"name", "Bo"}}},
                     {"hidden_projects", QJsonArray{4, 8, 15}}};
    QVERIFY(m_service.script("GET", "/auth/init", Reply::withJson(200, init)));
    AppInitAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QVERIFY(finished.wait());
    QCOMPARE(options()->user()->id(), 7);
    QCOMPARE(options()->user()->idCompany(), 3);
    QCOMPARE(Globals::instance()->hiddenProjects(), QVector<int>({4, 8, 15}));
    QVERIFY(!api.hasNewCompany());

    // Without "hidden_projects" the list is emptied; a body that is not JSON changes nothing.
    api.parseAppInit(QJsonObject{{"user", QJsonObject{{"id", 7}}}});
    QVERIFY(Globals::instance()->hiddenProjects().isEmpty());
    Globals::instance()->hiddenProjects() = {1};
    api.parseReply("{\"hidden_projects\": [2,");
    QCOMPARE(Globals::instance()->hiddenProjects(), QVector<int>({1}));
}

void TestAccountRequests::appInitUndoesChangesMadeDuringParse()
{
    AppInitAPI api;
    QString seen;
    connect(&api, &AppInitAPI::beforeReturningFinished, this, [&] {
        seen = options()->user()->name();
        options()->user()->fromJson(QJsonObject{{"id", 1000}, {"name", "changed by a handler"}});
    });
    api.parseAppInit(QJsonObject{{"user", QJsonObject{{"id", 12}, {"name", "Fresh"}}}});
    QCOMPARE(seen, QString("Fresh"));
    QCOMPARE(options()->user()->id(), 12);
    QCOMPARE(options()->user()->name(), QString("Fresh"));
}

void TestAccountRequests::newCompanyIds_data()
{
    QTest::addColumn<QList<int>>("known");
    QTest::addColumn<QList<int>>("reply");
    QTest::addColumn<QList<int>>("added");
    QTest::newRow("fresh install") << QList<int>{} << QList<int>{1, 2} << QList<int>{};
    QTest::newRow("one new") << QList<int>{1, 2} << QList<int>{1, 2, 3} << QList<int>{3};
    QTest::newRow("one fewer") << QList<int>{1, 2, 3} << QList<int>{1, 2} << QList<int>{};
    QTest::newRow("same") << QList<int>{1, 2} << QList<int>{2, 1} << QList<int>{};
    QTest::newRow("all row and new") << QList<int>{-1, 1} << QList<int>{1, 5, -1} << QList<int>{5};
    QTest::newRow("swapped") << QList<int>{1, 2} << QList<int>{1, 7} << QList<int>{7};
    QTest::newRow("duplicate ids") << QList<int>{1} << QList<int>{1, 1} << QList<int>{1};
}

void TestAccountRequests::newCompanyIds()
{
    QFETCH(QList<int>, known);
    QFETCH(QList<int>, reply);
    QFETCH(QList<int>, added);
    QCOMPARE(AppInitAPI::newCompanyIds(known, reply), added);
}

void TestAccountRequests::rememberNewCompanies()
{
    const QString email = "ann@example.com";
    {
        QSettings s;
        s.beginGroup(email);
        s.setValue("CompanyProjects",
                   QVariantMap{{"1", QVariantList{5, 6}}, {"3", QVariantList{9}}});
    }
    AppInitAPI::rememberNewCompanies(email, {3, 4});
    QSettings s;
    s.beginGroup(email);
    const QVariantMap map = s.value("CompanyProjects").toMap();
    QCOMPARE(map.value("1").toList(), QVariantList({5, 6}));
    QCOMPARE(map.value("3").toList(), QVariantList({9}));
    QVERIFY(map.contains("4"));
    QVERIFY(map.value("4").toList().isEmpty());
}

void TestAccountRequests::usersProfile()
{
    QVERIFY(m_service.script(
        "GET", "/users/profile",
        Reply::withJson(200, QJsonObject{{"user", QJsonObject{{"id", 3}, {"name", "Me"}}}},
                        {{"Company-Current-Date", "2030-01-01T00:00:00Z"}})));
    UsersProfileAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QVERIFY(finished.wait());
    QCOMPARE(api.user()->name(), QString("Me"));
    QVERIFY(options()->serverTimeDifference() > 0);
}

void TestAccountRequests::userById()
{
    UserAPI api(42);
    QSignalSpy finished(&api, &BaseAPI::finished);
    QSignalSpy failed(&api, &BaseAPI::error);
    enqueueApiRequest(&api);
    QVERIFY(finished.wait());
    const auto got = m_service.received("GET", "/users/42");
    QCOMPARE(got.size(), 1);
    QVERIFY(got.first().query.isEmpty());
    QCOMPARE(api.user()->id(), 42);

    // A failure keeps the user fetched before.
    QVERIFY(m_service.script("GET", "/users/42",
                             Reply::withJson(404, QJsonObject{{"name", "Not Found"}})));
    enqueueApiRequest(&api);
    QVERIFY(failed.wait());
    QCOMPARE(api.statusCode(), 404);
    QCOMPARE(api.user()->id(), 42);
}

void TestAccountRequests::foreignUser()
{
    QVERIFY(m_service.script(
        "GET", "/users/foreign",
        Reply::withJson(200, QJsonObject{{"users", QJsonArray{QJsonObject{{"id", 31}},
                                                              QJsonObject{{"id", 32}}}}})));
    UserForeignAPI api(31);
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QVERIFY(finished.wait());
    const auto got = m_service.received("GET", "/users/foreign");
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().query.query(), QString("per-page=1000&page=1&ids=31"));
    QCOMPARE(api.user()->id(), 31);

    QVERIFY(m_service.script("GET", "/users/foreign",
                             Reply::withJson(200, QJsonObject{{"users", QJsonArray()}})));
    enqueueApiRequest(&api);
    QVERIFY(finished.wait());
    QCOMPARE(api.user()->id(), -1);
}

void TestAccountRequests::usersByProject()
{
    UsersByProjectAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QVERIFY(finished.wait());
    QCOMPARE(api.projectId(), -1);
    QCOMPARE(api.users().size(), 2);
    enqueueApiRequest(&api, 12);
    QVERIFY(finished.wait());
    QCOMPARE(api.projectId(), 12);
    const auto got = m_service.received("GET", "/users/by-project");
    QCOMPARE(got.size(), 2);
    QVERIFY(!got.at(0).query.hasQueryItem("id"));
    QCOMPARE(got.at(1).query.query(), QString("per-page=1000&page=1&id=12"));

    // Wrong types and bodies that do not parse keep or empty the list as read.
    api.parseReply("{\"users\": 5}");
    QVERIFY(api.users().isEmpty());
    api.parseReply("{\"users\": [1]");
    QVERIFY(api.users().isEmpty());
}

void TestAccountRequests::logUpload()
{
    QByteArray zip("PK\x03\x04", 4);
    for (int i = 0; i < 70000; ++i)
        zip.append(char(i * 7));
    LogSendAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api, zip, QString("ann"));
    QVERIFY(finished.wait());
    const auto got = m_service.received("POST", "/tech/log-tracker");
    QCOMPARE(got.size(), 1);
    QVERIFY(got.first().header("Content-Type").startsWith("multipart/form-data"));
    QCOMPARE(got.first().parts.size(), 1);
    const auto part = got.first().parts.first();
    QCOMPARE(part.name, QString("base_name"));
    QCOMPARE(part.filename, QString("logs-ann.zip"));
    QCOMPARE(part.contentType, QString("application/zip"));
    QCOMPARE(part.data, zip);
}

void TestAccountRequests::archiveName_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("name");
    QTest::newRow("address") << "ann.lee+work@example-mail.com"
                             << "logs-ann.lee+work@example-mail.com.zip";
    QTest::newRow("slashes") << "../../etc/x"
                             << "logs-%2E.%2F..%2Fetc%2Fx.zip";
    QTest::newRow("quote") << "a\"b"
                           << "logs-a%22b.zip";
    QTest::newRow("blank and tilde") << "a b~"
                                     << "logs-a%20b%7E.zip";
    QTest::newRow("non-ascii") << "jü"
                               << "logs-j%C3%BC.zip";
    QTest::newRow("empty") << ""
                           << "logs-.zip";
}

void TestAccountRequests::archiveName()
{
    QFETCH(QString, base);
    QFETCH(QString, name);
    QCOMPARE(LogSendAPI::archiveName(base), name);
}

void TestAccountRequests::settingsFetchOnlyLogs()
{
    const QJsonObject reply{{"client_settings", QJsonArray{QJsonObject{{"textSize", 31}}}}};
    QVERIFY(m_service.script("GET", "/settings-global", Reply::withJson(200, reply)));
    GetSettingsAPI api;
    QSignalSpy finished(&api, &BaseAPI::finished);
    enqueueApiRequest(&api);
    QVERIFY(finished.wait());
    const auto got = m_service.received("GET", "/settings-global");
    QCOMPARE(got.size(), 1);
    QVERIFY(got.first().query.isEmpty());
    QVERIFY(got.first().body.isEmpty());
    QVERIFY(m_log->contains("textSize"));
}

TAVO_TEST_GUILESS_MAIN(TestAccountRequests)
#include "tst_accountrequests.moc"

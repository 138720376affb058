#include "appinitjson.h"
#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <qt5keychain/keychain.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QSettings>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {

// The stand-in's own app-init data: user 1 of company 1.
QJsonObject appInit()
{
    return AppInitJson::reply({AppInitJson::company(1, "company-uid-1", "Company 1")});
}

// The token the program keeps in the session's keyring (the test session's own).
QString keyringToken(bool *available)
{
    auto *job = new QKeychain::ReadPasswordJob(QStringLiteral("Tavo"));
    job->setKey(QStringLiteral("access_token"));
    QEventLoop loop;
    QString token;
    *available = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
        *available = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
        if (j->error() == QKeychain::NoError)
            token = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
        loop.quit();
    });
    job->start();
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return token;
}

} // namespace

// The real program signing in against the stand-in (http and ws on loopback): the main
// page, the offline start, the stored token and the sign-out.
class TestSignedIn : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signInShowsTheMainPageAndConnects();
    void restartWithStoredToken_data();
    void restartWithStoredToken();
    void signOutStopsTheSocketUntilTheNextSignIn();

private:
    // Signs in through the form; answers the window once the main page shows.
    QString signIn(ProgramHome &home, QProcess *p, const QString &token);
    // The socket connections made with this token.
    QJsonArray connections(const QString &token);
    bool settingsHoldToken(ProgramHome &home, const QString &token);

    StandInService m_service;
    ProgramDriver m_driver;
};

void TestSignedIn::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QVERIFY(m_service.start());
}

void TestSignedIn::init()
{
    QVERIFY(m_service.reset());
}

void TestSignedIn::cleanup()
{
    m_driver.killAll();
}

QJsonArray TestSignedIn::connections(const QString &token)
{
    QJsonArray mine;
    for (const QJsonValue &c : m_service.socketLog().value("connections").toArray())
        if (c.toObject().value("token").toString() == token)
            mine.append(c);
    return mine;
}

bool TestSignedIn::settingsHoldToken(ProgramHome &home, const QString &token)
{
    QFile f(home.home().settingsFile());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Kept scrambled in the settings when no keyring answers; either form counts.
    return f.readAll().contains(token.toUtf8()) ||
           QSettings(home.home().settingsFile(), QSettings::IniFormat)
               .contains("Authentication/access_token");
}

QString TestSignedIn::signIn(ProgramHome &home, QProcess *p, const QString &token)
{
    Q_UNUSED(home)
    m_service.script("POST", "/auth/login",
                     Reply::withJson(200, QJsonObject{{"token", token}, {"app_init", appInit()}}));
    const QString w = m_driver.windowOf(p);
    if (w.isEmpty())
        return w;
    QTest::qWait(300);
    ProgramDriver::type("user1@example.test");
    ProgramDriver::key("Tab");
    ProgramDriver::type("pw");
    ProgramDriver::key("Return");
    return w;
}

void TestSignedIn::signInShowsTheMainPageAndConnects()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString w = signIn(home, p, "tok-main-1");
    QVERIFY(!w.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/auth/login").size(), 1, scaledMs(5000));
    QElapsedTimer t;
    t.start();
    const QString main = m_driver.windowNamed(
        p, "Tavo 0.1.446. User: User 1. Worked today: 00:00:00. Month: 00:00:00", 2000);
    QVERIFY(!main.isEmpty());
    QCOMPARE(ProgramDriver::windowName(main),
             QString("Tavo 0.1.446. User: User 1. Worked today: 00:00:00. Month: 00:00:00"));
    qInfo("main page title after %lld ms", qint64(t.elapsed()));

    const QString minimum = QString("program specified minimum size: %1 by %2")
                                .arg(ProgramDriver::metric(home, 1032))
                                .arg(ProgramDriver::metric(home, 820));
    // The title comes with the page; the size follows in the same sign-in step.
    auto hints = [&main] {
        return QString::fromUtf8(runProcess("xprop", {"-id", main, "WM_NORMAL_HINTS"},
                                            QProcessEnvironment::systemEnvironment(), 5000)
                                     .out);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(hints().contains(minimum), qPrintable(hints()), scaledMs(2000));

    QTRY_COMPARE_WITH_TIMEOUT(connections("tok-main-1").size(), 1, scaledMs(5000));
    const QJsonObject c = connections("tok-main-1").first().toObject();
    QCOMPARE(c.value("token").toString(), QString("tok-main-1"));
    QCOMPARE(c.value("uid").toString(), QString("company-uid-1"));
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_service.received("GET", "/events/counts-by-project-unread").isEmpty(), scaledMs(5000));
    QTest::qWait(500);
    QCOMPARE(connections("tok-main-1").size(), 1);
    QVERIFY(!home.log().contains("tok-main-1"));
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestSignedIn::restartWithStoredToken_data()
{
    QTest::addColumn<int>("status"); // 0: no answer at all
    QTest::addColumn<bool>("mainPage");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("ok") << 200 << true << QString("MainWindow: appInitAPI finished");
    QTest::newRow("500 starts offline") << 500 << true << QString("with error");
    QTest::newRow("silent starts offline") << 0 << true << QString("with error");
    QTest::newRow("404 asks to sign in") << 404 << false << QString("m_appInitApi error");
    QTest::newRow("401 signs out") << 401 << false << QString("MainWindow: signing out");
}

void TestSignedIn::restartWithStoredToken()
{
    QFETCH(int, status);
    QFETCH(bool, mainPage);
    QFETCH(QString, logLine);
    ProgramHome home;
    {
        QProcess *p = m_driver.start(home, m_service);
        const QString w = signIn(home, p, "tok-restart");
        QVERIFY(!w.isEmpty());
        QVERIFY(!m_driver.windowNamed(p, "Worked today").isEmpty());
        QVERIFY(ProgramDriver::quit(home, p));
    }
    bool keyring = false;
    const QString stored = keyringToken(&keyring);
    QVERIFY(stored == "tok-restart" || (!keyring && settingsHoldToken(home, "tok-restart")));
    QVERIFY(m_service.reset());
    if (status == 0) {
        Reply silent;
        silent.silent = true;
        QVERIFY(m_service.script("GET", "/auth/init", silent));
    } else if (status != 200) {
        QVERIFY(m_service.script("GET", "/auth/init", Reply::withJson(status, QJsonObject())));
    }
    QProcess *p = m_driver.start(home, m_service);
    const QString w = m_driver.windowOf(p, 15000);
    QVERIFY(!w.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/auth/init").size(), 1, scaledMs(5000));
    QVERIFY(home.waitForLog(logLine, 15000));
    if (mainPage) {
        QVERIFY2(!m_driver.windowNamed(p, "Worked today").isEmpty(), qPrintable(home.logTail()));
        // Online or not, the socket is tried.
        QTRY_VERIFY_WITH_TIMEOUT(!connections("tok-restart").isEmpty(), scaledMs(5000));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(ProgramDriver::windowName(w), QString("Tavo 0.1.446"),
                                  scaledMs(5000));
        QVERIFY(m_service.received("POST", "/auth/login").isEmpty());
    }
    QVERIFY(ProgramDriver::quit(home, p));
    if (status == 401) {
        QVERIFY(!settingsHoldToken(home, "tok-restart"));
        QCOMPARE(keyringToken(&keyring), QString());
    }
}

void TestSignedIn::signOutStopsTheSocketUntilTheNextSignIn()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString w = signIn(home, p, "tok-first");
    QVERIFY(!w.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(connections("tok-first").size(), 1, scaledMs(5000));
    // A request of the main page meets an ended session.
    QVERIFY(m_service.script("GET", "/events/counts-by-project-unread",
                             Reply::withJson(401, QJsonObject())));
    QVERIFY(m_service.socketEmit("dashboard_event", QJsonObject()));
    QVERIFY(home.waitForLog("MainWindow: signing out"));
    QTRY_COMPARE_WITH_TIMEOUT(ProgramDriver::windowName(w), QString("Tavo 0.1.446"),
                              scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(
        !connections("tok-first").first().toObject().value("disconnectedAt").isNull(),
        scaledMs(5000));
    QTest::qWait(10000);
    QCOMPARE(connections("tok-first").size(), 1);

    QVERIFY(m_service.reset());
    signIn(home, p, "tok-second");
    QTRY_COMPARE_WITH_TIMEOUT(connections("tok-second").size(), 1, scaledMs(5000));
    const QJsonObject c = connections("tok-second").first().toObject();
    QCOMPARE(c.value("token").toString(), QString("tok-second"));
    QCOMPARE(c.value("uid").toString(), QString("company-uid-1"));
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestSignedIn)
#include "tst_signedin.moc"

#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"
#include "settingspagedriver.h"

#include "testmain.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <csignal>

using Reply = StandInService::Reply;

namespace {

const QString stopPath = "/timers/change-dta-end";

void sendSignal(QProcess *p, int number)
{
    ::kill(pid_t(p->processId()), number);
}

// The main process the launcher started.
qint64 childOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().split(' ').value(0).toLongLong();
}

// The service was told of a hotkey with this text.
bool hotkeySent(StandInService &service, const QByteArray &text)
{
    for (const StandInService::Received &r : service.received())
        if (r.method == "PUT" && r.apiPath.contains("settings-global") && r.body.contains(text))
            return true;
    return false;
}

} // namespace

// The system ending the real program (a logout or a shutdown sends SIGTERM and SIGHUP, a
// terminal SIGINT): it ends as the tray's Quit does. A running timer's stop reaches the
// service before the process is gone, or waits in the outbox for the next start; it
// reaches the service once either way. A second signal ends it at once.
class TestSystemEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endWhileTracking_data();
    void endWhileTracking();
    void settingsAreWritten();
    void pageChoiceOutlivesTwoSignals();
    void endDuringSignIn();
    void endDuringSignOut();
    void launcherPassesTheEndOn_data();
    void launcherPassesTheEndOn();

private:
    // Starts the program again in `home` and expects the stop once in all.
    void expectStopOnceAfterRestart(ProgramHome &home, bool signInAgain = false);
    // Signs the program in and waits for its main window and its queue; the window, or an
    // empty string when either did not come.
    QString signedInWindow(ProgramHome &home, QProcess *p);

    ProgramFixture m_program;
    StandInService &m_service = m_program.service;
    ProgramDriver &m_driver = m_program.driver;
};

void TestSystemEnd::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    QVERIFY(m_program.startService());
}

void TestSystemEnd::init()
{
    QVERIFY(m_program.resetService());
}

void TestSystemEnd::cleanup()
{
    m_program.cleanup();
}

void TestSystemEnd::expectStopOnceAfterRestart(ProgramHome &home, bool signInAgain)
{
    QProcess *p = m_driver.start(home, m_service);
    if (signInAgain)
        m_program.signIn(home, p);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), 1, scaledMs(15000));
    QCOMPARE(m_service.received("PUT", stopPath).first().query.queryItemValue("id"),
             QString("300"));
    QTest::qWait(500);
    QCOMPARE(m_service.received("PUT", stopPath).size(), 1);
    QVERIFY(ProgramDriver::quit(home, p));
}

QString TestSystemEnd::signedInWindow(ProgramHome &home, QProcess *p)
{
    m_program.signIn(home, p);
    const QString main = m_driver.windowNamed(p, "Worked today", 10000);
    if (main.isEmpty() || !home.waitForLog("actions queue finished"))
        return QString();
    return main;
}

void TestSystemEnd::endWhileTracking_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM} << true << 0;
    QTest::newRow("SIGHUP") << QList<int>{SIGHUP} << true << 0;
    QTest::newRow("SIGINT") << QList<int>{SIGINT} << true << 0;
    QTest::newRow("SIGTERM, service down") << QList<int>{SIGTERM} << false << 0;
    // A session's end: SIGTERM, then SIGHUP at once. The SIGHUP does not cut the wait.
    QTest::newRow("SIGTERM and SIGHUP") << QList<int>{SIGTERM, SIGHUP} << true << 0;
    // The same two may reach the program the other way round.
    QTest::newRow("SIGHUP and SIGTERM") << QList<int>{SIGHUP, SIGTERM} << true << 0;
    // The second ends the program at once if it is still waiting for the service (-1:
    // it may have ended in order already): the stop is stored, sent now or later.
    QTest::newRow("two SIGTERMs") << QList<int>{SIGTERM, SIGTERM} << true << -1;
    QTest::newRow("two SIGTERMs, service down")
        << QList<int>{SIGTERM, SIGTERM} << false << 128 + SIGTERM;
}

void TestSystemEnd::endWhileTracking()
{
    QFETCH(QList<int>, sent);
    QFETCH(bool, serviceUp);
    QFETCH(int, exitCode);
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    m_program.signInAndTrack(home, p);
    if (QTest::currentTestFailed())
        return;
    if (!serviceUp)
        m_service.stop();

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < sent.size(); ++i) {
        if (i > 0)
            QTest::qWait(sent.at(i) == SIGHUP ? 0 : 100);
        sendSignal(p, sent.at(i));
    }
    if (exitCode < 0) {
        QVERIFY(p->waitForFinished(scaledMs(10000)));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QVERIFY2(p->exitCode() == 0 || p->exitCode() == 128 + SIGTERM,
                 qPrintable(QString::number(p->exitCode())));
        exitCode = p->exitCode();
    } else {
        QVERIFY2(waitForExit(p, 10000, exitCode), qPrintable(home.log().right(3000)));
    }
    const qint64 ended = t.elapsed();
    qInfo("the program ended %lld ms after the first signal", ended);
    const QString log = home.log();
    QVERIFY2(log.contains("ending as Quit does"), qPrintable(log.right(2000)));

    if (exitCode != 0) {
        QVERIFY(log.contains("ending at once"));
        // At once: well within the outbox's 3 s.
        QVERIFY2(ended < scaledMs(2500), qPrintable(QString::number(ended)));
    } else {
        QVERIFY(log.contains("Finished"));
    }
    if (serviceUp && exitCode == 0) {
        // Received by the service before the process was gone.
        QCOMPARE(m_service.received("PUT", stopPath).size(), 1);
        QVERIFY(log.contains("the outbox is empty"));
        return;
    }
    if (!serviceUp) {
        QVERIFY(m_service.start());
        QVERIFY(m_service.received("PUT", stopPath).isEmpty());
    }
    // What the outbox kept reaches the service at the next start, once in all.
    expectStopOnceAfterRestart(home);
}

// What was set in the run is in the settings file after a SIGTERM, as after Quit: the
// sign-in's address, the window's place, and a hotkey set on the settings page just
// before.
void TestSystemEnd::settingsAreWritten()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signedInWindow(home, p);
    QVERIFY(!main.isEmpty());

    SettingsPageDriver page(m_driver, home, main);
    QVERIFY(page.open());
    const QList<QRect> fields = page.settledHotkeyFields();
    QVERIFY2(fields.size() >= 5, qPrintable(home.logTail(3000)));
    // The first is start/stop's: click in, press the new combination.
    const QRect field = fields.first();
    ProgramDriver::clickAt(main, field.center().x(), field.center().y());
    // The page sends its settings to the service when a hotkey changes. A press before
    // the field has the focus changes nothing: it is pressed again.
    const auto sent = [this] { return hotkeySent(m_service, "Ctrl+Alt+K"); };
    for (int attempt = 1; attempt <= 3 && !sent(); ++attempt) {
        ProgramDriver::key("ctrl+alt+k");
        if (QTest::qWaitFor(sent, scaledMs(2000)))
            break;
    }
    QVERIFY2(hotkeySent(m_service, "Ctrl+Alt+K"), qPrintable(home.logTail(3000)));

    sendSignal(p, SIGTERM);
    QVERIFY2(waitForExit(p, 10000, 0), qPrintable(home.logTail()));
    QSettings s(home.home().settingsFile(), QSettings::IniFormat);
    QCOMPARE(s.value("Authentication/last_email").toString(), ProgramFixture::defaultUser());
    QVERIFY(s.contains("MainWindow/geometry"));
    QCOMPARE(s.value("firstRun").toString(), QString("false"));
    QCOMPARE(s.value("AppSettings/startStopKeySequence").toString(), QString("Ctrl+Alt+K"));
}

// A choice on the settings page lives in the settings store until the page saves it: two
// end signals read in one turn (the first asks for the orderly end, the second ends at
// once) still leave it in the settings file.
void TestSystemEnd::pageChoiceOutlivesTwoSignals()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    const QString main = signedInWindow(home, p);
    QVERIFY(!main.isEmpty());
    SettingsPageDriver page(m_driver, home, main);
    QVERIFY(page.open());
    QVERIFY(page.untickHints());
    QTest::qWait(300);

    sendSignal(p, SIGSTOP);
    sendSignal(p, SIGTERM);
    sendSignal(p, SIGINT);
    sendSignal(p, SIGCONT);
    QVERIFY2(p->waitForFinished(scaledMs(10000)), qPrintable(home.logTail()));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    // The system hands the waiting signals over lowest number first: the second of the
    // two, whichever it is, ends the program at once.
    QVERIFY2(p->exitCode() == 128 + SIGINT || p->exitCode() == 128 + SIGTERM,
             qPrintable(QString::number(p->exitCode())));
    QVERIFY(home.log().contains("ending at once"));
    QSettings s(home.home().settingsFile(), QSettings::IniFormat);
    QCOMPARE(s.value("AppSettings/showHintAboutApp").toString(), QString("false"));
}

// The sign-in request is still out: the program ends at once, in order.
void TestSystemEnd::endDuringSignIn()
{
    QVERIFY(m_service.script("POST", "/auth/login", Reply::late(5000)));
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    QVERIFY(!m_driver.windowOf(p).isEmpty());
    QVERIFY(home.waitForLog("Event loop running"));
    QTest::qWait(300);
    ProgramDriver::type("someone@x.test");
    ProgramDriver::key("Tab");
    ProgramDriver::type("pw");
    ProgramDriver::key("Return");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/auth/login").size(), 1, scaledMs(5000));
    QElapsedTimer t;
    t.start();
    sendSignal(p, SIGTERM);
    QVERIFY2(waitForExit(p, 10000, 0), qPrintable(home.log().right(2000)));
    QVERIFY2(t.elapsed() < scaledMs(3000), qPrintable(QString::number(t.elapsed())));
    QVERIFY(home.log().contains("Finished"));
}

// The session ended while tracking (a 401): the program signs out, and a SIGTERM comes
// amid it. The stop reaches the service once, at the next sign-in at the latest.
void TestSystemEnd::endDuringSignOut()
{
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    m_program.signInAndTrack(home, p);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_service.script("GET", "/events/counts-by-project-unread",
                             Reply::withJson(401, QJsonObject())));
    QVERIFY(m_service.socketEmit("dashboard_event", QJsonObject()));
    QVERIFY(home.waitForLog("MainWindow: signing out"));
    sendSignal(p, SIGTERM);
    QVERIFY2(waitForExit(p, 10000, 0), qPrintable(home.log().right(2000)));
    QVERIFY(home.log().contains("Finished"));
    QVERIFY(m_service.reset());
    if (!m_service.received("PUT", stopPath).isEmpty())
        return;
    expectStopOnceAfterRestart(home, true);
}

void TestSystemEnd::launcherPassesTheEndOn_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    // The launcher can do nothing: the main process hears of its end all the same.
    QTest::newRow("SIGKILL") << SIGKILL;
}

void TestSystemEnd::launcherPassesTheEndOn()
{
    QFETCH(int, number);
    ProgramHome home;
    QProcess *launcher = m_driver.start(home, m_service, {});
    QVERIFY(home.waitForLog("Event loop running", 15000));
    const qint64 child = childOf(launcher->processId());
    QVERIFY(child > 0);
    sendSignal(launcher, number);
    if (number == SIGKILL) {
        QVERIFY(launcher->waitForFinished(scaledMs(10000)));
        QCOMPARE(launcher->exitStatus(), QProcess::CrashExit);
    } else {
        // The launcher ends with its child, and with its code.
        QVERIFY2(waitForExit(launcher, 10000, 0), qPrintable(home.log().right(2000)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(child), 0) != 0, scaledMs(10000));
    const QString log = home.log();
    QVERIFY2(log.contains("ending as Quit does"), qPrintable(log.right(2000)));
    QVERIFY(log.contains(number == SIGKILL ? "SIGTERM - ending" : "(relayed) - ending"));
    QVERIFY(log.contains("Finished"));
}

TAVO_TEST_GUILESS_MAIN(TestSystemEnd)
#include "tst_systemend.moc"

#include "systemendrun.h"

#include "testmain.h"
#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

using Reply = StandInService::Reply;
using namespace systemendrun;

// A desktop session's end with the real program in it: the session's SIGTERM and SIGHUP
// reach the program's whole process group, its session bus and keyring included.
class TestSystemEndSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sessionEndsWithItsBus_data();
    void sessionEndsWithItsBus();

private:
    ProgramFixture m_program;
    StandInService &m_service = m_program.service;
    ProgramDriver &m_driver = m_program.driver;
};

void TestSystemEndSession::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    QVERIFY(m_program.startService());
}

void TestSystemEndSession::init()
{
    QVERIFY(m_program.resetService());
}

void TestSystemEndSession::cleanup()
{
    m_program.cleanup();
}

void TestSystemEndSession::sessionEndsWithItsBus_data()
{
    QTest::addColumn<bool>("viaLauncher");
    QTest::addColumn<bool>("launcherDies");
    QTest::newRow("main process") << false << false;
    QTest::newRow("launcher") << true << false;
    QTest::newRow("launcher killed") << true << true;
}

// A session's end: SIGTERM and SIGHUP to the program's whole process group, which holds
// its session bus and keyring. The bus goes with them, and GLib's connection to it raises
// SIGTERM in the program; the launcher may go too, which brings its death signal. Neither
// is a second signal: the end waits for the stop's answer, which comes late.
void TestSystemEndSession::sessionEndsWithItsBus()
{
    QFETCH(bool, viaLauncher);
    QFETCH(bool, launcherDies);
    for (int round = 1; round <= 3; ++round) {
        QVERIFY(m_program.resetService());
        const int lateMs = 1000;
        QVERIFY(m_service.script("PUT", stopPath, Reply::late(lateMs)));
        ProgramHome home;
        const QStringList wrapper{"setsid", TAVO_TEST_SUPPORT_DIR "/with-own-bus.sh",
                                  home.home().path() + "/keyring"};
        QProcess *p = m_driver.start(
            home, m_service, viaLauncher ? QStringList() : QStringList{"--main-process"}, wrapper);
        QVERIFY(p->waitForStarted(scaledMs(10000)));
        // The wrapper takes its process's place, and so does the program after it.
        GroupKiller leftovers{p->processId()};
        qint64 program = p->processId();
        if (viaLauncher)
            QTRY_VERIFY_WITH_TIMEOUT((program = mainProcessUnder(p->processId())) > 0,
                                     scaledMs(10000));
        m_program.signInAndTrack(home, program);
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(-leftovers.group), SIGTERM);
        ::kill(pid_t(-leftovers.group), SIGHUP);
        if (launcherDies) {
            QVERIFY(home.waitForLog("the running timer's stop is in the outbox"));
            ::kill(pid_t(p->processId()), SIGKILL);
        }
        QTRY_VERIFY_WITH_TIMEOUT(hasEnded(program), scaledMs(10000));
        const qint64 ended = t.elapsed();
        // Only the bus's daemons are left of the group, if anything.
        p->waitForFinished(scaledMs(10000));
        const QString log = home.log();
        qInfo("round %d: ended %lld ms after the signals", round, ended);
        QVERIFY2(log.contains("ending as Quit does"), qPrintable(home.logTail(2000)));
        QVERIFY2(!log.contains("ending at once"), qPrintable(home.logTail(2000)));
        // The session bus went while the end waited.
        QVERIFY2(log.contains("(raised by this process)"), qPrintable(home.logTail(2000)));
        if (launcherDies)
            QVERIFY2(log.contains("(the launcher is gone)"), qPrintable(home.logTail(2000)));
        // Answered before the end: nothing waits in the outbox.
        QVERIFY2(log.contains("the outbox is empty"), qPrintable(home.logTail(2000)));
        QVERIFY(log.contains("Finished"));
        QVERIFY2(ended >= lateMs, qPrintable(QString::number(ended)));
        QCOMPARE(m_service.received("PUT", stopPath).size(), 1);
        QVERIFY(m_service.script("PUT", stopPath, Reply::late(0)));
        expectStopOnceInAll(m_program, home, true);
        if (QTest::currentTestFailed())
            return;
    }
}

TAVO_TEST_GUILESS_MAIN(TestSystemEndSession)
#include "tst_systemendsession.moc"

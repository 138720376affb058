#include "systemendrun.h"

#include "testmain.h"
#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

using Reply = StandInService::Reply;
using namespace systemendrun;

// The system's end signals coming together while the real program tracks or starts:
// signals queued while it is stopped, read in one turn, and SIGTERM at moments of its
// start. Round after round, a running timer's stop reaches the service once, before the
// end or at the next start; never twice, never lost.
class TestSystemEndRounds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signalsWhileStopped_data();
    void signalsWhileStopped();
    void endDuringStartUp_data();
    void endDuringStartUp();

private:
    ProgramFixture m_program;
    StandInService &m_service = m_program.service;
    ProgramDriver &m_driver = m_program.driver;
};

void TestSystemEndRounds::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    QVERIFY(m_program.startService());
}

void TestSystemEndRounds::init()
{
    QVERIFY(m_program.resetService());
}

void TestSystemEndRounds::cleanup()
{
    m_program.cleanup();
}

void TestSystemEndRounds::signalsWhileStopped_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("rounds");
    QTest::newRow("SIGTERM, SIGINT") << QList<int>{SIGTERM, SIGINT} << 5;
    QTest::newRow("SIGTERM, SIGINT, SIGHUP") << QList<int>{SIGTERM, SIGINT, SIGHUP} << 3;
}

// Signals sent while the process is stopped are all read in one turn once it goes on:
// the first stores the stop before a later one can end the process at once.
void TestSystemEndRounds::signalsWhileStopped()
{
    QFETCH(QList<int>, sent);
    QFETCH(int, rounds);
    for (int round = 1; round <= rounds; ++round) {
        QVERIFY(m_program.resetService());
        ProgramHome home;
        QProcess *p = m_driver.start(home, m_service);
        m_program.signInAndTrack(home, p);
        if (QTest::currentTestFailed())
            return;
        sendSignal(p, SIGSTOP);
        for (int number : sent)
            sendSignal(p, number);
        sendSignal(p, SIGCONT);
        QVERIFY2(p->waitForFinished(scaledMs(10000)), qPrintable(home.logTail()));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        const int code = p->exitCode();
        QVERIFY2(code == 0 || (code > 128 && sent.contains(code - 128)),
                 qPrintable(QString::number(code)));
        const QString log = home.log();
        QVERIFY2(log.contains("ending as Quit does"), qPrintable(home.logTail()));
        qInfo("round %d: exit code %d, the stop %s before the end", round, code,
              m_service.received("PUT", stopPath).isEmpty() ? "not sent" : "sent");
        expectStopOnceInAll(m_program, home);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(log.contains("the running timer's stop is in the outbox"));
    }
}

void TestSystemEndRounds::endDuringStartUp_data()
{
    // The log line after which SIGTERM comes; none: at once.
    QTest::addColumn<QString>("after");
    QTest::newRow("at once") << QString();
    QTest::newRow("first log line") << QString("Started");
    QTest::newRow("event loop") << QString("Event loop running");
    // The service has the stop that waited; its answer is not in yet.
    QTest::newRow("stop received") << QString("stop received");
}

// SIGTERM while the program starts, a stop waiting in its outbox from the last run: the
// program ends, and the stop reaches the service once in all.
void TestSystemEndRounds::endDuringStartUp()
{
    QFETCH(QString, after);
    ProgramHome home;
    QProcess *first = m_driver.start(home, m_service);
    m_program.signInAndTrack(home, first);
    if (QTest::currentTestFailed())
        return;
    m_service.stop();
    sendSignal(first, SIGTERM);
    QVERIFY2(waitForExit(first, 10000, 0), qPrintable(home.logTail()));
    QVERIFY(m_service.start());
    const bool inFlight = after == "stop received";
    if (inFlight)
        QVERIFY(m_service.script("PUT", stopPath, Reply::late(1000)));

    const int seen = home.log().count(after);
    QProcess *p = m_driver.start(home, m_service);
    if (after.isEmpty())
        QVERIFY(p->waitForStarted(scaledMs(10000)));
    else if (inFlight)
        QTRY_VERIFY2_WITH_TIMEOUT(!m_service.received("PUT", stopPath).isEmpty(),
                                  qPrintable(home.logTail()), scaledMs(15000));
    else
        QTRY_VERIFY2_WITH_TIMEOUT(home.log().count(after) > seen, qPrintable(home.logTail()),
                                  scaledMs(15000));
    sendSignal(p, SIGTERM);
    QVERIFY2(p->waitForFinished(scaledMs(10000)), qPrintable(home.logTail()));
    // Before its handlers are in place the signal ends the process as the system does.
    if (p->exitStatus() == QProcess::CrashExit)
        QCOMPARE(p->exitCode(), SIGTERM);
    else
        QCOMPARE(p->exitCode(), 0);
    qInfo("ended %s, the stop %s",
          p->exitStatus() == QProcess::CrashExit ? "by the signal" : "in order",
          m_service.received("PUT", stopPath).isEmpty() ? "not sent" : "sent");
    // The answer to what was out is awaited, so the next start does not send it again.
    if (inFlight)
        QVERIFY(home.log().contains("quitting while the outbox waits for an answer"));
    QVERIFY(m_service.script("PUT", stopPath, Reply::late(0)));
    expectStopOnceInAll(m_program, home);
}

TAVO_TEST_GUILESS_MAIN(TestSystemEndRounds)
#include "tst_systemendrounds.moc"

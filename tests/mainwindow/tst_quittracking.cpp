#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"

#include <QElapsedTimer>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {

const QString stopPath = "/timers/change-dta-end";

} // namespace

// The real program quitting while it tracks time: the stop reaches the service before
// the process ends, and with the service gone the end is still quick and the stop is
// sent at the next start.
class TestQuitTracking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void quitWhileTracking_data();
    void quitWhileTracking();

private:

    ProgramFixture m_program;
    StandInService &m_service = m_program.service;
    ProgramDriver &m_driver = m_program.driver;
};

void TestQuitTracking::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    QVERIFY(m_program.startService());
}

void TestQuitTracking::init()
{
    QVERIFY(m_program.resetService());
}

void TestQuitTracking::cleanup()
{
    m_program.cleanup();
}


void TestQuitTracking::quitWhileTracking_data()
{
    QTest::addColumn<bool>("serviceUp");
    QTest::newRow("service up") << true;
    QTest::newRow("service down") << false;
}

void TestQuitTracking::quitWhileTracking()
{
    QFETCH(bool, serviceUp);
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    m_program.signInAndTrack(home, p);
    if (QTest::currentTestFailed())
        return;
    if (!serviceUp)
        m_service.stop();

    // A later start with --quit: the message ends the event loop like the tray's entry.
    // The time counts from its delivery; the second program's own start is not the first's.
    QElapsedTimer t;
    t.start();
    QCOMPARE(runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000).exitCode, 0);
    // A start and end of the program on this machine under its present load.
    const qint64 secondRun = t.restart();
    QVERIFY(waitForExit(p, 10000));
    const qint64 ended = t.elapsed();
    qInfo("the program ended %lld ms after the quit; a second start took %lld ms", ended,
          secondRun);

    if (serviceUp) {
        // Received by the service before the process was gone.
        const auto stops = m_service.received("PUT", stopPath);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first().query.queryItemValue("id"), QString("300"));
        QVERIFY(home.log().contains("the outbox is empty"));
        return;
    }
    // The outbox gets 3 s, then the program ends; a wait on the network's own time-outs
    // would take far longer. Ending the process takes a loaded machine a while: at most
    // 3 s scaled, or twice what the second start and end just took on this machine.
    const qint64 allowed = 3000 + qMax<qint64>(scaledMs(3000), 2 * secondRun);
    QVERIFY2(ended < allowed, qPrintable(QStringLiteral("%1 ms of %2 allowed, second start %3 ms")
                                             .arg(ended)
                                             .arg(allowed)
                                             .arg(secondRun)));
    QVERIFY(home.log().contains("the outbox keeps the rest"));

    // The stop stayed in the outbox: the next start sends it.
    QVERIFY(m_service.start());
    p = m_driver.start(home, m_service);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), 1, scaledMs(15000));
    QCOMPARE(m_service.received("PUT", stopPath).first().query.queryItemValue("id"),
             QString("300"));
    QTest::qWait(500);
    QCOMPARE(m_service.received("PUT", stopPath).size(), 1);
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestQuitTracking)
#include "tst_quittracking.moc"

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
    QCOMPARE(runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000).exitCode, 0);
    QElapsedTimer t;
    t.start();
    QVERIFY(waitForExit(p, 10000));
    const qint64 ended = t.elapsed();
    qInfo("the program ended %lld ms after the quit", ended);

    if (serviceUp) {
        // Received by the service before the process was gone.
        const auto stops = m_service.received("PUT", stopPath);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first().query.queryItemValue("id"), QString("300"));
        QVERIFY(home.log().contains("the outbox is empty"));
        return;
    }
    // The outbox gets 3 s, then the program ends; a wait on the network's own time-outs
    // would take far longer. A loaded machine needs a while to end the process.
    QVERIFY2(ended < scaledMs(6000), qPrintable(QString::number(ended)));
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

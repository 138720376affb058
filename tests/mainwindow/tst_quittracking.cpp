#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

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
    // Signs in through the form and starts the timer with the hotkey.
    void signInAndTrack(ProgramHome &home, QProcess *p);

    StandInService m_service;
    ProgramDriver m_driver;
};

void TestQuitTracking::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    QVERIFY(m_service.start());
    // A restart of the service comes back where the program looks for it.
    m_service.setFixedPort(m_service.port());
}

void TestQuitTracking::init()
{
    if (!m_service.isRunning())
        QVERIFY(m_service.start());
    QVERIFY(m_service.reset());
}

void TestQuitTracking::cleanup()
{
    m_driver.killAll();
}

void TestQuitTracking::signInAndTrack(ProgramHome &home, QProcess *p)
{
    {
        QSettings s(home.home().settingsFile(), QSettings::IniFormat);
        s.setValue("user1@example.test/agreeToScreenshot", true);
    }
    QVERIFY(!m_driver.windowOf(p).isEmpty());
    QTest::qWait(300);
    ProgramDriver::type("user1@example.test");
    ProgramDriver::key("Tab");
    ProgramDriver::type("pw");
    ProgramDriver::key("Return");
    const QString main = m_driver.windowNamed(p, "Worked today", 10000);
    QVERIFY(!main.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/issues").isEmpty(), scaledMs(10000));
    // A ticket's page makes its ticket the task to track.
    const int cardHeight = ProgramDriver::metric(home, 70);
    QRect card;
    QVERIFY(!(card = m_driver.settledFirstCard(main, cardHeight)).isNull());
    ProgramDriver::clickAt(main, card.center().x(), card.center().y());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", "/comments/index").size(), 1,
                              scaledMs(5000));
    QTest::qWait(300);
    ProgramDriver::key("ctrl+alt+w");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers").size(), 1, scaledMs(5000));
    QVERIFY(home.waitForLog("actions queue finished"));
    QVERIFY(m_service.received("PUT", stopPath).isEmpty());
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
    signInAndTrack(home, p);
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

QTEST_GUILESS_MAIN(TestQuitTracking)
#include "tst_quittracking.moc"

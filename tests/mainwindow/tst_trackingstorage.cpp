#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

namespace {

const QString startPath = "/timers";
const QString stopPath = "/timers/change-dta-end";
const QString user = ProgramFixture::defaultUser();

// The tracking requests the service received, in order: "start" and "stop".
QStringList startsAndStops(StandInService &service)
{
    QStringList kinds;
    for (const StandInService::Received &r : service.received()) {
        if (r.method == "POST" && r.apiPath == startPath)
            kinds << "start";
        else if (r.method == "PUT" && r.apiPath == stopPath)
            kinds << "stop";
    }
    return kinds;
}

// The program's message boxes on screen.
int messageBoxes(QProcess *p)
{
    return ProgramDriver::xdotool({"search", "--onlyvisible", "--pid",
                                   QString::number(p->processId()), "--name",
                                   "^Tavo Time Tracker$"})
        .split('\n', Qt::SkipEmptyParts)
        .size();
}

} // namespace

// The real program when the disk under its data folder fails it: a disk that fills
// while it tracks, and a database damaged while a stop waits in it.
class TestTrackingStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void diskFillsWhileTracking();
    void damagedDatabaseKeepsTheWaitingStop_data();
    void damagedDatabaseKeepsTheWaitingStop();

private:
    // Signs in through the form and starts the timer with the hotkey.
    void signInAndTrack(ProgramHome &home, QProcess *p);
    void toggleTimer(int starts, int stops);

    ProgramFixture m_program;
    StandInService &m_service = m_program.service;
    ProgramDriver &m_driver = m_program.driver;
};

void TestTrackingStorage::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    QVERIFY(m_program.startService());
}

void TestTrackingStorage::init()
{
    QVERIFY(m_program.resetService());
}

void TestTrackingStorage::cleanup()
{
    m_program.cleanup();
}

void TestTrackingStorage::signInAndTrack(ProgramHome &home, QProcess *p)
{
    m_program.signIn(home, p, user);
    if (QTest::currentTestFailed())
        return;
    const QString main = m_driver.windowNamed(p, "Worked today", 10000);
    QVERIFY(!main.isEmpty());
    // A ticket's page makes its ticket the task to track.
    m_program.openFirstTicket(home, main);
    if (QTest::currentTestFailed())
        return;
    toggleTimer(1, 0);
    QVERIFY(home.waitForLog("actions queue finished"));
}

// The start/stop hotkey, then the service has seen `starts` starts and `stops` stops.
void TestTrackingStorage::toggleTimer(int starts, int stops)
{
    ProgramDriver::key("ctrl+alt+w");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", startPath).size(), starts, scaledMs(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), stops, scaledMs(5000));
}

// Started and sent, then the disk fills: the stop, and a whole second run, reach the
// service once each and in order; the user is told once; once there is room again
// nothing is sent twice, neither by this run of the program nor by the next.
void TestTrackingStorage::diskFillsWhileTracking()
{
    ProgramHome home;
    SmallDisk disk(home.home().appDataDir(), 3 * 1024);
    if (!disk.isMounted())
        QSKIP("a tmpfs cannot be mounted here");
    QProcess *p = m_driver.start(home, m_service);
    signInAndTrack(home, p);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(messageBoxes(p), 0);

    QVERIFY(disk.fill());
    toggleTimer(1, 1);
    QTest::qWait(1200); // a stop and a start within a second are one click too many
    toggleTimer(2, 1);
    QTest::qWait(1200);
    toggleTimer(2, 2);
    QCOMPARE(startsAndStops(m_service), (QStringList{"start", "stop", "start", "stop"}));
    QTRY_COMPARE_WITH_TIMEOUT(messageBoxes(p), 1, scaledMs(5000));

    disk.unfill();
    QTest::qWait(2000);
    QVERIFY(ProgramDriver::quit(home, p));
    QCOMPARE(startsAndStops(m_service), (QStringList{"start", "stop", "start", "stop"}));
    // The next start finds nothing waiting.
    const int finished = home.log().count("actions queue finished");
    p = m_driver.start(home, m_service);
    QTRY_VERIFY_WITH_TIMEOUT(home.log().count("actions queue finished") > finished,
                             scaledMs(15000));
    QTest::qWait(500);
    QCOMPARE(startsAndStops(m_service), (QStringList{"start", "stop", "start", "stop"}));
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestTrackingStorage::damagedDatabaseKeepsTheWaitingStop_data()
{
    QTest::addColumn<qint64>("noiseAt"); // -1: the file is cut instead
    QTest::newRow("noise at 20480") << qint64(20480);
    QTest::newRow("noise at 8192") << qint64(8192);
    QTest::newRow("noise at 32768") << qint64(32768);
    QTest::newRow("cut") << qint64(-1);
}

// A stop waits in the database, which is then damaged: at the next start the file is
// moved aside, the stop is carried into the new one and reaches the service once.
void TestTrackingStorage::damagedDatabaseKeepsTheWaitingStop()
{
    QFETCH(qint64, noiseAt);
    ProgramHome home;
    QProcess *p = m_driver.start(home, m_service);
    signInAndTrack(home, p);
    if (QTest::currentTestFailed())
        return;
    m_service.stop();
    QCOMPARE(runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000).exitCode, 0);
    QVERIFY(p->waitForFinished(scaledMs(10000)));
    QCOMPARE(p->exitCode(), 0);
    QVERIFY(home.log().contains("the outbox keeps the rest"));

    const QString dir = home.home().appDataDir();
    const QString file = dir + "/" + user + ".db";
    const qint64 size = QFileInfo(file).size();
    QVERIFY2(size > 40960, qPrintable(QString::number(size)));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (noiseAt < 0) {
            QVERIFY(f.resize(size - 4096));
        } else {
            QVERIFY(f.seek(noiseAt));
            QByteArray noise(4096, 0);
            QRandomGenerator random{quint32(noiseAt)};
            for (char &c : noise)
                c = char(random.bounded(256));
            QCOMPARE(f.write(noise), qint64(4096));
        }
    }

    QVERIFY(m_service.start());
    p = m_driver.start(home, m_service);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), 1, scaledMs(15000));
    QCOMPARE(m_service.received("PUT", stopPath).first().query.queryItemValue("id"),
             QString("300"));
    const QStringList kept = QDir(dir).entryList({user + ".db.damaged-*"}, QDir::Files);
    QVERIFY2(!kept.isEmpty(), qPrintable(QDir(dir).entryList().join(' ')));
    QVERIFY(home.log().contains(kept.first()));
    QTest::qWait(500);
    QCOMPARE(m_service.received("PUT", stopPath).size(), 1);
    QCOMPARE(messageBoxes(p), 0);
    QVERIFY(ProgramDriver::quit(home, p));
}

QTEST_GUILESS_MAIN(TestTrackingStorage)
#include "tst_trackingstorage.moc"

// "Apply scale" on the settings page of the real program: the restart it asks for ends
// with one program running and its window shown, whoever holds the restart semaphore, also
// when the ending program is slow to go and when one restart follows another.
#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"
#include "semaphorehold.h"
#include "settingspagedriver.h"

#include "app/seeds.h"
#include "app/variantpacking.h"

#include "testmain.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <memory>

using Reply = StandInService::Reply;

namespace {

const QString restartKey = QStringLiteral("TavoRestartSemaphore");
const QString stopPath = QStringLiteral("/timers/change-dta-end");

// The main processes of the program that run in this home (a restart is no child of the
// test: it is found by its environment).
QList<qint64> programsIn(const ProgramHome &home)
{
    const QByteArray ownHome = "HOME=" + QFile::encodeName(home.environment().value("HOME"));
    QList<qint64> pids;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly) ||
            !stat.open(QIODevice::ReadOnly))
            continue;
        if (!cmdline.readAll().split('\0').contains("--main-process") ||
            !environ.readAll().split('\0').contains(ownHome))
            continue;
        const QByteArray state = stat.readAll();
        if (state.mid(state.lastIndexOf(')') + 2, 1) != "Z")
            pids << pid;
    }
    return pids;
}

// The runtime database's restart mark, read or written as the program does.
QString runtimeDb(ProgramHome &home)
{
    return home.home().appDataDir() + "/runtime.db";
}

bool writeRestartMark(ProgramHome &home, bool mark)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "markWriter");
        db.setDatabaseName(runtimeDb(home));
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec("DELETE FROM settings WHERE name = 'isRestart'");
            q.prepare("INSERT INTO settings (name, value) VALUES ('isRestart', :value)");
            q.bindValue(":value", packVariant(mark, Seeds::runtimeDb()));
            ok = ok && q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("markWriter");
    return ok;
}

bool readRestartMark(ProgramHome &home)
{
    bool mark = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "markReader");
        db.setDatabaseName(runtimeDb(home));
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("SELECT value FROM settings WHERE name = 'isRestart'") && q.next())
                mark = unpackVariant(q.value(0), Seeds::runtimeDb()).toBool();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("markReader");
    return mark;
}

} // namespace

Q_DECLARE_METATYPE(SemaphoreHold::Kind)

class TestRestartRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restartEndsWithOneProgram_data();
    void restartEndsWithOneProgram();
    void noMarkOutlivesARestart_data();
    void noMarkOutlivesARestart();

private:
    // Signs in, with the interface size 100% chosen (not left to the system).
    qint64 startSignedIn(ProgramHome &home, bool track);
    // "Apply scale" in the program `pid`: the one program that runs after it, once its
    // main window shows (0 when none does in time); the time that took in `shownMs`.
    qint64 restartFrom(ProgramHome &home, qint64 pid, qint64 *shownMs = nullptr);
    // Ends the one program with a start with --quit: true when it took the message.
    bool quitProgram(ProgramHome &home, qint64 pid);

    ProgramFixture m_program;
    StandInService &m_service = m_program.service;
    ProgramDriver &m_driver = m_program.driver;
    QList<qint64> m_started;
    std::unique_ptr<ProgramHome> m_home;
};

void TestRestartRun::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    QVERIFY(m_program.startService());
}

void TestRestartRun::init()
{
    QVERIFY(m_program.resetService());
    m_home = std::make_unique<ProgramHome>();
}

void TestRestartRun::cleanup()
{
    m_program.cleanup();
    // The restarted programs are no children of this process: ended by their ids.
    if (m_home) {
        for (qint64 pid : programsIn(*m_home))
            ::kill(pid_t(pid), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(programsIn(*m_home).isEmpty(), scaledMs(5000));
    }
    m_home.reset();
}

qint64 TestRestartRun::startSignedIn(ProgramHome &home, bool track)
{
    {
        QSettings s(home.home().settingsFile(), QSettings::IniFormat);
        s.setValue("AppSettings/defaultScale", false);
    }
    QProcess *p = m_driver.start(home, m_service);
    if (track)
        m_program.signInAndTrack(home, p);
    else
        m_program.signIn(home, p);
    if (QTest::currentTestFailed())
        return 0;
    if (!home.waitForLog("actions queue finished"))
        return 0;
    return p->processId();
}

qint64 TestRestartRun::restartFrom(ProgramHome &home, qint64 pid, qint64 *shownMs)
{
    const QString main = m_driver.windowNamed(pid, "Worked today", 10000);
    if (main.isEmpty()) {
        qWarning("the program %lld shows no main page", pid);
        return 0;
    }
    SettingsPageDriver page(m_driver, home, main);
    if (!page.open() || !page.applyNextScale())
        return 0;
    QElapsedTimer t;
    t.start();
    // Generous: the must is 30 s on any machine.
    while (t.elapsed() < scaledMs(30000)) {
        const QList<qint64> running = programsIn(home);
        if (running.size() == 1 && running.first() != pid &&
            !m_driver.windowNamed(running.first(), "Worked today", 0).isEmpty()) {
            if (shownMs)
                *shownMs = t.elapsed();
            return running.first();
        }
        QTest::qWait(50);
    }
    qWarning() << "after" << t.elapsed() << "ms these programs run:" << programsIn(home);
    qWarning().noquote() << home.logTail(3000);
    return 0;
}

bool TestRestartRun::quitProgram(ProgramHome &home, qint64 pid)
{
    const ProcessResult sent = runProcess(tavoExecutable(), {"--main-process", "--quit"},
                                          home.environment(), scaledMs(30000));
    if (!endedWith(sent, 0, "the start with --quit"))
        return false;
    QElapsedTimer t;
    t.start();
    while (programsIn(home).contains(pid) && t.elapsed() < scaledMs(30000))
        QTest::qWait(50);
    return programsIn(home).isEmpty();
}

void TestRestartRun::restartEndsWithOneProgram_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<SemaphoreHold::Kind>("kind");
    QTest::addColumn<bool>("slowEnd");
    QTest::addColumn<int>("restarts");
    QTest::newRow("free semaphore") << false << SemaphoreHold::ForeignSet << false << 1;
    // The set a colliding key gives, standing at 0 for good.
    QTest::newRow("another program's set") << true << SemaphoreHold::ForeignSet << false << 1;
    QTest::newRow("a stopped holder") << true << SemaphoreHold::StoppedHolder << false << 1;
    // The ending program waits for the service to take its timer's stop.
    QTest::newRow("held, predecessor slow to end")
        << true << SemaphoreHold::ForeignSet << true << 1;
    QTest::newRow("held, two restarts in a row") << true << SemaphoreHold::ForeignSet << false << 2;
    QTest::newRow("free, two restarts in a row")
        << false << SemaphoreHold::ForeignSet << false << 2;
}

void TestRestartRun::restartEndsWithOneProgram()
{
    QFETCH(bool, held);
    QFETCH(SemaphoreHold::Kind, kind);
    QFETCH(bool, slowEnd);
    QFETCH(int, restarts);
    ProgramHome &home = *m_home;
    qint64 pid = startSignedIn(home, slowEnd);
    QVERIFY(pid > 0);
    const QString tmp = home.environment().value("TMPDIR");
    std::unique_ptr<SemaphoreHold> hold;
    if (held) {
        hold = std::make_unique<SemaphoreHold>(kind, restartKey, tmp);
        QVERIFY(hold->isHeld());
    }
    if (slowEnd)
        QVERIFY(m_service.script("PUT", stopPath, Reply::late(2000)));

    for (int restart = 1; restart <= restarts; ++restart) {
        qint64 shownMs = -1;
        const qint64 next = restartFrom(home, pid, &shownMs);
        QVERIFY2(next > 0, qPrintable(home.logTail(3000)));
        qInfo("restart %d: process %lld replaced %lld, its window shown %lld ms after the click",
              restart, next, pid, shownMs);
        const QString log = home.log();
        QVERIFY2(log.contains(QStringLiteral("started by a restart of process %1").arg(pid)),
                 qPrintable(home.logTail(3000)));
        if (held) {
            // Both sides say why they went on without the semaphore.
            QVERIFY2(log.count("restarting without the mark") == restart,
                     qPrintable(home.logTail(3000)));
            QVERIFY2(log.contains(QStringLiteral("starting as the restart of process %1 without "
                                                 "its mark")
                                      .arg(pid)),
                     qPrintable(home.logTail(3000)));
        } else {
            QCOMPARE(log.count("restart detected..."), restart);
        }
        pid = next;
    }
    if (slowEnd) {
        // The new program ran beside the ending one and took the instance over from it.
        QVERIFY2(home.waitForLog("took over the single instance from the previous run"),
                 qPrintable(home.logTail(3000)));
        QCOMPARE(m_service.received("PUT", stopPath).size(), 1);
    }
    QVERIFY(!readRestartMark(home));
    // It is the running instance: a later start's message reaches it.
    if (hold)
        hold->release();
    QVERIFY2(quitProgram(home, pid), qPrintable(home.logTail(3000)));
    QVERIFY(!readRestartMark(home));
}

void TestRestartRun::noMarkOutlivesARestart_data()
{
    // A mark already in the runtime database when the restart comes (a hand-over whose
    // new process could not take the semaphore).
    QTest::addColumn<bool>("markBefore");
    QTest::newRow("no mark before") << false;
    QTest::newRow("a mark left before") << true;
}

// A restart past a held semaphore leaves no mark behind: once the semaphore is free, an
// ordinary second start is a second copy again, raises the running one and ends.
void TestRestartRun::noMarkOutlivesARestart()
{
    QFETCH(bool, markBefore);
    ProgramHome &home = *m_home;
    const qint64 first = startSignedIn(home, false);
    QVERIFY(first > 0);
    if (markBefore)
        QVERIFY(writeRestartMark(home, true));
    auto hold = std::make_unique<SemaphoreHold>(SemaphoreHold::ForeignSet, restartKey,
                                                home.environment().value("TMPDIR"));
    QVERIFY(hold->isHeld());
    const qint64 restarted = restartFrom(home, first);
    QVERIFY2(restarted > 0, qPrintable(home.logTail(3000)));
    hold.reset();

    const int raisedBefore = home.log().count("Received 'raise' message");
    const ProcessResult second =
        runProcess(tavoExecutable(), {"--main-process"}, home.environment(), scaledMs(30000));
    QVERIFY2(endedWith(second, 0, "the second start"), qPrintable(home.logTail(3000)));
    QTRY_VERIFY2_WITH_TIMEOUT(home.log().count("Received 'raise' message") > raisedBefore,
                              qPrintable(home.logTail(3000)), scaledMs(5000));
    QCOMPARE(programsIn(home), QList<qint64>{restarted});
    QVERIFY(!readRestartMark(home));
    QVERIFY2(quitProgram(home, restarted), qPrintable(home.logTail(3000)));
}

TAVO_TEST_GUILESS_MAIN(TestRestartRun)
#include "tst_restartrun.moc"

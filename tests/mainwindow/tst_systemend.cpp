#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"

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

// The launcher's main process among the children of `pid` (0 while there is none).
qint64 mainProcessUnder(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &child : f.readAll().trimmed().split(' ')) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child)));
        if (cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().split('\0').contains("--main-process"))
            return child.toLongLong();
    }
    return 0;
}

// Gone, or a zombie nobody reaped yet.
bool hasEnded(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = f.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// The hotkey fields of the settings page, top to bottom: the white boxes at least
// `minWidth` wide that stand one above the other with the same place and size. A white
// row that long opens a box, and its left and right edges run down to its foot (the text
// in between is not white).
QList<QRect> hotkeyFields(const QImage &img, int minWidth)
{
    const auto white = [&img](int x, int y) { return (img.pixel(x, y) & 0xffffff) == 0xffffff; };
    QList<QRect> boxes;
    for (int y = 0; y < img.height(); ++y) {
        int left = -1;
        int width = 0;
        for (int x = 0, start = -1; x <= img.width() && left < 0; ++x) {
            const bool w = x < img.width() && white(x, y);
            if (w && start < 0)
                start = x;
            if (!w && start >= 0) {
                if (x - start >= minWidth) {
                    left = start;
                    width = x - start;
                }
                start = -1;
            }
        }
        if (left < 0)
            continue;
        int bottom = y;
        while (bottom + 1 < img.height() && white(left + 2, bottom + 1) &&
               white(left + width - 3, bottom + 1))
            ++bottom;
        if (bottom - y + 1 >= minWidth / 8)
            boxes << QRect(left, y, width, bottom - y + 1);
        y = bottom;
    }
    QList<QRect> fields;
    for (const QRect &box : qAsConst(boxes)) {
        QList<QRect> alike;
        for (const QRect &other : qAsConst(boxes))
            if (other.left() == box.left() && other.size() == box.size())
                alike << other;
        if (alike.size() > fields.size())
            fields = alike;
    }
    return fields;
}

// The service was told of a hotkey with this text.
bool hotkeySent(StandInService &service, const QByteArray &text)
{
    for (const StandInService::Received &r : service.received())
        if (r.method == "PUT" && r.apiPath.contains("settings-global") && r.body.contains(text))
            return true;
    return false;
}

// What is left of a process group at the end of a test (its bus and keyring) goes.
struct GroupKiller
{
    qint64 group = 0;
    ~GroupKiller()
    {
        if (group > 0)
            ::kill(pid_t(-group), SIGKILL);
    }
};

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
    void endDuringSignIn();
    void endDuringSignOut();
    void launcherPassesTheEndOn_data();
    void launcherPassesTheEndOn();
    void signalsWhileStopped_data();
    void signalsWhileStopped();
    void sessionEndsWithItsBus_data();
    void sessionEndsWithItsBus();
    void endDuringStartUp_data();
    void endDuringStartUp();

private:
    // Starts the program again in `home` and expects the stop once in all.
    void expectStopOnceAfterRestart(ProgramHome &home, bool signInAgain = false);
    // The stop reached the service before the end, or waits in the outbox: the next start
    // (through the wrapper, if any) sends what waits, and nothing twice.
    void expectStopOnceInAll(ProgramHome &home, const QStringList &wrapper = {});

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

void TestSystemEnd::expectStopOnceInAll(ProgramHome &home, const QStringList &wrapper)
{
    QVERIFY(m_service.received("PUT", stopPath).size() <= 1);
    const QString drained = QStringLiteral("actions queue finished");
    const int drainedBefore = home.log().count(drained);
    QProcess *p = m_driver.start(home, m_service, {"--main-process"}, wrapper);
    GroupKiller leftovers{wrapper.isEmpty() ? 0 : p->processId()};
    // Signed in with the stored token, the outbox has sent what it held.
    QTRY_VERIFY2_WITH_TIMEOUT(home.log().count(drained) > drainedBefore, qPrintable(home.logTail()),
                              scaledMs(15000));
    const QList<StandInService::Received> stops = m_service.received("PUT", stopPath);
    QCOMPARE(stops.size(), 1);
    QCOMPARE(stops.first().query.queryItemValue("id"), QString("300"));
    QVERIFY(ProgramDriver::quit(home, p));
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
    m_program.signIn(home, p);
    const QString main = m_driver.windowNamed(p, "Worked today", 10000);
    QVERIFY(!main.isEmpty());
    QVERIFY(home.waitForLog("actions queue finished"));

    // The avatar at the foot of the left column opens the settings page, once the page
    // has its signed-in size.
    QVERIFY(!m_driver.settledFirstCard(main, ProgramDriver::metric(home, 70)).isNull());
    const QImage page = m_driver.grab(main);
    const int avatarY =
        page.height() - ProgramDriver::metric(home, 10) - ProgramDriver::metric(home, 20);
    ProgramDriver::clickAt(main, ProgramDriver::metric(home, 30), avatarY);
    QList<QRect> fields;
    QTRY_VERIFY_WITH_TIMEOUT(
        (fields = hotkeyFields(m_driver.grab(main), ProgramDriver::metric(home, 100))).size() >= 5,
        scaledMs(5000));
    // The first is start/stop's: click in, press the new combination.
    const QRect field = fields.first();
    ProgramDriver::clickAt(main, field.center().x(), field.center().y());
    // The page sends its settings to the service when a hotkey changes. A press before
    // the field has the focus changes nothing: it is pressed again.
    for (int attempt = 1; attempt <= 3 && !hotkeySent(m_service, "Ctrl+Alt+K"); ++attempt) {
        ProgramDriver::key("ctrl+alt+k");
        QTest::qWaitFor([this] { return hotkeySent(m_service, "Ctrl+Alt+K"); }, scaledMs(2000));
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

void TestSystemEnd::signalsWhileStopped_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("rounds");
    QTest::newRow("SIGTERM, SIGINT") << QList<int>{SIGTERM, SIGINT} << 5;
    QTest::newRow("SIGTERM, SIGINT, SIGHUP") << QList<int>{SIGTERM, SIGINT, SIGHUP} << 3;
}

// Signals sent while the process is stopped are all read in one turn once it goes on:
// the first stores the stop before a later one can end the process at once.
void TestSystemEnd::signalsWhileStopped()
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
        expectStopOnceInAll(home);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(log.contains("the running timer's stop is in the outbox"));
    }
}

void TestSystemEnd::sessionEndsWithItsBus_data()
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
void TestSystemEnd::sessionEndsWithItsBus()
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
        expectStopOnceInAll(home, wrapper);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSystemEnd::endDuringStartUp_data()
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
void TestSystemEnd::endDuringStartUp()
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
    expectStopOnceInAll(home);
}

TAVO_TEST_GUILESS_MAIN(TestSystemEnd)
#include "tst_systemend.moc"

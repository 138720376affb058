#include "privatexserver.h"
#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {

const QString stopPath = "/timers/change-dta-end";
constexpr int runs = 10;
// Room beside the main window for a region of the desktop.
const QSize recordingScreen(1920, 1080);

// The last lines of the log, where the reason for the end stands.
QString lastLines(const QString &log, int count)
{
    const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
    return lines.mid(qMax(0, lines.size() - count)).join('\n');
}

// Where the X server has the window (no window manager frames it).
QRect windowGeometry(const QString &window)
{
    const QString shell = ProgramDriver::xdotool({"getwindowgeometry", "--shell", window});
    const auto value = [&shell](const QString &name) {
        return QRegularExpression("^" + name + "=(-?\\d+)$", QRegularExpression::MultilineOption)
            .match(shell)
            .captured(1)
            .toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// The X server's picture of the screen in `area`: what a grab of the root window, as the
// recorder's, reads there.
QImage screenPicture(const QRect &area)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("screen.png");
    runProcess(
        "import",
        {"-window", "root", "-crop",
         QString("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
         "+repage", file},
        QProcessEnvironment::systemEnvironment());
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// Whether the X server shows the noise picture's own pixels in `area` within the (scaled)
// time. Every look reads the screen, which takes a while: the wait counts real time.
bool showsNoise(const QRect &area, const QString &noise, int timeoutMs)
{
    const QImage wanted = QImage(noise).copy(area).convertToFormat(QImage::Format_RGB32);
    QElapsedTimer waited;
    waited.start();
    while (screenPicture(area) != wanted) {
        if (waited.elapsed() > scaledMs(timeoutMs))
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace

// The X server of the real program goes away: Qt's X plug-in ends the process with
// exit(1). It ends so every time, never by a signal, with the reason last in its log, and
// what its outbox held is sent at the next start. Each run has an X server of its own.
class TestLostXServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void atTheSignInWindow();
    void onTheMainPage();
    void whileTheMainPageIsBuilt();
    void whileTracking();
    void queuedStopIsSentAtTheNextStart();
    void runningTimerStopIsSentAtTheNextStart();
    void duringAnAction_data();
    void duringAnAction();
    void duringARegionRecording();

private:
    // Starts the program in `home` on a new X server of its own; the driver's tools
    // (xdotool) work on that server from here on.
    QProcess *startOnOwnServer(ProgramHome &home, const QSize &screen = QSize(1024, 768));
    // Takes the X server away and checks how the program ended.
    void loseServer(ProgramHome &home, QProcess *p);
    // Starts the program again: timer 300's stop reaches the service once, then it quits.
    void expectStopOnceAtTheNextStart(ProgramHome &home);
    // Signs in as the fixture's user and waits for the main page; its window id.
    QString signInToMainPage(ProgramHome &home, QProcess *p);
    // Opens the first ticket and starts its timer with the hotkey.
    void startTracking(ProgramHome &home, const QString &main, int timersBefore);
    // Opens the recording overlay with the video hotkey, selects the region and starts
    // the recording from the overlay's record button.
    void startRegionRecording(ProgramHome &home, QProcess *p, const QRect &region);
    // Covers the desktop with the noise picture written to `noise` and answers a region of
    // it beside the main window, once the X server shows the noise there; null after a
    // failure.
    QRect noiseRegion(QProcess *p, const QString &main, const QString &noise);
    // The program's windows over `area`, for a failure message.
    QString windowsOver(QProcess *p, const QRect &area);

    ProgramFixture m_program;
    StandInService &m_service = m_program.service;
    ProgramDriver &m_driver = m_program.driver;
    QByteArray m_display;
    std::unique_ptr<PrivateXServer> m_server;
};

void TestLostXServer::initTestCase()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        QSKIP("needs Xvfb");
    m_display = qgetenv("DISPLAY");
    QVERIFY(m_program.startService());
}

void TestLostXServer::init()
{
    QVERIFY(m_program.resetService());
}

void TestLostXServer::cleanup()
{
    m_program.cleanup();
    m_server.reset();
    qputenv("DISPLAY", m_display);
}

QProcess *TestLostXServer::startOnOwnServer(ProgramHome &home, const QSize &screen)
{
    m_server = std::make_unique<PrivateXServer>(screen);
    if (!m_server->start())
        return nullptr;
    qputenv("DISPLAY", m_server->display().toLocal8Bit());
    return m_driver.start(home, m_service);
}

void TestLostXServer::loseServer(ProgramHome &home, QProcess *p)
{
    m_server->kill();
    QVERIFY2(waitForExit(p, 15000, 1), qPrintable(lastLines(home.log(), 20)));
    const QString last = lastLines(home.log(), 8);
    QVERIFY2(last.contains("The X11 connection broke"), qPrintable(last));
}

QString TestLostXServer::signInToMainPage(ProgramHome &home, QProcess *p)
{
    m_program.signIn(home, p);
    if (QTest::currentTestFailed())
        return QString();
    return m_driver.windowNamed(p, "Worked today", 15000);
}

void TestLostXServer::startTracking(ProgramHome &home, const QString &main, int timersBefore)
{
    m_program.openFirstTicket(home, main);
    if (!QTest::currentTestFailed())
        m_program.startTimer(timersBefore);
}

void TestLostXServer::atTheSignInWindow()
{
    for (int run = 0; run < runs && !QTest::currentTestFailed(); ++run) {
        ProgramHome home;
        QProcess *p = startOnOwnServer(home);
        QVERIFY(p);
        QVERIFY2(!m_driver.windowOf(p).isEmpty(), qPrintable(home.logTail()));
        QVERIFY(home.waitForLog("Event loop running"));
        loseServer(home, p);
    }
}

// The first run signs in; the later ones start on the main page with the kept token.
void TestLostXServer::onTheMainPage()
{
    ProgramHome home;
    for (int run = 0; run < runs && !QTest::currentTestFailed(); ++run) {
        const int issues = m_service.received("GET", "/issues").size();
        QProcess *p = startOnOwnServer(home);
        QVERIFY(p);
        if (run == 0)
            m_program.signIn(home, p);
        QVERIFY(!m_driver.windowNamed(p, "Worked today", 15000).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_service.received("GET", "/issues").size() > issues,
                                 scaledMs(10000));
        loseServer(home, p);
    }
}

// Signed in on a new account, the program builds its main page. Its interface thread
// waits on nothing slow meanwhile: the media framework, whose first start rebuilds its
// plug-in registry through a helper process for seconds, starts on a thread of its own.
void TestLostXServer::whileTheMainPageIsBuilt()
{
    for (int run = 0; run < 3 && !QTest::currentTestFailed(); ++run) {
        QVERIFY(m_service.reset());
        ProgramHome home;
        QProcess *p = startOnOwnServer(home);
        QVERIFY(p);
        m_program.signIn(home, p);
        QVERIFY(home.waitForLog("LoginAPI Finished", scaledMs(15000)));
        loseServer(home, p);
    }
}

void TestLostXServer::whileTracking()
{
    for (int run = 0; run < runs && !QTest::currentTestFailed(); ++run) {
        QVERIFY(m_service.reset());
        ProgramHome home;
        QProcess *p = startOnOwnServer(home);
        QVERIFY(p);
        const QString main = signInToMainPage(home, p);
        QVERIFY(!main.isEmpty());
        startTracking(home, main, 0);
        QVERIFY(home.waitForLog("actions queue finished"));
        loseServer(home, p);
    }
}

// A stop queued while the service is away stays in the outbox through the lost server
// and reaches the service once at the next start.
void TestLostXServer::queuedStopIsSentAtTheNextStart()
{
    ProgramHome home;
    QProcess *p = startOnOwnServer(home);
    QVERIFY(p);
    const QString main = signInToMainPage(home, p);
    QVERIFY(!main.isEmpty());
    startTracking(home, main, 0);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(home.waitForLog("actions queue finished"));
    m_service.stop();
    ProgramDriver::key("ctrl+alt+w");
    QVERIFY(home.waitForLog("sendToApi ACTION_STOP"));
    loseServer(home, p);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(m_service.start());
    QVERIFY(m_service.received("PUT", stopPath).isEmpty());
    expectStopOnceAtTheNextStart(home);
}

// The timer runs when the X server goes: its stop is stored before the process ends and
// reaches the service once, at the next start.
void TestLostXServer::runningTimerStopIsSentAtTheNextStart()
{
    ProgramHome home;
    QProcess *p = startOnOwnServer(home);
    QVERIFY(p);
    const QString main = signInToMainPage(home, p);
    QVERIFY(!main.isEmpty());
    startTracking(home, main, 0);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(home.waitForLog("actions queue finished"));
    loseServer(home, p);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(home.log().contains("the display is gone: the running timer's stop waits"));
    QVERIFY(m_service.received("PUT", stopPath).isEmpty());

    expectStopOnceAtTheNextStart(home);
}

void TestLostXServer::expectStopOnceAtTheNextStart(ProgramHome &home)
{
    QProcess *p = startOnOwnServer(home);
    QVERIFY(p);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), 1, scaledMs(15000));
    QCOMPARE(m_service.received("PUT", stopPath).first().query.queryItemValue("id"),
             QString("300"));
    QTest::qWait(500);
    QCOMPARE(m_service.received("PUT", stopPath).size(), 1);
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestLostXServer::duringAnAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("screenshot overlay") << "screenshot";
    QTest::newRow("sign-out") << "sign-out";
}

void TestLostXServer::duringAnAction()
{
    QFETCH(QString, action);
    // A sign-out takes the token: every run signs in in a home of its own.
    for (int run = 0; run < 3 && !QTest::currentTestFailed(); ++run) {
        QVERIFY(m_service.reset());
        ProgramHome home;
        QProcess *p = startOnOwnServer(home);
        QVERIFY(p);
        const QString main = signInToMainPage(home, p);
        QVERIFY(!main.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/issues").isEmpty(), scaledMs(10000));
        if (action == "screenshot") {
            const QStringList before = m_driver.windowsOf(p);
            // The capture overlay grabs the desktop as it opens.
            ProgramDriver::key("alt+1");
            QVERIFY(!m_driver.newWindowOf(p, before, scaledMs(5000)).isEmpty());
        } else {
            // A request of the main page meets an ended session: the program signs out.
            QVERIFY(m_service.script("GET", "/events/counts-by-project-unread",
                                     Reply::withJson(401, QJsonObject())));
            QVERIFY(m_service.socketEmit("dashboard_event", QJsonObject()));
            QVERIFY(home.waitForLog("MainWindow: signing out"));
        }
        loseServer(home, p);
    }
}

void TestLostXServer::startRegionRecording(ProgramHome &home, QProcess *p, const QRect &region)
{
    const QStringList before = m_driver.windowsOf(p);
    const int focused = home.log().count("CaptureFrame focus in");
    ProgramDriver::key("ctrl+shift+grave");
    const QString overlay = m_driver.newWindowOf(p, before, scaledMs(5000));
    QVERIFY(!overlay.isEmpty());
    // Given the keyboard, the overlay takes the pointer's presses too.
    QTRY_VERIFY_WITH_TIMEOUT(home.log().count("CaptureFrame focus in") > focused, scaledMs(5000));
    const QPoint from = region.topLeft();
    const QPoint to = region.bottomRight();
    const QPoint midway = (from + to) / 2;
    ProgramDriver::xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()),
                            "mousedown", "1", "mousemove", QString::number(midway.x()),
                            QString::number(midway.y()), "mousemove", QString::number(to.x()),
                            QString::number(to.y()), "mouseup", "1"});
    // The record button's red disc, once the region is chosen.
    const QRgb red = qRgb(0xff, 0x04, 0x40);
    QRect button;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(button = ProgramDriver::colourBounds(m_driver.grab(overlay), red)).isNull(),
        scaledMs(15000));
    // The first click starts the countdown, the second skips it.
    ProgramDriver::clickAt(overlay, button.center().x(), button.center().y());
    QTest::qWait(200);
    ProgramDriver::clickAt(overlay, button.center().x(), button.center().y());
    QVERIFY(home.waitForLog("CaptureFrame recording"));
}

QString TestLostXServer::windowsOver(QProcess *p, const QRect &area)
{
    QStringList over;
    for (const QString &w : m_driver.windowsOf(p)) {
        const QRect g = windowGeometry(w);
        if (g.intersects(area))
            over << QString("\"%1\" at %2,%3 %4x%5")
                        .arg(ProgramDriver::windowName(w))
                        .arg(g.x())
                        .arg(g.y())
                        .arg(g.width())
                        .arg(g.height());
    }
    return QString(
               "The screen's area %1,%2 %3x%4 is not the noise; the program's windows over it: %5")
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height())
        .arg(over.isEmpty() ? "none" : over.join("; "));
}

QRect TestLostXServer::noiseRegion(QProcess *p, const QString &main, const QString &noise)
{
    const QSize screen = m_server->screenSize();
    // Noise of the screen's size and depth: the root window shows exactly its pixels.
    const QString screenSize = QString("%1x%2").arg(screen.width()).arg(screen.height());
    if (runProcess("convert",
                   {"-size", screenSize, "xc:", "+noise", "Random", "-depth", "8", noise},
                   QProcessEnvironment::systemEnvironment())
            .exitCode != 0) {
        qWarning("no noise picture");
        return QRect();
    }
    // It sets the root window's picture and ends with code 1.
    if (!runProcess("display", {"-window", "root", noise}, QProcessEnvironment::systemEnvironment())
             .started) {
        qWarning("display did not start");
        return QRect();
    }
    // In the middle of the wider space beside the main window: the program keeps its
    // window inside the screen, which leaves room for both.
    const QRect window = windowGeometry(main);
    const int leftRoom = window.left();
    const int rightRoom = screen.width() - window.x() - window.width();
    const QSize size(320, 240);
    if (qMax(leftRoom, rightRoom) < size.width() + 80) {
        qWarning() << "No room for a region beside the main window at" << window;
        return QRect();
    }
    const int left = leftRoom >= rightRoom ? (leftRoom - size.width()) / 2
                                           : screen.width() - (rightRoom + size.width()) / 2;
    const QRect region(QPoint(left, 150), size);
    if (!showsNoise(region, noise, 10000)) {
        qWarning().noquote() << windowsOver(p, region);
        return QRect();
    }
    return region;
}

// The X server goes while a region recording runs, its grab and encoder threads at work:
// the process ends as it does elsewhere, and what it wrote never has the name of a
// finished recording (a hidden partial file may stay).
void TestLostXServer::duringARegionRecording()
{
    for (int run = 0; run < 3 && !QTest::currentTestFailed(); ++run) {
        QVERIFY(m_service.reset());
        ProgramHome home;
        QTemporaryDir videos;
        QVERIFY(videos.isValid());
        {
            QSettings s(home.home().settingsFile(), QSettings::IniFormat);
            s.setValue("AppSettings/recordingDir", videos.path());
            s.setValue("AppSettings/screenCaptureMethod", 1);
            s.setValue("AppSettings/useAudioDevice", false);
        }
        QProcess *p = startOnOwnServer(home, recordingScreen);
        QVERIFY(p);
        const QString main = signInToMainPage(home, p);
        QVERIFY(!main.isEmpty());
        // Its title names the main page while the program still sizes and places the
        // window; once the page asks for its tickets, the window is where it stays.
        QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/issues").isEmpty(), scaledMs(10000));
        // A region of noise: every key frame is large, so the encoder's output reaches the
        // file at once. A region of the main window's still page gives frames so small
        // that the file grows only after minutes.
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        const QString noise = pictures.filePath("noise.png");
        const QRect region = noiseRegion(p, main, noise);
        QVERIFY(!region.isNull());
        startRegionRecording(home, p, region);
        if (QTest::currentTestFailed())
            return;
        // What the recorder grabs: the desktop, once the overlay lets it show through.
        const QRect inside = region.adjusted(4, 4, -4, -4);
        if (!showsNoise(inside, noise, 10000))
            QFAIL(qPrintable(windowsOver(p, inside)));
        // Pictures reach the file: the grab and the encoder run.
        const QDir folder(videos.path());
        const auto written = [&folder] {
            qint64 bytes = 0;
            for (const QFileInfo &f : folder.entryInfoList(QDir::Files | QDir::Hidden))
                bytes += f.size();
            return bytes;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(written() > 4096, qPrintable(QString::number(written())),
                                  scaledMs(60000));
        loseServer(home, p);
        const QStringList recordings = folder.entryList({"*.mp4"}, QDir::Files | QDir::Hidden);
        QVERIFY2(recordings.isEmpty(),
                 qPrintable(folder.entryList(QDir::Files | QDir::Hidden).join(", ")));
    }
}

TAVO_TEST_GUILESS_MAIN(TestLostXServer)
#include "tst_lostxserver.moc"

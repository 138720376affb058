// The real program's region recording ending badly: killed while it records, the next
// start removes the unfinished file it left and nothing else of the folder; failed on a
// full disk, the record and capture hotkeys bring the one message to the front instead
// of opening a new overlay over it. And the whole screen recorded by a click on the
// record button.
#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"
#include "smalldisk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>
#include "testmain.h"

#include <xcb/xcb.h>

namespace {

const QString videoHotkey = QStringLiteral("ctrl+shift+grave");
const QString captureHotkey = QStringLiteral("alt+1");
const QString messageTitle = QStringLiteral("Tavo Time Tracker");

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

QSize windowSize(const QString &window)
{
    const QString shell = ProgramDriver::xdotool({"getwindowgeometry", "--shell", window});
    const QRegularExpression w("WIDTH=(\\d+)"), h("HEIGHT=(\\d+)");
    return QSize(w.match(shell).captured(1).toInt(), h.match(shell).captured(1).toInt());
}

QSize screenSize()
{
    const QStringList s =
        ProgramDriver::xdotool({"getdisplaygeometry"}).split(' ', Qt::SkipEmptyParts);
    return s.size() == 2 ? QSize(s.at(0).toInt(), s.at(1).toInt()) : QSize();
}

// The root window's children, bottom first: the stacking order of top-level windows on a
// server without a window manager.
QList<quint32> stackingOrder()
{
    QList<quint32> order;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return order;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            order << children[i];
        free(tree);
    }
    xcb_disconnect(c);
    return order;
}

// Of the windows, the one highest in the stacking order.
QString topmost(const QStringList &windows)
{
    const QList<quint32> order = stackingOrder();
    QString top;
    int best = -1;
    for (const QString &w : windows) {
        const int at = order.indexOf(w.toUInt());
        if (at > best) {
            best = at;
            top = w;
        }
    }
    return top;
}

// Covers the root window with noise: every key frame of a region is large, so the
// encoder's output reaches the file at once.
bool noiseDesktop(const QString &folder)
{
    const QString noise = QDir(folder).filePath("noise.png");
    if (runProcess("convert", {"-size", "1024x768", "xc:", "+noise", "Random", noise},
                   QProcessEnvironment::systemEnvironment())
            .exitCode != 0)
        return false;
    // It sets the root window's picture and ends with code 1.
    return runProcess("display", {"-window", "root", noise},
                      QProcessEnvironment::systemEnvironment())
        .started;
}

} // namespace

class TestProgramRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void killedRecordingIsRemovedAtTheNextStart();
    void hotkeysOverTheFailureMessageRaiseIt();
    void wholeScreenIsRecordedByAClick();

private:
    // Settings of a run that records into folder, without sound.
    static void recordInto(ProgramHome &home, const QString &folder);
    QString signInToMainPage(ProgramHome &home, QProcess *p);
    // The video hotkey and its overlay once it has the keyboard; empty when it does not
    // show, or shows beside another.
    QString openVideoOverlay(ProgramHome &home, QProcess *p);
    // The video hotkey, a region dragged out left of the main window, and the record
    // button clicked twice (start, skip the countdown).
    void startRegionRecording(ProgramHome &home, QProcess *p, const QString &main);
    // The program's visible windows that cover the whole screen.
    QStringList fullScreenWindows(QProcess *p);
    // The program's visible windows named exactly as its message box.
    QStringList messageWindows(QProcess *p);

    ProgramFixture m_program;
    ProgramDriver &m_driver = m_program.driver;
    QTemporaryDir m_pictures;
};

void TestProgramRecording::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QVERIFY(m_pictures.isValid());
    QVERIFY(m_program.startService());
    QVERIFY(noiseDesktop(m_pictures.path()));
}

void TestProgramRecording::init()
{
    QVERIFY(m_program.resetService());
}

void TestProgramRecording::cleanup()
{
    m_program.cleanup();
}

void TestProgramRecording::recordInto(ProgramHome &home, const QString &folder)
{
    QSettings s(home.home().settingsFile(), QSettings::IniFormat);
    s.setValue("AppSettings/recordingDir", folder);
    s.setValue("AppSettings/screenCaptureMethod", 1);
    s.setValue("AppSettings/useAudioDevice", false);
    s.setValue("AppSettings/galleryVisibleAfterScreenshot", 0);
}

QString TestProgramRecording::signInToMainPage(ProgramHome &home, QProcess *p)
{
    m_program.signIn(home, p);
    if (QTest::currentTestFailed())
        return QString();
    return m_driver.windowNamed(p, "Worked today", 15000);
}

QStringList TestProgramRecording::fullScreenWindows(QProcess *p)
{
    const QSize full = screenSize();
    QStringList found;
    for (const QString &w : m_driver.windowsOf(p)) {
        if (windowSize(w) == full)
            found << w;
    }
    return found;
}

QStringList TestProgramRecording::messageWindows(QProcess *p)
{
    QStringList found;
    for (const QString &w : m_driver.windowsOf(p)) {
        if (ProgramDriver::windowName(w) == messageTitle)
            found << w;
    }
    return found;
}

QString TestProgramRecording::openVideoOverlay(ProgramHome &home, QProcess *p)
{
    if (!fullScreenWindows(p).isEmpty())
        return QString();
    const int focused = home.log().count("CaptureFrame focus in");
    ProgramDriver::key(videoHotkey);
    // Shown and given the keyboard: the pointer's presses are the overlay's.
    QStringList overlays;
    QElapsedTimer waited;
    waited.start();
    do {
        QTest::qWait(50);
        if (home.log().count("CaptureFrame focus in") > focused)
            overlays = fullScreenWindows(p);
    } while (overlays.isEmpty() && waited.elapsed() < scaledMs(5000));
    return overlays.size() == 1 ? overlays.first() : QString();
}

void TestProgramRecording::startRegionRecording(ProgramHome &home, QProcess *p,
                                                const QString &main)
{
    const QString overlay = openVideoOverlay(home, p);
    QVERIFY(!overlay.isEmpty());
    // Beside the main window, whose plain picture would fill the file slowly.
    const QString shell = ProgramDriver::xdotool({"getwindowgeometry", "--shell", main});
    const int mainLeft = QRegularExpression("X=(-?\\d+)").match(shell).captured(1).toInt();
    const int left = mainLeft > 400 ? 40 : screenSize().width() - 380;
    ProgramDriver::xdotool({"mousemove", QString::number(left), "150", "mousedown", "1",
                            "mousemove", QString::number(left + 100), "220", "mousemove",
                            QString::number(left + 320), "390", "mouseup", "1"});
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

void TestProgramRecording::killedRecordingIsRemovedAtTheNextStart()
{
    ProgramHome home;
    QTemporaryDir videos;
    QVERIFY(videos.isValid());
    const QDir folder(videos.path());
    // The user's own files, and another program's unfinished ones, stay as they are.
    const QStringList others{".x.part", "clip.mp4.part", ".trim-0123456789ABCDEF.part",
                             ".Tavo_1312_2105-0123456789abcde.part", "Tavo_1312_2105.mp4"};
    QHash<QString, QByteArray> kept;
    for (const QString &name : others) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not the program's: " + name.toUtf8());
        file.close();
        kept[name] = digest(file.fileName());
    }
    recordInto(home, videos.path());

    QProcess *p = m_driver.start(home, m_program.service);
    const QString main = signInToMainPage(home, p);
    QVERIFY(!main.isEmpty());
    startRegionRecording(home, p, main);
    if (QTest::currentTestFailed())
        return;
    // The recording writes its hidden file; the program is killed meanwhile.
    const QRegularExpression partName("^\\.Tavo_\\d{4}_\\d{4}-[0-9a-f]{16}\\.part$");
    QString part;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QFileInfo &f : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
                if (partName.match(f.fileName()).hasMatch() && f.size() > 4096) {
                    part = f.filePath();
                    return true;
                }
            }
            return false;
        }(),
        scaledMs(60000));
    p->kill();
    QVERIFY(p->waitForFinished(10000));
    QVERIFY(QFileInfo::exists(part));
    const qint64 size = QFileInfo(part).size();

    p = m_driver.start(home, m_program.service);
    QVERIFY(home.waitForLog(QStringLiteral("Removed the unfinished file %1 of %2 bytes")
                                .arg(part)
                                .arg(size)));
    QVERIFY(!QFileInfo::exists(part));
    QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
    QStringList expected = others;
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    for (const QString &name : others)
        QCOMPARE(digest(folder.filePath(name)), kept.value(name));
    QCOMPARE(home.log().count("Removed the unfinished file"), 1);
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestProgramRecording::hotkeysOverTheFailureMessageRaiseIt()
{
    SmallDisk disk;
    if (!disk.mount(1024 * 1024))
        QSKIP("mounting a tmpfs needs root");
    QVERIFY(disk.leaveFree(64 * 1024));
    ProgramHome home;
    recordInto(home, disk.path());

    QProcess *p = m_driver.start(home, m_program.service);
    const QString main = signInToMainPage(home, p);
    QVERIFY(!main.isEmpty());
    startRegionRecording(home, p, main);
    if (QTest::currentTestFailed())
        return;
    // The disk fills: the recording stops by itself and says so once.
    QTRY_COMPARE_WITH_TIMEOUT(messageWindows(p).size(), 1, scaledMs(30000));
    const QString message = messageWindows(p).first();
    QTRY_VERIFY_WITH_TIMEOUT(fullScreenWindows(p).isEmpty(), scaledMs(10000));

    for (const QString &hotkey : {videoHotkey, captureHotkey, videoHotkey}) {
        // Something else of the program's comes over the message first.
        ProgramDriver::xdotool({"windowraise", main});
        QTRY_COMPARE(topmost(m_driver.windowsOf(p)), main);
        const int raisedBefore = home.log().count("a failure message is open");
        ProgramDriver::key(hotkey);
        QVERIFY(home.waitForLog("a failure message is open"));
        QTRY_COMPARE(home.log().count("a failure message is open"), raisedBefore + 1);
        QTRY_COMPARE(topmost(m_driver.windowsOf(p)), message);
        // No overlay comes up over it, not even a moment later.
        QTest::qWait(scaledMs(1000));
        QCOMPARE(fullScreenWindows(p), QStringList());
        QCOMPARE(topmost(m_driver.windowsOf(p)), message);
        QCOMPARE(messageWindows(p), QStringList{message});
    }
    QCOMPARE(home.log().count("CaptureFrame:: show error dialog"), 1);

    // Once the message is closed (it has the keyboard now), the hotkey opens the overlay
    // again.
    ProgramDriver::key("Escape");
    QTRY_VERIFY_WITH_TIMEOUT(!m_driver.windowsOf(p).contains(message), scaledMs(5000));
    ProgramDriver::key(captureHotkey);
    QTRY_COMPARE_WITH_TIMEOUT(fullScreenWindows(p).size(), 1, scaledMs(5000));
    ProgramDriver::key("Escape");
    QTRY_VERIFY_WITH_TIMEOUT(fullScreenWindows(p).isEmpty(), scaledMs(5000));
    QVERIFY(ProgramDriver::quit(home, p));
}

// The whole screen dragged out corner to corner, with the corner controls where they are
// at first (bottom right): the record button shows whole, a click on it starts the
// countdown and then the recording, and the file holds the whole screen.
void TestProgramRecording::wholeScreenIsRecordedByAClick()
{
    ProgramHome home;
    QTemporaryDir videos;
    QVERIFY(videos.isValid());
    recordInto(home, videos.path());
    QProcess *p = m_driver.start(home, m_program.service);
    const QString main = signInToMainPage(home, p);
    QVERIFY(!main.isEmpty());

    const QString overlay = openVideoOverlay(home, p);
    QVERIFY(!overlay.isEmpty());
    const QSize screen = screenSize();
    QCOMPARE(screen, QSize(1920, 1080));
    ProgramDriver::xdotool({"mousemove", "0", "0", "mousedown", "1", "mousemove", "960", "540",
                            "mousemove", QString::number(screen.width() - 1),
                            QString::number(screen.height() - 1), "mouseup", "1"});
    const QRgb red = qRgb(0xff, 0x04, 0x40);
    QRect disc;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(disc = ProgramDriver::colourBounds(m_driver.grab(overlay), red)).isNull(),
        scaledMs(15000));
    // Nothing covers a part of it.
    QCOMPARE(disc.width(), disc.height());
    ProgramDriver::clickAt(overlay, disc.center().x(), disc.center().y());
    QVERIFY2(home.waitForLog("CaptureFrame recording QSize(1920, 1080)", scaledMs(15000)),
             qPrintable(home.logTail()));

    // Once the recording has written its first picture, the video hotkey stops it.
    const QDir folder(videos.path());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QFileInfo &f : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
                if (f.fileName().endsWith(".part") && f.size() > 4096)
                    return true;
            }
            return false;
        }(),
        scaledMs(60000));
    ProgramDriver::key(videoHotkey);
    QStringList files;
    QTRY_VERIFY_WITH_TIMEOUT((files = folder.entryList({"Tavo_*.mp4"}, QDir::Files)).size() == 1,
                             scaledMs(30000));
    const ProcessResult probe =
        runProcess("ffprobe",
                   {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                    "-of", "csv=p=0", folder.filePath(files.first())},
                   QProcessEnvironment::systemEnvironment());
    QCOMPARE(probe.exitCode, 0);
    QCOMPARE(probe.out.trimmed(), QByteArray("1920,1080"));
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestProgramRecording)
#include "tst_programrecording.moc"

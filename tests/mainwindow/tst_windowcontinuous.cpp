// The main window's continuous recording on a private X server, driven through the tray
// actions: saves read back with ffprobe, restarts, failures and their messages.
#include "clockscreen.h"
#include "mediaprobe.h"

#include "app/globals.h"
#include "app/privatefiles.h"
#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "mainwindow/mainwindow.h"
#include "processrunner.h"
#include "recording/continuosrecorder.h"
#include "recording/nativescreenrecorder.h"
#include "recording/recordingclock.h"
#include "recording/screenshotencoder.h"
#include "settings/settings.h"
#include "testhome.h"
#include "widgets/infodialog.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <atomic>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
std::atomic<int> g_reads{0};

// Reads 20 pictures, then reports a lost input.
int failingReader(AVFormatContext *context, AVPacket *packet)
{
    if (++g_reads > 20)
        return AVERROR(EIO);
    return av_read_frame(context, packet);
}

struct Frame
{
    double time = 0;
    bool key = false;
};

QVector<Frame> frames(const QString &path)
{
    const QByteArray out = MediaProbe::run(
        QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "frame=pts_time,key_frame", "-of", "csv=p=0", path});
    QVector<Frame> result;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2)
            continue;
        result.append(Frame{fields.at(1).toDouble(), fields.at(0) == "1"});
    }
    return result;
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

bool run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
} // namespace

class TestWindowContinuous : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void saveGivesTheLastStretchAndResumes();
    void screensAreLogged();
    void geometryChangeRestartsOnce_data();
    void geometryChangeRestartsOnce();
    void folderThatCannotTakeTheCopy();
    void startFailureIsShownAndALaterToggleWorks_data();
    void startFailureIsShownAndALaterToggleWorks();
    void recorderEndingByItselfTurnsTheSettingOff();
    void togglesAndSavesWhileBusyAreDropped();

private:
    void makeWindow();
    // Saves into a folder that cannot be made and returns the message's text.
    QString saveIntoBlockedFolder(const QString &blocked);
    QTemporaryDir *recordings() { return m_recordings.data(); }
    void toggle() { Globals::instance()->trayActions()->continuousRecording()->trigger(); }
    void save() { Globals::instance()->trayActions()->saveLastScreenRecording()->trigger(); }
    // Running: a recorder exists and nothing is under way.
    bool running() const
    {
        return m_window->runningContinuousRecorder() && !m_window->continuousBusy() &&
               !Globals::instance()->isContinuousRecording();
    }
    bool settled() const
    {
        return !m_window->continuousBusy() && !Globals::instance()->isContinuousRecording();
    }
    QList<InfoDialog *> messages() const
    {
        return m_window->findChildren<InfoDialog *>(QStringLiteral("continuousRecordingMessage"));
    }
    QStringList savedFiles() const
    {
        return QDir(m_recordings->path()).entryList({"contiuous_*.mp4"}, QDir::Files, QDir::Name);
    }
    QString trayText() const
    {
        return Globals::instance()->trayActions()->continuousRecording()->text();
    }

    QScopedPointer<TestHome> m_home;
    QScopedPointer<QTemporaryDir> m_recordings;
    QScopedPointer<MainWindow> m_window;
    QList<ScreenFacts> m_screens;
    QString m_mount;
};

void TestWindowContinuous::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the private X server of with-xvfb.sh");
    QVERIFY(setUpWindowTest());
}

void TestWindowContinuous::init()
{
    g_reads = 0;
    NativeScreenRecorder::setPacketReader(nullptr);
    ScreenshotEncoder::setRateWindowMs(0);
    ScreenshotEncoder::resetBufferLimits();
    m_home.reset(new TestHome);
    m_recordings.reset(new QTemporaryDir);
    QVERIFY(m_recordings->isValid());
    Settings *settings = Globals::instance()->settings();
    settings->setUseAudioDevice(false);
    settings->setVideorecMaxFPS(10);
    settings->setScreenCaptureMethod(1);
    settings->setRecordingDir(m_recordings->path());
    m_screens = {{nullptr, QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720), QSizeF(340, 190)}};
    setScreenListSource([this] { return m_screens; });
    makeWindow();
}

void TestWindowContinuous::makeWindow()
{
    m_window.reset(new MainWindow);
    // The tray's switch is the settings page's.
    m_window->createSettingsForm();
    // No selector here: the region is set by the test.
    m_window->setContinuousRegionChooser({});
    m_window->setContinuousRegion(QRect(0, 0, 320, 240));
}

void TestWindowContinuous::cleanup()
{
    m_window.reset();
    Settings *settings = Globals::instance()->settings();
    // The handler went with the window: the switch is reset for the next test.
    settings->setAllowContinuousRecord(false);
    Globals::instance()->setContinuousRecording(false);
    Globals::instance()->trayActions()->continuousRecording()->setText(
        QStringLiteral("Start continuous recording"));
    setScreenListSource({});
    NativeScreenRecorder::setPacketReader(nullptr);
    ScreenshotEncoder::setRateWindowMs(0);
    ScreenshotEncoder::resetBufferLimits();
    if (!m_mount.isEmpty()) {
        run("umount", {m_mount});
        QDir().rmdir(m_mount);
        m_mount.clear();
    }
    m_recordings.reset();
    m_home.reset();
}

void TestWindowContinuous::cleanupTestCase()
{
    shutDownWindowTest();
}

void TestWindowContinuous::saveGivesTheLastStretchAndResumes()
{
    ClockScreen clock;
    clock.show();
    Settings *settings = Globals::instance()->settings();
    settings->setVideorecMaxFPS(30);
    // The packet rate is counted over 1 s: at 30 fps the limit becomes 300 packets.
    ScreenshotEncoder::setRateWindowMs(1000);
    m_window->setContinuousRegion(QRect(0, 0, 640, 360));

    toggle();
    QVERIFY(settings->allowContinuousRecord());
    QCOMPARE(trayText(), QStringLiteral("Stop continuous recording"));
    QVERIFY(Globals::instance()->trayActions()->saveLastScreenRecording()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    // Past the limit in force: the oldest groups have gone out.
    QTest::qWait(14000);
    // 30 or 31 packets fall in a window just over 1 s: 300 or 400.
    const int limitBefore = ScreenshotEncoder::packetLimit();
    const int bufferedBefore = m_window->runningContinuousRecorder()->bufferedPackets();
    const qint64 savedAt = RecordingClock::now();
    save();
    const int limit = qMax(limitBefore, ScreenshotEncoder::packetLimit());
    QVERIFY2(limit >= 100 && limit <= 400, qPrintable(QString::number(limit)));
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, scaledMs(10000));
    QElapsedTimer sinceSave;
    sinceSave.start();
    const QString first = recordings()->filePath(savedFiles().first());
    QVERIFY2(QRegularExpression("/contiuous_\\d{4}_\\d{4}_\\d{2}\\.mp4$").match(first).hasMatch(),
             qPrintable(first));

    // Resumes 1000 ms after the save, without asking for a region.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->runningContinuousRecorder(), scaledMs(4000));
    const qint64 resumedAfter = sinceSave.elapsed();
    QVERIFY2(resumedAfter >= 800, qPrintable(QString::number(resumedAfter)));

    const QVector<Frame> saved = frames(first);
    // The whole buffer from its first key packet (a group starts within 30 packets), however
    // many packets a second this machine made; and more than a group.
    QVERIFY2(saved.size() >= qMax(bufferedBefore - 29, 31),
             qPrintable(QStringLiteral("%1 of %2").arg(saved.size()).arg(bufferedBefore)));
    QVERIFY2(saved.size() <= limit + 30 + 1, qPrintable(QString::number(saved.size())));
    QVERIFY(saved.first().key);
    QCOMPARE(saved.first().time, 0.0);
    const QVector<qint64> codes = ClockScreen::timecodes(first);
    QVERIFY(!codes.isEmpty());
    const qint64 lastCode = codes.last();
    // The clock has 20 bits: compare within its wrap.
    const qint64 mask = (qint64(1) << ClockScreenCode::bits) - 1;
    const qint64 behind = ((savedAt & mask) - lastCode) & mask;
    // The encoder's look-ahead holds back a number of frames, not of milliseconds: at most a
    // second at 30 frames a second, longer where this machine made fewer.
    const double frameMs = saved.size() > 1
                               ? 1000.0 * (saved.last().time - saved.first().time) / (saved.size() - 1)
                               : 0.0;
    QVERIFY2(behind <= qMax(1000.0, 30 * frameMs),
             qPrintable(QStringLiteral("%1 ms behind, a frame every %2 ms").arg(behind).arg(frameMs)));

    // The coming seconds' names are taken: the second save gets "_2".
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 30; ++s) {
        QFile taken(recordings()->filePath(QStringLiteral("contiuous_") +
                                           now.addSecs(s).toString(QStringLiteral("ddMM_HHmm_ss")) +
                                           QStringLiteral(".mp4")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
    }
    const int before = savedFiles().size();
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QTest::qWait(2000);
    save();
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), before + 1, scaledMs(10000));
    const QStringList second = savedFiles().filter(QRegularExpression("_2\\.mp4$"));
    QCOMPARE(second.size(), 1);
    QVERIFY(frames(recordings()->filePath(second.first())).size() >= 10);
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QVERIFY(messages().isEmpty());
    QVERIFY(settings->allowContinuousRecord());
}

void TestWindowContinuous::screensAreLogged()
{
    m_window.reset();
    WindowLog log;
    m_window.reset(new MainWindow);
    // The tray's switch is the settings page's.
    m_window->createSettingsForm();
    MainWindow &window = *m_window;
    QVERIFY2(log.text().contains("primary screen geometry: QRect(0,0 1280x720)"),
             qPrintable(log.text()));
    QVERIFY(log.text().contains("available virtual geometry:"));
    QCOMPARE(WindowLog::count("screen 0 ( QScreen("), 1);
    // A change of the virtual geometry is logged and restarts nothing while off.
    QSignalSpy changed(&window, &MainWindow::virtualScreenGeometryChanged);
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(QMetaObject::invokeMethod(screen, "virtualGeometryChanged",
                                      Q_ARG(QRect, QRect(0, 0, 1280, 720))));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(WindowLog::count("virtual geometry changed"), 1);
    QVERIFY(!window.runningContinuousRecorder());
}

void TestWindowContinuous::geometryChangeRestartsOnce_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<int>("restarts");
    QTest::newRow("desktop grows") << QRect(0, 0, 1280, 700) << QRect(0, 0, 1280, 700) << 1;
    QTest::newRow("only the panel moves") << QRect(0, 0, 1280, 720) << QRect(0, 24, 1280, 696) << 0;
}

void TestWindowContinuous::geometryChangeRestartsOnce()
{
    QFETCH(QRect, geometry);
    QFETCH(QRect, available);
    QFETCH(int, restarts);
    WindowLog log;
    toggle();
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QPointer<ContinuosRecorder> first = m_window->runningContinuousRecorder();

    m_screens[0].geometry = geometry;
    m_screens[0].availableGeometry = available;
    // A burst of change signals is one change.
    emit m_window->virtualScreenGeometryChanged();
    emit m_window->virtualScreenGeometryChanged();
    emit m_window->virtualScreenGeometryChanged();
    QTest::qWait(scaledMs(2500));
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QCOMPARE(WindowLog::count("~ContinuosRecorder::destroyed"), restarts);
    QCOMPARE(first.isNull(), restarts == 1);
    // The new run keeps the region chosen before.
    QCOMPARE(m_window->runningContinuousRecorder()->area(), QRect(0, 0, 320, 240));
    QVERIFY(messages().isEmpty());
}

QString TestWindowContinuous::saveIntoBlockedFolder(const QString &blocked)
{
    Settings *settings = Globals::instance()->settings();
    settings->setRecordingDir(blocked);
    const int shown = messages().size();
    toggle();
    if (!QTest::qWaitFor([this] { return running(); }, scaledMs(5000)))
        return QStringLiteral("not running");
    QTest::qWait(2500);
    save();
    if (!QTest::qWaitFor([&] { return messages().size() == shown + 1; }, scaledMs(10000)))
        return QStringLiteral("no message");
    return messages().last()->text();
}

void TestWindowContinuous::folderThatCannotTakeTheCopy()
{
    Settings *settings = Globals::instance()->settings();
    QFile plain(recordings()->filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = plain.fileName() + QStringLiteral("/videos");

    const QString text = saveIntoBlockedFolder(blocked);
    QVERIFY2(text.startsWith(QStringLiteral("No access to folder:\n") + blocked), qPrintable(text));
    // The stretch asked for is kept, named, private, and out of the way of the next
    // recording and of the end of the program.
    const QString kept = text.section('\n', -1);
    QVERIFY2(
        kept.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/"),
        qPrintable(text));
    QVERIFY2(!kept.startsWith(PrivateFiles::processTempDir()), qPrintable(text));
    QVERIFY(!kept.endsWith(QStringLiteral("continious_tmp.mp4")));
    // Owner, group and others: read and write for the owner alone (rwx for the folder).
    QCOMPARE(int(QFile::permissions(kept)) & 0x7077, 0x6000);
    QCOMPARE(int(QFile::permissions(QFileInfo(kept).path())) & 0x7077, 0x7000);
    QVERIFY(frames(kept).size() >= 10);
    const QByteArray keptBytes = fileDigest(kept);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), scaledMs(3000));
    QVERIFY(!settings->allowContinuousRecord());
    QCOMPARE(trayText(), QStringLiteral("Start continuous recording"));
    QVERIFY(!m_window->runningContinuousRecorder());
    QTest::qWait(1500);
    QVERIFY(!m_window->runningContinuousRecorder());
    QCOMPARE(messages().size(), 1);

    // Mended: switched on again, the recording runs beside the kept file, and the next save
    // works; the kept file stays as it was.
    settings->setRecordingDir(recordings()->path());
    toggle();
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QTest::qWait(3000);
    QCOMPARE(fileDigest(kept), keptBytes);
    save();
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, scaledMs(10000));
    QCOMPARE(fileDigest(kept), keptBytes);
    QCOMPARE(messages().size(), 1);

    // Switched off: still there, byte for byte (the folder is not the one removed at exit).
    toggle();
    QTRY_VERIFY_WITH_TIMEOUT(settled(), scaledMs(5000));
    QTest::qWait(1500);
    QCOMPARE(fileDigest(kept), keptBytes);

    QCOMPARE(QDir(QFileInfo(kept).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(kept).fileName()});
}

void TestWindowContinuous::startFailureIsShownAndALaterToggleWorks_data()
{
    QTest::addColumn<bool>("privateDir");
    QTest::addColumn<QRect>("area");
    QTest::newRow("private folder cannot be made") << true << QRect(0, 0, 320, 240);
    QTest::newRow("area past the root window") << false << QRect(1000, 600, 640, 360);
}

void TestWindowContinuous::startFailureIsShownAndALaterToggleWorks()
{
    QFETCH(bool, privateDir);
    QFETCH(QRect, area);
    Settings *settings = Globals::instance()->settings();
    QTemporaryDir parent;
    bool mended = false;
    if (privateDir) {
        m_mount = parent.filePath("ro");
        QVERIFY(QDir().mkpath(m_mount));
        if (!run("mount", {"-t", "tmpfs", "-o", "ro", "tmpfs", m_mount})) {
            QDir().rmdir(m_mount);
            m_mount.clear();
            QSKIP("needs a read-only mount (root)");
        }
        const QString folder = m_mount + QStringLiteral("/private");
        const QString good = parent.filePath("good");
        m_window->setContinuousPrivateDir([folder, good, &mended] {
            const QString dir = mended ? good : folder;
            return PrivateFiles::ensureDir(dir) ? dir : QString();
        });
    }
    m_window->setContinuousRegion(area);

    toggle();
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, scaledMs(5000));
    const QString text = messages().first()->text();
    const QString head = QStringLiteral("Error starting continuous record:\n ");
    QVERIFY2(text.startsWith(head) && text.size() > head.size() + 3, qPrintable(text));
    QTRY_VERIFY_WITH_TIMEOUT(settled(), scaledMs(3000));
    QVERIFY(!m_window->runningContinuousRecorder());
    QTest::qWait(1200);
    QCOMPARE(messages().size(), 1);

    mended = true;
    m_window->setContinuousRegion(QRect(0, 0, 320, 240));
    toggle();
    QVERIFY(!settings->allowContinuousRecord());
    QTRY_VERIFY_WITH_TIMEOUT(settled(), scaledMs(3000));
    toggle();
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QCOMPARE(messages().size(), 1);
}

void TestWindowContinuous::recorderEndingByItselfTurnsTheSettingOff()
{
    WindowLog log;
    NativeScreenRecorder::setPacketReader(failingReader);
    Settings *settings = Globals::instance()->settings();
    toggle();
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, scaledMs(10000));
    QVERIFY2(
        messages().first()->text().startsWith(QStringLiteral("Continuous recording stopped:\n")),
        qPrintable(messages().first()->text()));
    QTRY_VERIFY_WITH_TIMEOUT(settled(), scaledMs(3000));
    QVERIFY(!settings->allowContinuousRecord());
    QCOMPARE(trayText(), QStringLiteral("Start continuous recording"));
    QVERIFY(!Globals::instance()->trayActions()->saveLastScreenRecording()->isVisible());
    QTest::qWait(1500);
    QCOMPARE(messages().size(), 1);
    QVERIFY(!m_window->runningContinuousRecorder());
    QVERIFY(log.text().contains("Continuous recording ended"));
}

void TestWindowContinuous::togglesAndSavesWhileBusyAreDropped()
{
    Settings *settings = Globals::instance()->settings();
    QTimer flip;
    int ticks = 0;
    connect(&flip, &QTimer::timeout, this, [&] {
        ++ticks;
        toggle();
        save();
    });
    flip.start(50);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 60, scaledMs(10000));
    flip.stop();
    // Whatever was taken ends in a state that agrees with the switch.
    QTRY_VERIFY_WITH_TIMEOUT(settled(), scaledMs(8000));
    QTest::qWait(1500);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), scaledMs(8000));
    QCOMPARE(m_window->runningContinuousRecorder() != nullptr, settings->allowContinuousRecord());
    QCOMPARE(trayText(), settings->allowContinuousRecord()
                             ? QStringLiteral("Stop continuous recording")
                             : QStringLiteral("Start continuous recording"));
    QVERIFY(messages().isEmpty());

    // The switch still works afterwards, both ways.
    const bool wasOn = settings->allowContinuousRecord();
    toggle();
    QCOMPARE(settings->allowContinuousRecord(), !wasOn);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), scaledMs(5000));
    QCOMPARE(m_window->runningContinuousRecorder() != nullptr, !wasOn);
}

TAVO_TEST_MAIN(TestWindowContinuous)
#include "tst_windowcontinuous.moc"

// Recording from the capture overlay on a private X server: opened by the real video
// hotkey, stopped by keys read through the real input hook, the file read back with
// ffprobe and ffmpeg.
#include "app/uimetrics.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/videorecindicatorlabel.h"
#include "captureframetestkit.h"
#include "recording/nativescreenrecorder.h"
#include "settings/globalhotkey.h"
#include "app/trayactions.h"
#include "settings/settings.h"
#include "smalldisk.h"
#include "tracking/keymouseeventstracker.h"
#include "widgets/infodialog.h"

#include <QAction>
#include <QApplication>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QX11Info>
#include <QtTest>
#include "testmain.h"

#include <atomic>
#include <xcb/xcb.h>

#include "../recording/mediaprobe.h"

extern "C" {
#include <libavformat/avformat.h>
}

using namespace overlaykit;

namespace {

const QColor base(200, 120, 40);
const QString videoHotkey = QStringLiteral("alt+2");
const QRect region(200, 150, 320, 240);

std::atomic<int> g_reads{0};

std::atomic<int> g_encoded{0};

void countEncoded()
{
    ++g_encoded;
}

// The X server goes away after 45 pictures.
int lostDisplayReader(AVFormatContext *context, AVPacket *packet)
{
    if (++g_reads > 45)
        return AVERROR(EIO);
    return av_read_frame(context, packet);
}

QList<InfoDialog *> openDialogs()
{
    QList<InfoDialog *> dialogs;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *dialog = qobject_cast<InfoDialog *>(w); dialog && dialog->isVisible())
            dialogs << dialog;
    }
    return dialogs;
}

// The root window's children, bottom first: the stacking order of top-level windows on a
// server without a window manager.
QList<quint32> stackingOrder()
{
    QList<quint32> order;
    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t root = QX11Info::appRootWindow();
    if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            order << children[i];
        free(tree);
    }
    return order;
}

// Whether the window lies above every other of the list.
bool onTopOf(QWidget *top, const QList<QWidget *> &others)
{
    const QList<quint32> order = stackingOrder();
    const int at = order.indexOf(quint32(top->winId()));
    for (QWidget *w : others) {
        if (w != top && order.indexOf(quint32(w->winId())) > at)
            return false;
    }
    return at >= 0;
}

// A desktop that hardly compresses: each key frame of the region is large.
QImage noise(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

} // namespace

class TestCaptureRecording : public QObject
{
    Q_OBJECT

    CaptureFrame *frame() { return Globals::instance()->captureFrame(); }

    void key(const QString &keys)
    {
        QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed);
        xdotool(QStringList{"key"} << keys.split(' '));
        QTRY_VERIFY(pressed.count() >= keys.split(' ').size());
    }

    // The video hotkey opens the overlay on the offered area; the record menu's
    // countdown ends (mode 4) and the recording starts.
    void startRecording()
    {
        QCoreApplication::processEvents();
        QVERIFY(frame());
        Globals::instance()->setLastSelectedArea(region, true);
        key(videoHotkey);
        QTRY_VERIFY(frame()->isVisible());
        QCOMPARE(frame()->frameMode(), int(CaptureFrame::RecordAreaChosen));
        auto *menu = frame()->findChild<RecordsButtonMenu *>();
        QVERIFY(menu);
        emit menu->modeSelected(4);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        baseFontPixelSize = 15;
        initUiMetrics(100);
        keepTrafficLocal();
        clearHintCounters(3);
        m_backdrop.showColour(base);
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
        Settings *settings = Globals::instance()->settings();
        settings->setVideoRecordKeySequence(QKeySequence(QStringLiteral("Alt+2")));
        QVERIFY(settings->isVideoRecordHotkeyRegistered());
        settings->setCaptureFrameKeySequence(QKeySequence(QStringLiteral("Alt+1")));
        QVERIFY(settings->isCaptureFrameHotkeyRegistered());
        settings->setShowLastSelectedArea(true);
        settings->setUseAudioDevice(false);
        settings->setVideorecMaxFPS(30);
        settings->setScreenCaptureMethod(1);
        settings->setGalleryVisibleAfterScreenshot(0);
        settings->setShowWhatItypeOnVideo(true);
        Globals::instance()->setAllowMovingVideorecFrame(false);
        QSignalSpy started(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::hookStarted);
        KeyMouseEventsTracker::instance()->startUiohookWorker();
        QVERIFY(started.wait(scaledMs(5000)));
        Globals::instance()->connectCaptureFrameSettings();
        xdotool(at(QPoint(1200, 700)));
    }

    void cleanupTestCase()
    {
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        Globals::instance()->shutdown();
    }

    void init() { Globals::instance()->settings()->setRecordingDir(m_dir.path()); }

    void cleanup()
    {
        NativeScreenRecorder::setPacketReader(nullptr);
        NativeScreenRecorder::setEncodedHook(nullptr);
        for (InfoDialog *dialog : openDialogs())
            dialog->close();
        QCoreApplication::processEvents();
        // A recording a failed test left running ends here, not in the next test.
        if (frame() && frame()->frameMode() == CaptureFrame::Recording) {
            QPointer<CaptureFrame> overlay = frame();
            overlay->onRecord();
            QTRY_VERIFY_WITH_TIMEOUT(overlay.isNull(), 15000);
        }
        if (frame() && frame()->isVisible() && frame()->frameMode() != CaptureFrame::Recording)
            frame()->onCancel();
    }

    void stopsTheRecording_data()
    {
        QTest::addColumn<QString>("stopKeys");
        QTest::newRow("double Esc") << QStringLiteral("Escape Escape");
        QTest::newRow("video hotkey") << videoHotkey;
        // Reads of the grab fail: the recorder reports it once and the overlay stops.
        QTest::newRow("lost display") << QString();
    }

    void stopsTheRecording()
    {
        QFETCH(QString, stopKeys);
        QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
        QSignalSpy stopped(Globals::instance(), &Globals::recordingStopped);
        g_reads = 0;
        NativeScreenRecorder::setPacketReader(stopKeys.isEmpty() ? lostDisplayReader : nullptr);
        startRecording();
        QPointer<CaptureFrame> overlay = frame();
        QSignalSpy interrupted(overlay->recorder(), &NativeScreenRecorder::recordingInterrupted);
        QTRY_COMPARE(overlay->frameMode(), int(CaptureFrame::Recording));
        QVERIFY(overlay->recordingIndicator()->isBlinking());
        // The region belongs to the desktop underneath: the screen shows the backdrop.
        QTRY_VERIFY(near(screenImage().pixel(region.center()), base, 6));
        if (stopKeys.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(overlay.isNull(), 15000);
            NativeScreenRecorder::setPacketReader(nullptr);
            QCOMPARE(interrupted.count(), 1);
            QCOMPARE(stopped.count(), 1);
            QCOMPARE(gallery.count(), 1);
            const QStringList files = QDir(m_dir.path()).entryList({"*.mp4"}, QDir::Files);
            QCOMPARE(files.size(), 1);
            const QString file = m_dir.filePath(files.first());
            QVERIFY(MediaProbe::topLevelBoxes(file).contains("moov"));
            QVERIFY(MediaProbe::stream(MediaProbe::probe(file), "video")
                        .value("nb_read_packets")
                        .toString()
                        .toInt() > 0);
            QFile::remove(file);
            return;
        }
        QTest::qWait(scaledMs(700));

        // Typed keys are shown at the bottom of the region, and go after two seconds.
        key(QStringLiteral("x"));
        QTRY_VERIFY(overlay->typedKeysCaption()->isVisible());
        QVERIFY(!overlay->typedKeysCaption()->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(overlay->typedKeysCaption()->geometry().bottom(), region.bottom());
        QVERIFY(region.contains(overlay->typedKeysCaption()->geometry()));
        QTRY_VERIFY_WITH_TIMEOUT(!overlay->typedKeysCaption()->isVisible(), 4000);

        // One Esc only arms the window; it passes.
        key(QStringLiteral("Escape"));
        QTest::qWait(900);
        QCOMPARE(overlay->frameMode(), int(CaptureFrame::Recording));
        QVERIFY(stopped.isEmpty());

        key(stopKeys);
        QTRY_VERIFY_WITH_TIMEOUT(overlay.isNull(), 15000);
        QCOMPARE(interrupted.count(), 0);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(gallery.count(), 1);
        QCOMPARE(gallery.first().first().toBool(), false);

        const QStringList files = QDir(m_dir.path()).entryList({"*.mp4"}, QDir::Files, QDir::Time);
        QVERIFY(!files.isEmpty());
        const QString file = m_dir.filePath(files.first());
        const QStringList boxes = MediaProbe::topLevelBoxes(file);
        QVERIFY2(boxes.contains("moov") && boxes.indexOf("moov") < boxes.indexOf("mdat"),
                 qPrintable(boxes.join(',')));
        const QJsonObject video = MediaProbe::stream(MediaProbe::probe(file), "video");
        QCOMPARE(video.value("width").toInt(), region.width());
        QCOMPARE(video.value("height").toInt(), region.height());
        // The recording shows the desktop, not the overlay.
        const QVector<QColor> centre =
            MediaProbe::frameColours(file, QRect(region.width() / 2 - 20, 20, 40, 40));
        QVERIFY(centre.size() > 20);
        for (const QColor &c : centre)
            QVERIFY2(near(c.rgb(), base, 20), qPrintable(describe(c.rgb())));
        QFile::remove(file);

        // The next hotkey makes a new overlay.
        QCoreApplication::processEvents();
        key(videoHotkey);
        QTRY_VERIFY(frame() && frame()->isVisible());
        QVERIFY(frame() != overlay);
        key(QStringLiteral("Escape"));
        QTRY_VERIFY(!frame() || !frame()->isVisible());
    }

    // A region filling the screen leaves nothing of the overlay to paint while it records:
    // the recording still begins, and its pictures are the whole desktop underneath.
    void wholeScreenIsRecorded()
    {
        const QRect screen(QPoint(0, 0), QGuiApplication::primaryScreen()->size());
        g_encoded = 0;
        NativeScreenRecorder::setEncodedHook(countEncoded);
        QSignalSpy stopped(Globals::instance(), &Globals::recordingStopped);
        QCoreApplication::processEvents();
        Globals::instance()->setLastSelectedArea(screen, true);
        key(videoHotkey);
        QTRY_VERIFY(frame()->isVisible());
        QCOMPARE(frame()->selection(), screen);
        QPointer<CaptureFrame> overlay = frame();
        emit overlay->recordMenu()->modeSelected(4);
        QTRY_COMPARE(overlay->frameMode(), int(CaptureFrame::Recording));
        QTRY_VERIFY_WITH_TIMEOUT(g_encoded >= 10, scaledMs(15000));
        key(videoHotkey);
        QTRY_VERIFY_WITH_TIMEOUT(overlay.isNull(), 15000);
        QCOMPARE(stopped.count(), 1);

        const QStringList files = QDir(m_dir.path()).entryList({"*.mp4"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString file = m_dir.filePath(files.first());
        const QJsonObject video = MediaProbe::stream(MediaProbe::probe(file), "video");
        QCOMPARE(video.value("width").toInt(), screen.width());
        QCOMPARE(video.value("height").toInt(), screen.height());
        QVERIFY(video.value("nb_read_packets").toString().toInt() >= 10);
        const QVector<QColor> middle =
            MediaProbe::frameColours(file, QRect(screen.center() - QPoint(20, 20), QSize(40, 40)));
        QVERIFY(middle.size() >= 10);
        for (const QColor &c : middle)
            QVERIFY2(near(c.rgb(), base, 20), qPrintable(describe(c.rgb())));
        QFile::remove(file);
    }

    void errorIsShownOnceWhileOpen_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QRect>("area");
        QTest::newRow("folder under a regular file")
            << QStringLiteral("plain-file/videos") << region;
        // Past the root window's right edge: the X server refuses the grab.
        QTest::newRow("area past the screen") << QString() << QRect(1100, 150, 320, 240);
    }

    void errorIsShownOnceWhileOpen()
    {
        QFETCH(QString, dir);
        QFETCH(QRect, area);
        QFile plain(m_dir.filePath(QStringLiteral("plain-file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        if (!dir.isEmpty())
            Globals::instance()->settings()->setRecordingDir(m_dir.filePath(dir));
        QSignalSpy started(Globals::instance(), &Globals::recordingStarted);
        const QStringList filesBefore = QDir(m_dir.path()).entryList({"*.mp4"}, QDir::Files);
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCoreApplication::processEvents();
            Globals::instance()->setLastSelectedArea(area, true);
            // Over an open message the hotkey only brings it to the front: the second
            // attempt comes from the tray.
            if (attempt == 0)
                key(videoHotkey);
            else
                Globals::instance()->trayActions()->captureVideo()->trigger();
            QTRY_VERIFY(frame()->isVisible());
            QCOMPARE(frame()->selection(), area);
            emit frame()->findChild<RecordsButtonMenu *>()->modeSelected(4);
            QTRY_VERIFY(!frame()->isVisible());
            QTRY_COMPARE(openDialogs().size(), 1);
        }
        QCOMPARE(started.count(), 0);
        const QString text = openDialogs().first()->text();
        QVERIFY2(text.startsWith(QStringLiteral("Error recording video to ") + m_dir.path()),
                 qPrintable(text));
        const QString reason = text.section(QStringLiteral("\n\n"), 1);
        QVERIFY2(!reason.isEmpty() && !reason.contains(QStringLiteral("Success")),
                 qPrintable(text));
        QCOMPARE(QDir(m_dir.path()).entryList({"*.mp4"}, QDir::Files), filesBefore);
        QFile::remove(plain.fileName());
    }

    // A recording whose file cannot be written or finished is a failure: one message with
    // the system's reason, no gallery, no unplayable file left. A full disk stops the
    // recording by itself; a folder removed while recording fails at the stop; a
    // read-only folder fails at the start.
    void failedWritesEndInOneError_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << "full"
                                   << "No space left on device";
        QTest::newRow("folder removed") << "removed"
                                        << "No such file or directory";
        QTest::newRow("read-only folder") << "read-only"
                                          << "Read-only file system";
    }

    void failedWritesEndInOneError()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Settings *settings = Globals::instance()->settings();
        SmallDisk disk;
        QString dir = m_dir.filePath(QStringLiteral("removed"));
        if (fault == "removed") {
            QVERIFY(QDir().mkpath(dir));
        } else {
            if (!disk.mount(fault == "full" ? 1024 * 1024 : 64 * 1024))
                QSKIP("mounting a tmpfs needs root");
            dir = disk.path();
            QVERIFY(fault == "full" ? disk.leaveFree(64 * 1024) : disk.makeReadOnly());
        }
        settings->setRecordingDir(dir);
        settings->setGalleryVisibleAfterScreenshot(1);
        m_backdrop.showPicture(noise(m_backdrop.size()));
        const auto restore = qScopeGuard([this, settings] {
            settings->setGalleryVisibleAfterScreenshot(0);
            m_backdrop.showColour(base);
        });
        QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
        QSignalSpy galleryKey(settings->screenshotsManagerHotKey(), &GlobalHotKey::activated);
        QSignalSpy started(Globals::instance(), &Globals::recordingStarted);
        QSignalSpy stopped(Globals::instance(), &Globals::recordingStopped);
        QSignalSpy interrupted(frame()->recorder(), &NativeScreenRecorder::recordingInterrupted);
        QSignalSpy failed(frame()->recorder(), &NativeScreenRecorder::recordingFailed);

        startRecording();
        if (fault == "removed") {
            QTRY_COMPARE(frame()->frameMode(), int(CaptureFrame::Recording));
            QTest::qWait(scaledMs(1000));
            QVERIFY(QDir(dir).removeRecursively());
            key(videoHotkey);
        }
        QTRY_COMPARE_WITH_TIMEOUT(openDialogs().size(), 1, 15000);
        const QString text = openDialogs().first()->text();
        QVERIFY2(text.startsWith(QStringLiteral("Error recording video to %1/Tavo_").arg(dir)),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(".mp4.\n\n") + reason), qPrintable(text));
        QTRY_VERIFY(!frame() || !frame()->isVisible());
        QTest::qWait(scaledMs(500));
        QCOMPARE(openDialogs().size(), 1);
        if (fault == "read-only") {
            QCOMPARE(started.count(), 0);
        } else {
            QCOMPARE(started.count(), 1);
            QCOMPARE(stopped.count(), 1);
            QCOMPARE(failed.count(), 1);
            QCOMPARE(interrupted.count(), fault == "full" ? 1 : 0);
        }
        QCOMPARE(gallery.count(), 0);
        QCOMPARE(galleryKey.count(), 0);
        if (fault == "removed")
            QVERIFY(!QDir(dir).exists());
        else
            QCOMPARE(disk.files(), QStringList());

        // The next recording into a good folder works as before.
        settings->setRecordingDir(m_dir.path());
        for (InfoDialog *dialog : openDialogs())
            dialog->close();
        QCoreApplication::processEvents();
        QTRY_VERIFY(frame() && !frame()->isVisible());
    }

    // Two failure messages at once: a recording that could not start and a screenshot that
    // could not be saved. The record and capture hotkeys bring both to the front, the
    // newer on top, and open no overlay; with both closed they open it again.
    void hotkeysRaiseTheOpenFailureMessages()
    {
        QFile plain(m_dir.filePath(QStringLiteral("plain-file")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const auto removePlain = qScopeGuard([&plain] { plain.remove(); });
        Globals *globals = Globals::instance();
        globals->settings()->setRecordingDir(m_dir.filePath(QStringLiteral("plain-file/videos")));

        QCoreApplication::processEvents();
        globals->setLastSelectedArea(region, true);
        key(videoHotkey);
        QTRY_VERIFY(frame()->isVisible());
        emit frame()->findChild<RecordsButtonMenu *>()->modeSelected(4);
        QTRY_COMPARE(openDialogs().size(), 1);
        QPointer<InfoDialog> recordError = openDialogs().first();
        QTRY_VERIFY(!frame()->isVisible());

        // The tray still opens the overlay: the screenshot's save fails too.
        QCoreApplication::processEvents();
        globals->setLastSelectedArea(region, false);
        globals->trayActions()->makeScreenshot()->trigger();
        QTRY_VERIFY(frame() && frame()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(frame()));
        key(QStringLiteral("Return"));
        QTRY_COMPARE(frame()->frameMode(), int(CaptureFrame::Editing));
        // The toolbar's save (the first message may still hold Qt's active window, so
        // the overlay's Ctrl+S is not relied on here).
        frame()->onScreenshotSave();
        QTRY_COMPARE(openDialogs().size(), 2);
        QPointer<InfoDialog> saveError =
            openDialogs().at(openDialogs().at(0) == recordError ? 1 : 0);
        QVERIFY(saveError->text().startsWith(QStringLiteral("Error saving screenshot")));
        QTRY_VERIFY(!frame() || !frame()->isVisible());
        QCoreApplication::processEvents();
        // The screenshot's overlay is gone; the first message stays.
        QVERIFY(recordError && recordError->isVisible());

        QWidget cover;
        cover.setWindowFlags(Qt::FramelessWindowHint);
        cover.setGeometry(0, 0, 900, 600);
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        const QList<QWidget *> windows{&cover, recordError.data(), saveError.data()};
        for (const QString &hotkey : {videoHotkey, QStringLiteral("alt+1"), videoHotkey}) {
            cover.raise();
            QTRY_VERIFY(onTopOf(&cover, windows));
            key(hotkey);
            QTRY_VERIFY(onTopOf(saveError, windows));
            QVERIFY(onTopOf(recordError, {&cover, recordError.data()}));
            QTest::qWait(scaledMs(300));
            QVERIFY(!frame()->isVisible());
            QCOMPARE(openDialogs().size(), 2);
        }

        // The newer one closed, the older one still comes first.
        saveError->close();
        QTRY_VERIFY(saveError.isNull());
        cover.raise();
        QTRY_VERIFY(onTopOf(&cover, {&cover, recordError.data()}));
        key(videoHotkey);
        QTRY_VERIFY(onTopOf(recordError, {&cover, recordError.data()}));
        QTest::qWait(scaledMs(300));
        QVERIFY(!frame()->isVisible());

        recordError->close();
        QTRY_VERIFY(recordError.isNull());
        globals->settings()->setRecordingDir(m_dir.path());
        QCoreApplication::processEvents();
        key(QStringLiteral("alt+1"));
        QTRY_VERIFY(frame() && frame()->isVisible());
        key(QStringLiteral("Escape"));
        QTRY_VERIFY(!frame() || !frame()->isVisible());
    }

private:
    Backdrop m_backdrop;
    QTemporaryDir m_dir;
};

TAVO_TEST_MAIN(TestCaptureRecording)
#include "tst_capturerecording.moc"

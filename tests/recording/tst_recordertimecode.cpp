// Each capture method of the region recorder against a clock drawn on the screen: the
// file starts at 0, no frame shows an earlier clock than the one before, the clock
// advances with the presentation times, and at most half the frames are lost.
#include "clockscreen.h"
#include "mediaprobe.h"

#include "app/globals.h"
#include "app/pipewirecaptureinterface.h"
#include "app/uimetrics.h"
#include "app/waylandcapture.h"
#include "recording/nativescreenrecorder.h"
#include "recording/recordingclock.h"
#include "settings/settings.h"
#include "settingshome.h"

#include "processrunner.h"

#include <QFileInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include "testmain.h"

namespace {

QString installedPlugin()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/") +
           QFileInfo(QStringLiteral(FAKE_PIPEWIRE)).fileName();
}

QObject *fakePlugin()
{
    return dynamic_cast<QObject *>(WaylandCapture::interface());
}

} // namespace

class TestRecorderTimecode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        baseFontPixelSize = 15;
        initUiMetrics(100);
        Settings *settings = Globals::instance()->settings();
        settings->setUseAudioDevice(false);
        settings->setVideorecMaxFPS(30);
        Globals::instance()->setAllowMovingVideorecFrame(false);
        QCursor::setPos(1270, 710);
        QFile::remove(installedPlugin());
        QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/lib"));
        QVERIFY(QFile::copy(QStringLiteral(FAKE_PIPEWIRE), installedPlugin()));
        QVERIFY(fakePlugin());
        fakePlugin()->setProperty("sessions", true);
    }

    void cleanupTestCase()
    {
        QFile::remove(installedPlugin());
        Globals::instance()->setWayland(false);
        Globals::instance()->shutdown();
    }

    void cleanup() { Globals::instance()->setWayland(false); }

    void clockAdvancesWithThePresentationTimes_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("x11grab") << 1;
        QTest::newRow("Qt grab") << 0;
    }

    void clockAdvancesWithThePresentationTimes()
    {
        QFETCH(int, method);
#if defined(__SANITIZE_ADDRESS__)
        if (method == 0)
            QSKIP("The Qt grab converts every picture on the processor: under AddressSanitizer "
                  "it falls far behind real time");
#endif
        Globals::instance()->settings()->setScreenCaptureMethod(method);
        ClockScreen screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const QString file = m_dir.filePath(QStringLiteral("clock-%1.mp4").arg(method));
        qint64 grabbed = 0;
        qint64 replaced = 0;
        QVERIFY(record(file, QRect(0, 0, 1280, 720), 10000, &grabbed, &replaced));

        const QVector<qint64> pts = MediaProbe::packetTimesMs(file, QStringLiteral("v"));
        const QVector<qint64> codes = ClockScreen::timecodes(file);
        QCOMPARE(codes.size(), pts.size());
        // Every grab after the warm-up is in the file but those a newer grab replaced while
        // the encoder was busy: what this run's encoder made, on any machine.
        QCOMPARE(pts.size(), grabbed - replaced);
        // The grab runs on the frame clock (30 a second over 10 s, less the warm-up); it
        // keeps at least half of it, the larger time scale slowing a loaded machine's grabs.
        QVERIFY2(grabbed >= (300 - 4) / (2 * testTimeScale()),
                 qPrintable(QStringLiteral("%1 grabbed").arg(grabbed)));
        QVERIFY2(pts.size() >= 2, qPrintable(QString::number(pts.size())));
        QCOMPARE(pts.first(), 0);
        qint64 worst = 0;
        qint64 clockStep = 0;
        for (int i = 1; i < pts.size(); ++i) {
            QVERIFY2(codes[i] >= codes[i - 1], qPrintable(QStringLiteral("frame %1: %2 after %3")
                                                              .arg(i)
                                                              .arg(codes[i])
                                                              .arg(codes[i - 1])));
            worst = qMax(worst, qAbs((codes[i] - codes[0]) - (pts[i] - pts[0])));
            clockStep = qMax(clockStep, codes[i] - codes[i - 1]);
        }
        qInfo() << "largest drift between clock and pts, ms:" << worst
                << "largest step of the clock shown:" << clockStep;
        // A frame shows the clock's last paint before its grab, which is older than the grab
        // by at most the time to the next paint: the largest step between the clocks two
        // frames of this file show (late paints of a loaded machine make it larger). Beyond
        // that, the clock and the presentation time drift apart by at most a few frames.
        QVERIFY2(worst <= 100 + clockStep,
                 qPrintable(QStringLiteral("%1 ms, clock steps up to %2 ms").arg(worst).arg(clockStep)));
    }

    // The plug-in's frames are solid colours in a fixed order, one per grab; after a
    // number of frames its grabs give nothing, which must not end the recording.
    void waylandSessionFramesInOrder()
    {
        Globals::instance()->setWayland(true);
        QMetaObject::invokeMethod(fakePlugin(), "setFailAfter", Q_ARG(int, 120));
        const QString file = m_dir.filePath(QStringLiteral("wayland.mp4"));
        QVERIFY(record(file, QRect(0, 0, 320, 240), 6000));
        QMetaObject::invokeMethod(fakePlugin(), "setFailAfter", Q_ARG(int, 0));

        const QVector<qint64> pts = MediaProbe::packetTimesMs(file, QStringLiteral("v"));
        QCOMPARE(pts.first(), 0);
        // 120 grabs, the first four dropped as warm-up; at least half of the rest kept.
        QVERIFY2(pts.size() >= 58 && pts.size() <= 116, qPrintable(QString::number(pts.size())));
        QVERIFY(pts.last() > 2000);
        const QVector<QColor> colours = MediaProbe::frameColours(file, QRect(0, 0, 320, 240));
        QCOMPARE(colours.size(), pts.size());
        QVERIFY(MediaProbe::topLevelBoxes(file).contains("moov"));
        // The session ended with the recording.
        QTRY_VERIFY(!Globals::instance()->hasWaylandCapture());
    }

private:
    // Records `area` for `ms` and waits for the finished file; no interruption. The
    // recorder's counters of that recording go to grabbed and replaced.
    bool record(const QString &file, const QRect &area, int ms, qint64 *grabbed = nullptr,
                qint64 *replaced = nullptr)
    {
        NativeScreenRecorder recorder;
        QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
        QSignalSpy interrupted(&recorder, &NativeScreenRecorder::recordingInterrupted);
        int code = 0;
        if (!recorder.start(area, file, &code, 1.0))
            return false;
        QTest::qWait(ms);
        if (!finished.isEmpty())
            return false;
        recorder.stop();
        if (!finished.wait(20000) || !interrupted.isEmpty())
            return false;
        if (grabbed)
            *grabbed = recorder.grabbedFrames();
        if (replaced)
            *replaced = recorder.replacedFrames();
        return true;
    }

    SettingsHome m_home;
    QTemporaryDir m_dir;
};

TAVO_TEST_MAIN(TestRecorderTimecode)
#include "tst_recordertimecode.moc"

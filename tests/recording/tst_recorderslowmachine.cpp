// The region recorder asked for 60 fps on a machine too slow for it: the whole process
// runs on one core while a full-screen picture of noise changes 60 times a second.
// Grabbed frames wait for the encoder in a short line whose oldest is dropped when it is
// full, so memory stays flat, the file covers the whole recording and the stop does not wait for
// a backlog.
#include "benchprocess.h"
#include "mediaprobe.h"
#include "noisescreen.h"
#include "processrunner.h"

#include "app/globals.h"
#include "recording/nativescreenrecorder.h"
#include "settings/settings.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"

#include "testmain.h"
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

extern "C" {
#include <libavformat/avformat.h>
}

#include <sched.h>
#include <unistd.h>

namespace {
constexpr int fps = 60;
constexpr int seconds = 12;

qint64 residentBytes()
{
    return processRssBytes(QCoreApplication::applicationPid());
}

// Pictures the x11grab device took: each read of it is one grab.
std::atomic<int> g_grabs{0};

int countingReader(AVFormatContext *context, AVPacket *packet)
{
    const int rc = av_read_frame(context, packet);
    if (rc >= 0)
        ++g_grabs;
    return rc;
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}
} // namespace

class TestRecorderSlowMachine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sixtyFramesASecondOnOneCoreDropsFramesAndKeepsMemoryFlat();

private:
    SettingsHome m_home;
    QTemporaryDir m_dir;
};

void TestRecorderSlowMachine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Settings *settings = Globals::instance()->settings();
    settings->setUseAudioDevice(false);
    settings->setVideorecMaxFPS(fps);
    settings->setScreenCaptureMethod(1);
    Globals::instance()->setAllowMovingVideorecFrame(true);
    // Threads made from here on (capture, encoder, the codec's own) inherit the one core.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    QCOMPARE(sched_setaffinity(0, sizeof(one), &one), 0);
}

void TestRecorderSlowMachine::cleanupTestCase()
{
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
}

void TestRecorderSlowMachine::sixtyFramesASecondOnOneCoreDropsFramesAndKeepsMemoryFlat()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer holds freed memory back and slows the encoder many times over: "
          "neither the memory bound nor the dropping means anything here");
#endif
    const QRect screen(0, 0, 1920, 1080);
    NoiseScreen noise(screen, fps);
    noise.show();
    QVERIFY(QTest::qWaitForWindowExposed(&noise));

    g_grabs = 0;
    NativeScreenRecorder::setPacketReader(countingReader);
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    QSignalSpy interrupted(&recorder, &NativeScreenRecorder::recordingInterrupted);
    const QString file = m_dir.filePath(QStringLiteral("slow.mp4"));
    int code = 0;
    QElapsedTimer recorded;
    QVERIFY(recorder.start(screen, file, &code, 1.0));
    recorded.start();

    // Memory after the first seconds and at the end: a backlog of 1080p frames would add
    // 8 MB for each frame held.
    QTest::qWait(4000);
    const qint64 settled = residentBytes();
    qint64 highest = settled;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < (seconds - 4) * 1000) {
        QTest::qWait(250);
        highest = qMax(highest, residentBytes());
    }
    QElapsedTimer stopping;
    stopping.start();
    recorder.stop();
    const qint64 recordedMs = recorded.elapsed();
    QVERIFY(finished.wait(scaledMs(60000)));
    const qint64 stopMs = stopping.elapsed();
    NativeScreenRecorder::setPacketReader(nullptr);
    QCOMPARE(interrupted.count(), 0);
    qInfo("resident after 4 s %s, highest later %s, stop took %lld ms",
          qPrintable(megabytes(settled)), qPrintable(megabytes(highest)), stopMs);
    // The codec's look-ahead still fills after 4 s, as slowly as frames are encoded; a
    // backlog of even 25 frames would pass the bound.
    QVERIFY2(highest - settled < 200 * 1048576, qPrintable(megabytes(highest - settled)));

    const QJsonObject probed = MediaProbe::probe(file);
    const QJsonObject video = MediaProbe::stream(probed, QStringLiteral("video"));
    QCOMPARE(video.value("width").toInt(), 1920);
    QCOMPARE(video.value("height").toInt(), 1080);
    const QVector<qint64> times = MediaProbe::packetTimesMs(file, QStringLiteral("v:0"));
    QVERIFY(!times.isEmpty());
    QCOMPARE(times.first(), qint64(0));
    // The encoder's own pace in this run: recording time per frame it made.
    const double encodeMs = double(recordedMs) / times.size();
    qInfo("%d frames encoded in %lld ms, %.1f ms each", int(times.size()), recordedMs, encodeMs);
    // The stop drains only what the codec holds (its look-ahead of 40, up to 3 B-frames and
    // a frame per thread, 2 threads on one core), at the pace measured above: a backlog of
    // grabbed pictures would add one encoding each.
    const double drainMs = (40 + 3 + 2) * encodeMs * 1.5;
    QVERIFY2(
        stopMs < scaledMs(2000) + drainMs,
        qPrintable(QStringLiteral("stop %1 ms, drain allowed %2 ms").arg(stopMs).arg(drainMs)));
    // The pictures kept coming to the end of the recording: the last one is at most two
    // of the encoder's own steps before the stop, less the warm-up (rebased to 0 above).
    QVERIFY2(times.last() > recordedMs - 500 * testTimeScale() - 2 * encodeMs,
             qPrintable(QString::number(times.last())));
    qint64 largestStep = 0;
    for (int i = 1; i < times.size(); ++i) {
        QVERIFY(times[i] > times[i - 1]);
        largestStep = qMax(largestStep, times[i] - times[i - 1]);
    }
    qInfo("%d frames of %d asked for, largest step %lld ms", int(times.size()), fps * seconds,
          largestStep);
    // No step is much longer than the encoder's own (with the line full, each encoding
    // takes the oldest picture and the grabs meanwhile push out as many), whatever the
    // machine's pace.
    QVERIFY2(largestStep < 4 * encodeMs + scaledMs(1000), qPrintable(QString::number(largestStep)));
    // Every picture grabbed after the warm-up is encoded or dropped from the full line
    // before the encoder took it; the reads of the device also count the warm-up.
    const qint64 grabbed = recorder.grabbedFrames();
    const qint64 replaced = recorder.replacedFrames();
    qInfo("%d pictures read, %lld grabbed, %lld replaced", int(g_grabs), grabbed, replaced);
    QCOMPARE(qint64(times.size()), grabbed - replaced);
    QVERIFY(g_grabs >= grabbed + 4);
}

TAVO_TEST_MAIN(TestRecorderSlowMachine)
#include "tst_recorderslowmachine.moc"

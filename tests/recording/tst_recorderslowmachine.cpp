// The region recorder asked for 60 fps on a machine too slow for it: the whole process
// runs on one core while a full-screen picture of noise changes 60 times a second.
// Frames the encoder cannot take in time are never grabbed (a grabbed one is encoded),
// memory stays flat, the file covers the whole recording and the stop does not wait for
// a backlog.
#include "benchprocess.h"
#include "mediaprobe.h"
#include "noisescreen.h"

#include "app/globals.h"
#include "recording/nativescreenrecorder.h"
#include "settings/settings.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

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
    QVERIFY(recorder.start(screen, file, &code, 1.0));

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
    QVERIFY(finished.wait(15000));
    const qint64 stopMs = stopping.elapsed();
    NativeScreenRecorder::setPacketReader(nullptr);
    QCOMPARE(interrupted.count(), 0);
    qInfo("resident after 4 s %s, highest later %s, stop took %lld ms",
          qPrintable(megabytes(settled)), qPrintable(megabytes(highest)), stopMs);
    // The codec's look-ahead still fills after 4 s, as slowly as frames are encoded; a
    // backlog of even 25 frames would pass the bound.
    QVERIFY2(highest - settled < 200 * 1048576, qPrintable(megabytes(highest - settled)));
    QVERIFY2(stopMs < 5000, qPrintable(QString::number(stopMs)));

    const QJsonObject probed = MediaProbe::probe(file);
    const QJsonObject video = MediaProbe::stream(probed, QStringLiteral("video"));
    QCOMPARE(video.value("width").toInt(), 1920);
    QCOMPARE(video.value("height").toInt(), 1080);
    const QVector<qint64> times = MediaProbe::packetTimesMs(file, QStringLiteral("v:0"));
    QVERIFY(!times.isEmpty());
    QCOMPARE(times.first(), qint64(0));
    // Frames were dropped, yet the pictures kept coming to the end of the recording.
    QVERIFY2(times.size() < fps * seconds * 3 / 4, qPrintable(QString::number(times.size())));
    QVERIFY2(times.size() >= seconds, qPrintable(QString::number(times.size())));
    QVERIFY2(times.last() > (seconds - 2) * 1000, qPrintable(QString::number(times.last())));
    qint64 largestStep = 0;
    for (int i = 1; i < times.size(); ++i) {
        QVERIFY(times[i] > times[i - 1]);
        largestStep = qMax(largestStep, times[i] - times[i - 1]);
    }
    qInfo("%d frames of %d asked for, largest step %lld ms", int(times.size()), fps * seconds,
          largestStep);
    QVERIFY2(largestStep < 2000, qPrintable(QString::number(largestStep)));
    // The grab waits for the encoder: the pictures taken are the ones encoded, but for the
    // four warm-up frames and the last one, grabbed while the stop came.
    qInfo("%d pictures grabbed", int(g_grabs));
    QVERIFY2(g_grabs - times.size() <= 6,
             qPrintable(QStringLiteral("%1 grabbed, %2 encoded").arg(g_grabs).arg(times.size())));
}

TAVO_TEST_MAIN(TestRecorderSlowMachine)
#include "tst_recorderslowmachine.moc"

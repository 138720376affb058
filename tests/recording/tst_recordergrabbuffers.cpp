// The region recorder's x11grab input reads each picture into a shared-memory buffer of the
// device's pool, which adds a buffer whenever all of them are held. The first picture read
// into a new buffer makes the X server fault in its pages, tens of milliseconds on a busy
// machine: pictures waiting for the encoder hold copies, so the device's pool stays small.
#include "mediaprobe.h"
#include "processrunner.h"

#include "app/globals.h"
#include "recording/nativescreenrecorder.h"
#include "settings/settings.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"

#include "testmain.h"
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// The process's shared-memory segments of `bytes` up to two pages more: x11grab's picture
// buffers for pictures of that size.
int sharedBuffers(qint64 bytes)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.contains("/SYSV"))
            continue;
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        const qint64 size =
            range.value(1).toLongLong(nullptr, 16) - range.value(0).toLongLong(nullptr, 16);
        count += size >= bytes && size <= bytes + 8192 ? 1 : 0;
    }
    return count;
}

// Counts the buffers before each read on the frame clock.
std::atomic<qint64> g_bufferBytes{0};
std::atomic<int> g_buffersAtFirstRead{-1};
std::atomic<int> g_mostBuffers{0};
int bufferCountingReader(AVFormatContext *context, AVPacket *packet)
{
    const int count = sharedBuffers(g_bufferBytes);
    if (g_buffersAtFirstRead < 0)
        g_buffersAtFirstRead = count;
    g_mostBuffers = qMax(g_mostBuffers.load(), count);
    return av_read_frame(context, packet);
}

// Stands for the capture overlay: the recorder begins to grab at its next paint.
class Overlay : public QObject
{
    Q_OBJECT
signals:
    void framePainted(const QRect &rect);
};

// An encoder far slower than the grab: the line of waiting pictures fills and overflows.
void slowEncoder()
{
    QThread::msleep(400);
}
} // namespace

class TestRecorderGrabBuffers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aFullLineHoldsNoDeviceBuffer();

private:
    SettingsHome m_home;
    QTemporaryDir m_dir;
};

void TestRecorderGrabBuffers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Settings *settings = Globals::instance()->settings();
    settings->setUseAudioDevice(false);
    settings->setVideorecMaxFPS(30);
    settings->setScreenCaptureMethod(1);
    Globals::instance()->setAllowMovingVideorecFrame(false);
}

void TestRecorderGrabBuffers::cleanupTestCase()
{
    NativeScreenRecorder::setPacketReader(nullptr);
    NativeScreenRecorder::setEncodedHook(nullptr);
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
}

// The capture begins at the overlay's paint; the encoder is slow, so the line overflows and
// the recording holds as many pictures as it ever does.
void TestRecorderGrabBuffers::aFullLineHoldsNoDeviceBuffer()
{
    // Large pictures: the input's probing holds one or two of them, not a pool's worth.
    const QRect area(0, 0, 1200, 680);
    g_bufferBytes = qint64(area.width()) * area.height() * 4;
    NativeScreenRecorder::setPacketReader(bufferCountingReader);
    NativeScreenRecorder::setEncodedHook(slowEncoder);
    Overlay overlay;
    NativeScreenRecorder recorder(&overlay);
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    int code = 0;
    const QString file = m_dir.filePath(QStringLiteral("buffers.mp4"));
    QVERIFY(recorder.start(area, file, &code, 1.0));
    emit overlay.framePainted(area);
    QTest::qWait(scaledMs(1500));
    recorder.stop();
    QVERIFY(finished.wait(scaledMs(10000)));
    const QString figures = QStringLiteral("%1 device buffers at the first read, %2 at most, "
                                           "%3 grabbed, %4 dropped")
                                .arg(g_buffersAtFirstRead.load())
                                .arg(g_mostBuffers.load())
                                .arg(recorder.grabbedFrames())
                                .arg(recorder.replacedFrames());
    qInfo("%s", qPrintable(figures));
    // The line overflowed: the recording held as many pictures as it ever does.
    QVERIFY2(recorder.replacedFrames() > 0, qPrintable(figures));
    QVERIFY2(recorder.grabbedFrames() >
                 NativeScreenRecorder::waitingFramesBound(g_bufferBytes) + 3,
             qPrintable(figures));
    // The device read into a buffer or two the whole time.
    QVERIFY2(g_buffersAtFirstRead >= 1, qPrintable(figures));
    QVERIFY2(g_mostBuffers <= 2, qPrintable(figures));
    // Every picture grabbed and not dropped is in the file.
    QCOMPARE(qint64(MediaProbe::packetTimesMs(file, QStringLiteral("v")).size()),
             recorder.grabbedFrames() - recorder.replacedFrames());
}

TAVO_TEST_MAIN(TestRecorderGrabBuffers)
#include "tst_recordergrabbuffers.moc"

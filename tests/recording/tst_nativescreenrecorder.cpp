// The region recorder on a private X server: what the screen shows in the region is
// what the file shows, read back with ffprobe and ffmpeg.
#include "mediaprobe.h"
#include "processrunner.h"
#include "ringframes.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "recording/nativescreenrecorder.h"
#include "recording/recordingclock.h"
#include "settings/settings.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"

#include "testmain.h"
#include <QCursor>
#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// Left half red, right half blue, a top strip turning green and yellow every 250 ms.
class Pattern : public QWidget
{
public:
    Pattern() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(100, 80, 400, 300);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_yellow = !m_yellow;
            update();
        });
        m_timer.start(250);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, 150, 300, Qt::red);
        painter.fillRect(150, 0, 250, 300, Qt::blue);
        painter.fillRect(0, 0, 400, 60, m_yellow ? Qt::yellow : Qt::green);
    }

private:
    QTimer m_timer;
    bool m_yellow = false;
};

// A plain grey screen: a red ring shows on it.
class GreyScreen : public QWidget
{
public:
    GreyScreen() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(p);
    }
};

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

using RingFrames::redAround;

// The recording clock at every press the hook reports. One made before a recorder and one
// after it bracket the recorder's own reading of each press.
class PressClock : public QObject
{
public:
    PressClock()
    {
        connect(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::mousePressed, this,
                [this] { times << RecordingClock::now(); });
    }
    QVector<qint64> times;
};

// While `held`, a picture is handed on only once it is let go: taken before the hold, it
// arrives late, as from a grab that took long.
std::mutex g_holdMutex;
std::condition_variable g_holdEnded;
bool g_held = false;
std::atomic<qint64> g_heldSince{-1};
int holdingReader(AVFormatContext *context, AVPacket *packet)
{
    const int rc = av_read_frame(context, packet);
    std::unique_lock<std::mutex> lock(g_holdMutex);
    if (g_held) {
        g_heldSince = RecordingClock::now();
        g_holdEnded.wait(lock, [] { return !g_held; });
    }
    return rc;
}
void holdGrab(bool held)
{
    {
        std::lock_guard<std::mutex> lock(g_holdMutex);
        g_held = held;
        g_heldSince = -1;
    }
    g_holdEnded.notify_all();
}

// Stands for the capture overlay: the recorder waits for its next paint.
class Overlay : public QObject
{
    Q_OBJECT
signals:
    void framePainted(const QRect &rect);
};

std::atomic<int> g_reads{0};
std::atomic<int> g_failWith{0};
std::atomic<int> g_goodReads{20};

std::atomic<qint64> g_firstReadUs{0};

// An encoder that needs this long for every frame.
constexpr int slowEncodeMs = 400;
void slowEncoder()
{
    QThread::msleep(slowEncodeMs);
}

// Works as x264 does with B-frames: nothing for three pictures, then all four at once. On
// average it needs half the frame interval at 30 frames a second.
constexpr int burstMs = 67;
std::atomic<int> g_burstCount{0};
void burstyEncoder()
{
    if (++g_burstCount % 4 == 0)
        QThread::msleep(burstMs);
}

// Fails after g_goodReads pictures. Pictures x11grab read ahead before the capture
// began (its time stamps are wall-clock microseconds) are passed on uncounted: the
// recorder drops them, they are no captured frames.
int failingReader(AVFormatContext *context, AVPacket *packet)
{
    if (g_firstReadUs == 0)
        g_firstReadUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    if (g_reads >= g_goodReads) {
        ++g_reads;
        return g_failWith.load();
    }
    const int rc = av_read_frame(context, packet);
    if (rc >= 0 && packet->pts < g_firstReadUs)
        return rc;
    ++g_reads;
    return rc;
}

// Gives every fifth picture the time stamp of the one before it, and every seventh one a
// stamp 100 ms behind it, as a device catching up with its clock may.
std::atomic<int> g_stampedReads{0};
std::atomic<int> g_sameStamps{0};
int64_t g_lastPts = AV_NOPTS_VALUE;
int restampingReader(AVFormatContext *context, AVPacket *packet)
{
    const int rc = av_read_frame(context, packet);
    if (rc < 0 || packet->pts == AV_NOPTS_VALUE)
        return rc;
    const int read = ++g_stampedReads;
    const int64_t own = packet->pts;
    if (g_lastPts != AV_NOPTS_VALUE && read % 5 == 0) {
        packet->pts = packet->dts = g_lastPts;
        ++g_sameStamps;
    } else if (g_lastPts != AV_NOPTS_VALUE && read % 7 == 0) {
        packet->pts = packet->dts = g_lastPts - 100000;
    }
    g_lastPts = own;
    return rc;
}

// Decoded frames as packed RGB.
// Every frame of the file once, in presentation order (no frame repeated to fill gaps).
QVector<QImage> decodedFrames(const QString &path, const QSize &size)
{
    const QByteArray raw = MediaProbe::run(QStringLiteral("ffmpeg"),
                                           {"-v", "error", "-i", path, "-fps_mode", "passthrough",
                                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    QVector<QImage> frames;
    const int bytes = size.width() * size.height() * 3;
    for (int at = 0; bytes > 0 && at + bytes <= raw.size(); at += bytes)
        frames << QImage(reinterpret_cast<const uchar *>(raw.constData() + at), size.width(),
                         size.height(), size.width() * 3, QImage::Format_RGB888)
                      .copy();
    return frames;
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
           qAbs(a.blue() - b.blue()) < 40;
}
} // namespace

class TestNativeScreenRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void deviceRect_data();
    void deviceRect();
    void recordsTheRegion_data();
    void recordsTheRegion();
    void stopBeforeTheFirstFrameFinishesTheFile_data();
    void stopBeforeTheFirstFrameFinishesTheFile();
    void readErrorEndsTheRecordingOnce_data();
    void readErrorEndsTheRecordingOnce();
    void areaPastTheScreenFailsToStart();
    void warmUpFramesNeverReachTheFile_data();
    void warmUpFramesNeverReachTheFile();
    void slowEncoderDropsTheOldestFrames_data() { grabMethods(); }
    void slowEncoderDropsTheOldestFrames();
    void burstyEncoderLosesNoFrame_data() { grabMethods(); }
    void burstyEncoderLosesNoFrame();
    void picturesStampedAlikeMakeOneFrame();
    void clicksInsideTheRegionRipple();
    void aClickDuringALateGrabRipples();
    void tinyRegion_data();
    void tinyRegion();
    void regionHalfOffScreenWithQtGrab();

private:
    struct HookedRun
    {
        QVector<qint64> times;
        qint64 grabbed = 0;
        qint64 dropped = 0;
        qint64 recordedMs = 0;
        QString figures;
    };
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static void grabMethods();
    void recordWithEncoderHook(NativeScreenRecorder::EncodedHook hook, const QString &name, int ms,
                               HookedRun &run);
    static QStringList pointerAt(int x, int y);
    void startHookOnGrey(QWidget &grey);
    void recordPastTheRing(const NativeScreenRecorder &recorder, qint64 pressedAt);
    void recordTwoClicks(int attempt, RingFrames::Verdict &ring, qint64 &grabbed,
                         double &seconds);
    void judgeRing(const QString &file, const NativeScreenRecorder &recorder, const QSize &size,
                   const QPoint &inside, const RingFrames::Press &press,
                   RingFrames::Verdict &verdict);

    SettingsHome m_home;
    QTemporaryDir m_dir;
};

void TestNativeScreenRecorder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Globals::instance()->settings()->setUseAudioDevice(false);
    Globals::instance()->settings()->setVideorecMaxFPS(30);
    Globals::instance()->settings()->setScreenCaptureMethod(1);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QCursor::setPos(1200, 700);
}

void TestNativeScreenRecorder::cleanupTestCase()
{
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
}

void TestNativeScreenRecorder::init()
{
    g_firstReadUs = 0;
    NativeScreenRecorder::setPacketReader(nullptr);
    NativeScreenRecorder::setEncodedHook(nullptr);
    Globals::instance()->setAllowMovingVideorecFrame(true);
}

void TestNativeScreenRecorder::cleanup()
{
    holdGrab(false);
    NativeScreenRecorder::setPacketReader(nullptr);
    NativeScreenRecorder::setEncodedHook(nullptr);
    Globals::instance()->settings()->setScreenCaptureMethod(1);
}

void TestNativeScreenRecorder::deviceRect_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QRect>("device");
    QTest::newRow("unscaled") << QRect(11, 21, 101, 51) << 1.0 << QRect(11, 21, 101, 51);
    QTest::newRow("halves up") << QRect(11, 21, 101, 51) << 1.5 << QRect(17, 32, 152, 77);
    QTest::newRow("double") << QRect(11, 21, 101, 51) << 2.0 << QRect(22, 42, 202, 102);
}

void TestNativeScreenRecorder::deviceRect()
{
    QFETCH(QRect, area);
    QFETCH(double, dpr);
    QFETCH(QRect, device);
    QCOMPARE(NativeScreenRecorder::deviceRect(area, QPoint(), dpr), device);
}

void TestNativeScreenRecorder::recordsTheRegion_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("allowMoving");
    QTest::newRow("x11grab, whole desktop grabbed") << 1 << true;
    QTest::newRow("x11grab, region grabbed") << 1 << false;
    QTest::newRow("Qt grab") << 0 << false;
}

void TestNativeScreenRecorder::recordsTheRegion()
{
    QFETCH(int, method);
    QFETCH(bool, allowMoving);
    Globals::instance()->settings()->setScreenCaptureMethod(method);
    Globals::instance()->setAllowMovingVideorecFrame(allowMoving);
    Pattern pattern;
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    QTest::qWait(200);

    // The pointer over the red half; the grab leaves it out, the recorder draws its arrow
    // with the tip 2 px up and left of it.
    QCursor::setPos(150 + 20, 100 + 60);
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    QSignalSpy interrupted(&recorder, &NativeScreenRecorder::recordingInterrupted);
    const QString file = path(QStringLiteral("region-%1-%2.mp4").arg(method).arg(allowMoving));
    int code = 0;
    // Region-relative: red left of x 100, blue right of it, the strip above y 40.
    // Under a scale factor the file has the region's device pixels.
    const double dpr = qApp->devicePixelRatio();
    const auto device = [dpr](int v) { return qRound(v * dpr); };
    QElapsedTimer recorded;
    QVERIFY(recorder.start(QRect(150, 100, 200, 120), file, &code, dpr));
    recorded.start();
    QTest::qWait(2000);
    recorder.stop();
    const double recordedSeconds = recorded.elapsed() / 1000.0;
    QVERIFY(finished.wait(scaledMs(10000)));
    QCOMPARE(interrupted.count(), 0);
    QCOMPARE(recorder.outputFileName(), file);

    const QJsonObject probed = MediaProbe::probe(file);
    const QJsonObject video = MediaProbe::stream(probed, QStringLiteral("video"));
    QCOMPARE(video.value("width").toInt(), device(200));
    QCOMPARE(video.value("height").toInt(), device(120));
    const double duration =
        probed.value("format").toObject().value("duration").toString().toDouble();
    qInfo("%.3f s of %.3f s recorded", duration, recordedSeconds);
    // The file lasts as long as the recording, less the warm-up and the capture's start, which
    // a loaded machine stretches (by the time scale).
    QVERIFY2(duration > recordedSeconds - 0.6 * testTimeScale() && duration < recordedSeconds + 0.2,
             qPrintable(QStringLiteral("%1 s of %2 s").arg(duration).arg(recordedSeconds)));
    QVERIFY(MediaProbe::topLevelBoxes(file).indexOf("moov") <
            MediaProbe::topLevelBoxes(file).indexOf("mdat"));

    const QVector<QImage> frames = decodedFrames(file, QSize(device(200), device(120)));
    // Every picture grabbed after the warm-up is in the file, but those a newer one replaced
    // while the encoder was busy: what the encoder made, on any machine.
    const qint64 encoded = MediaProbe::packetTimesMs(file, QStringLiteral("v")).size();
    QCOMPARE(encoded, recorder.grabbedFrames() - recorder.replacedFrames());
    // The grab runs on the frame clock: 30 a second, less the warm-up and a loaded
    // machine's slower start (by the time scale).
    const int clockFrames = int(recordedSeconds * 30) - 4;
    QVERIFY2(
        recorder.grabbedFrames() >= clockFrames / (2 * testTimeScale()),
        qPrintable(
            QStringLiteral("%1 grabbed, %2 due").arg(recorder.grabbedFrames()).arg(clockFrames)));
    bool green = false;
    bool yellow = false;
    for (const QImage &frame : frames) {
        QVERIFY(near(frame.pixelColor(device(50), device(80)), Qt::red));
        QVERIFY(near(frame.pixelColor(device(150), device(80)), Qt::blue));
        // The arrow: black edge from the tip down, white fill right of it, red left of it.
        QVERIFY(near(frame.pixelColor(device(18 + 4), device(58 + 13)), Qt::white));
        QVERIFY(qGray(frame.pixel(device(18 + 1), device(58 + 13))) > 180);
        const int left = qGray(frame.pixel(device(18 - 1), device(58 + 13)));
        QVERIFY2(left > 50 && left < 120, qPrintable(QString::number(left)));
        const QColor strip = frame.pixelColor(device(100), device(20));
        green = green || near(strip, Qt::green);
        yellow = yellow || near(strip, Qt::yellow);
        QVERIFY(near(strip, Qt::green) || near(strip, Qt::yellow));
    }
    QVERIFY(green && yellow);
    QCursor::setPos(1200, 700);
}

void TestNativeScreenRecorder::stopBeforeTheFirstFrameFinishesTheFile_data()
{
    QTest::addColumn<bool>("waitsForPaint");
    QTest::newRow("capture not begun") << true;
    QTest::newRow("capture just begun") << false;
}

void TestNativeScreenRecorder::stopBeforeTheFirstFrameFinishesTheFile()
{
    QFETCH(bool, waitsForPaint);
    Overlay overlay;
    NativeScreenRecorder recorder(waitsForPaint ? &overlay : nullptr);
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    QSignalSpy interrupted(&recorder, &NativeScreenRecorder::recordingInterrupted);
    const QString file = path(QStringLiteral("early-%1.mp4").arg(waitsForPaint));
    int code = 0;
    QVERIFY(recorder.start(QRect(0, 0, 64, 64), file, &code, 1.0));
    recorder.stop();
    QVERIFY(finished.wait(10000));
    QTest::qWait(200);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(interrupted.count(), 0);
    // A complete file without pictures.
    QVERIFY(MediaProbe::topLevelBoxes(file).contains("moov"));
    const QJsonObject format = MediaProbe::probe(file).value("format").toObject();
    QVERIFY(format.value("format_name").toString().contains("mp4"));
    QVERIFY(MediaProbe::stream(MediaProbe::probe(file), "video").isEmpty());

    // The recorder serves the next recording.
    const QString next = path(QStringLiteral("after-early-%1.mp4").arg(waitsForPaint));
    QVERIFY(recorder.start(QRect(0, 0, 64, 64), next, &code, 1.0));
    if (waitsForPaint)
        emit overlay.framePainted(QRect(0, 0, 64, 64));
    QTest::qWait(scaledMs(1000));
    recorder.stop();
    QVERIFY(finished.wait(10000));
    QVERIFY(MediaProbe::stream(MediaProbe::probe(next), "video")
                .value("nb_read_packets")
                .toString()
                .toInt() > 0);
}

void TestNativeScreenRecorder::readErrorEndsTheRecordingOnce_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("refused grab") << AVERROR(EACCES);
    QTest::newRow("lost display") << AVERROR(EIO);
}

void TestNativeScreenRecorder::readErrorEndsTheRecordingOnce()
{
    QFETCH(int, error);
    g_reads = 0;
    g_goodReads = 20;
    g_failWith = error;
    NativeScreenRecorder::setPacketReader(failingReader);
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    QSignalSpy interrupted(&recorder, &NativeScreenRecorder::recordingInterrupted);
    const QString file = path(QStringLiteral("interrupted-%1.mp4").arg(-error));
    int code = 0;
    QVERIFY(recorder.start(QRect(0, 0, 64, 64), file, &code, 1.0));
    QVERIFY(finished.wait(10000));
    QCOMPARE(interrupted.count(), 1);
    // The overlay stops on the interruption: nothing more happens.
    recorder.stop();
    QTest::qWait(300);
    QCOMPARE(interrupted.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(g_reads.load(), 21);
    const QJsonObject video = MediaProbe::stream(MediaProbe::probe(file), "video");
    QCOMPARE(video.value("width").toInt(), 64);
    // The frames before the error are kept (late ones may be dropped under load).
    QVERIFY(video.value("nb_read_packets").toString().toInt() > 0);
    QVERIFY(MediaProbe::topLevelBoxes(file).contains("moov"));
}

void TestNativeScreenRecorder::areaPastTheScreenFailsToStart()
{
    Globals::instance()->setAllowMovingVideorecFrame(false);
    NativeScreenRecorder recorder;
    QSignalSpy started(&recorder, &NativeScreenRecorder::aboutToStartCapture);
    int code = 0;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(!recorder.start(QRect(screen.width() - 100, 0, 200, 100), path("past.mp4"), &code,
                            qApp->devicePixelRatio()));
    QVERIFY(code < 0);
    QCOMPARE(started.count(), 0);
    QVERIFY(!QFile::exists(path("past.mp4")));
}

void TestNativeScreenRecorder::warmUpFramesNeverReachTheFile_data()
{
    QTest::addColumn<int>("captured");
    QTest::addColumn<int>("encoded");
    QTest::newRow("four, all warm-up") << 4 << 0;
    QTest::newRow("five, the first at 0") << 5 << 1;
}

// The grab ends after a known number of frames, each one packet of x11grab.
void TestNativeScreenRecorder::warmUpFramesNeverReachTheFile()
{
    QFETCH(int, captured);
    QFETCH(int, encoded);
    g_reads = 0;
    g_goodReads = captured;
    g_failWith = AVERROR(EIO);
    NativeScreenRecorder::setPacketReader(failingReader);
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    const QString file = path(QStringLiteral("warmup-%1.mp4").arg(captured));
    int code = 0;
    QVERIFY(recorder.start(QRect(0, 0, 64, 64), file, &code, 1.0));
    QVERIFY(finished.wait(10000));
    const QVector<qint64> times = MediaProbe::packetTimesMs(file, QStringLiteral("v"));
    QCOMPARE(times.size(), encoded);
    if (encoded > 0)
        QCOMPARE(times.first(), 0);
}

// A 64x64 recording of `ms` with `hook` run after each encoded picture, by grab method.
void TestNativeScreenRecorder::recordWithEncoderHook(NativeScreenRecorder::EncodedHook hook,
                                                     const QString &name, int ms, HookedRun &run)
{
    QFETCH(int, method);
    Globals::instance()->settings()->setScreenCaptureMethod(method);
    Globals::instance()->setAllowMovingVideorecFrame(false);
    NativeScreenRecorder::setEncodedHook(hook);
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    QSignalSpy interrupted(&recorder, &NativeScreenRecorder::recordingInterrupted);
    const QString file = path(QStringLiteral("%1-%2.mp4").arg(name).arg(method));
    int code = 0;
    QElapsedTimer recorded;
    QVERIFY(recorder.start(QRect(0, 0, 64, 64), file, &code, 1.0));
    recorded.start();
    QTest::qWait(ms);
    recorder.stop();
    run.recordedMs = recorded.elapsed();
    QVERIFY(finished.wait(scaledMs(10000)));
    NativeScreenRecorder::setEncodedHook(nullptr);
    QCOMPARE(interrupted.count(), 0);

    run.times = MediaProbe::packetTimesMs(file, QStringLiteral("v"));
    run.grabbed = recorder.grabbedFrames();
    run.dropped = recorder.replacedFrames();
    run.figures = QStringLiteral("%1 grabbed, %2 dropped, %3 encoded in %4 ms")
                      .arg(run.grabbed)
                      .arg(run.dropped)
                      .arg(run.times.size())
                      .arg(run.recordedMs);
    qInfo("%s", qPrintable(run.figures));
    // Every picture grabbed after the warm-up is encoded or dropped from the full line, those
    // waiting when the stop came included.
    QCOMPARE(qint64(run.times.size()), run.grabbed - run.dropped);
}

void TestNativeScreenRecorder::grabMethods()
{
    QTest::addColumn<int>("method");
    QTest::newRow("x11grab") << 1;
    QTest::newRow("Qt grab") << 0;
}

// The grab keeps the frame clock while the encoder is busy; pictures wait for the encoder
// in a short line, the oldest is dropped when the line is full, and those waiting at the
// stop are kept.
void TestNativeScreenRecorder::slowEncoderDropsTheOldestFrames()
{
    HookedRun run;
    recordWithEncoderHook(slowEncoder, QStringLiteral("slow-encoder"), scaledMs(2400), run);
    if (QTest::currentTestFailed())
        return;
    const QVector<qint64> &times = run.times;
    // The encoder takes at most one picture per slowEncodeMs on any machine (a slower one
    // only takes fewer), and the line's pictures after the stop: a file with more frames
    // encoded a longer line of old pictures.
    const int line = NativeScreenRecorder::waitingFramesBound(64 * 64 * 4);
    QVERIFY2(times.size() >= 2 && times.size() <= run.recordedMs / slowEncodeMs + line + 2,
             qPrintable(run.figures));
    // Meanwhile the grab went on at 30 a second; a grab that waited for the encoder would
    // grab no more pictures than it encodes. Three times as many ask for 30% of the frame
    // clock at most, which a 64x64 grab keeps on a loaded machine.
    QVERIFY2(run.grabbed >= 3 * times.size(), qPrintable(run.figures));
    // While the line is full, each encoding drops the pictures grabbed meanwhile: encoded
    // pictures lie about an encoding apart (the grabs were 33 ms apart). The line drained
    // at the stop is left out.
    QVector<qint64> steps;
    for (int i = 1; i < times.size() - line; ++i)
        steps << times[i] - times[i - 1];
    QVERIFY2(steps.size() >= 2, qPrintable(run.figures));
    std::sort(steps.begin(), steps.end());
    QVERIFY2(steps[steps.size() / 2] >= slowEncodeMs / 2,
             qPrintable(QString::number(steps[steps.size() / 2])));
}

// An encoder that keeps up on average but works in bursts loses no picture: those grabbed
// during a burst wait for it.
void TestNativeScreenRecorder::burstyEncoderLosesNoFrame()
{
    g_burstCount = 0;
    HookedRun run;
    recordWithEncoderHook(burstyEncoder, QStringLiteral("bursty-encoder"), scaledMs(3000), run);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(g_burstCount >= 20, qPrintable(run.figures));
    // A recorder that keeps only the newest picture drops one of every four here; a loaded
    // machine that stalls the encoder thread now and then may cost a few.
    QVERIFY2(run.dropped * 20 <= run.grabbed, qPrintable(run.figures));
}

// Two pictures with one time stamp, or one stamped behind the last, leave one frame per
// time in the file, in order; the encoder meets no repeated time.
void TestNativeScreenRecorder::picturesStampedAlikeMakeOneFrame()
{
    Globals::instance()->settings()->setScreenCaptureMethod(1);
    Globals::instance()->setAllowMovingVideorecFrame(false);
    g_stampedReads = 0;
    g_sameStamps = 0;
    g_lastPts = AV_NOPTS_VALUE;
    NativeScreenRecorder::setPacketReader(restampingReader);
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    const QString file = path(QStringLiteral("restamped.mp4"));
    int code = 0;
    QVERIFY(recorder.start(QRect(0, 0, 64, 64), file, &code, 1.0));
    QTest::qWait(scaledMs(2000));
    recorder.stop();
    QVERIFY(finished.wait(scaledMs(10000)));
    NativeScreenRecorder::setPacketReader(nullptr);

    const QVector<qint64> times = MediaProbe::packetTimesMs(file, QStringLiteral("v"));
    const QString figures = QStringLiteral("%1 grabbed, %2 dropped, %3 encoded, %4 stamped alike")
                                .arg(recorder.grabbedFrames())
                                .arg(recorder.replacedFrames())
                                .arg(times.size())
                                .arg(g_sameStamps.load());
    qInfo("%s", qPrintable(figures));
    QVERIFY2(g_sameStamps >= 5, qPrintable(figures));
    // A picture the encoder skipped as a repeated time would be missing here.
    QCOMPARE(qint64(times.size()), recorder.grabbedFrames() - recorder.replacedFrames());
    // Some stamped alike came before the warm-up ended and never counted.
    QVERIFY2(recorder.replacedFrames() > 0, qPrintable(figures));
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] > times[i - 1], qPrintable(QString::number(i)));
}

// Starts the input hook and covers the screen in grey, the pointer off the regions.
void TestNativeScreenRecorder::startHookOnGrey(QWidget &grey)
{
    // A hook of its own: an earlier test's may still run.
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
    QSignalSpy hookStarted(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::hookStarted);
    KeyMouseEventsTracker::instance()->startUiohookWorker();
    QVERIFY(hookStarted.wait(scaledMs(5000)));
    grey.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grey));
    xdotool(pointerAt(600, 500));
    QTest::qWait(100);
}

// xdotool's arguments that move the pointer to a logical point.
QStringList TestNativeScreenRecorder::pointerAt(int x, int y)
{
    const double dpr = qApp->devicePixelRatio();
    return {"mousemove", QString::number(qRound(x * dpr)), QString::number(qRound(y * dpr))};
}

// Returns once a frame captured after the ring's life (and a frame) was grabbed, whatever
// the machine's pace: the film then holds the whole ring and a frame after it.
void TestNativeScreenRecorder::recordPastTheRing(const NativeScreenRecorder &recorder,
                                                 qint64 pressedAt)
{
    const qint64 end = pressedAt + RingFrames::lifeMs + 34;
    QTRY_VERIFY_WITH_TIMEOUT(RecordingClock::now() >= end, int(RingFrames::lifeMs) + 1000);
    const qint64 grabbed = recorder.grabbedFrames();
    // The first read may have begun before; the second began after.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.grabbedFrames() >= grabbed + 2, scaledMs(10000));
}

// The film of a region of `size` (logical) judged for one ring around `inside` (region
// pixels, logical; the ring is centred 2 px up and left of it, as the cursor) and red nowhere
// else.
void TestNativeScreenRecorder::judgeRing(const QString &file, const NativeScreenRecorder &recorder,
                                         const QSize &size, const QPoint &inside,
                                         const RingFrames::Press &press,
                                         RingFrames::Verdict &verdict)
{
    const double dpr = qApp->devicePixelRatio();
    const auto device = [dpr](int v) { return qRound(v * dpr); };
    const QVector<QImage> frames = decodedFrames(file, QSize(device(size.width()),
                                                             device(size.height())));
    const QVector<qint64> times = MediaProbe::packetTimesMs(file, QStringLiteral("v"));
    QCOMPARE(qint64(times.size()), recorder.grabbedFrames() - recorder.replacedFrames());
    QCOMPARE(times.size(), frames.size());
    const QPoint centre(device(inside.x() - 2), device(inside.y() - 2));
    QVector<int> red;
    for (int i = 0; i < frames.size(); ++i) {
        const QImage &frame = frames.at(i);
        red << redAround(frame, centre, device(60));
        QVERIFY2(redAround(frame, frame.rect().center(), frame.width()) == red.last(),
                 qPrintable(QStringLiteral("red away from the click in frame %1").arg(i)));
    }
    verdict = RingFrames::judge(times, recorder.firstFrameClockTime(), press, red);
    qInfo("%s", qPrintable(verdict.figures));
}

// Clicks reach the recorder through the input hook: a ring grows around a click inside
// the region in the frames captured in the half second after the press; a click outside
// draws none.
void TestNativeScreenRecorder::clicksInsideTheRegionRipple()
{
    GreyScreen grey;
    startHookOnGrey(grey);
    if (QTest::currentTestFailed())
        return;
    // A loaded machine may take no picture in the whole half second of a ring: such a film
    // shows nothing either way, and the clicks are recorded again.
    for (int attempt = 1;; ++attempt) {
        RingFrames::Verdict ring;
        qint64 grabbed = 0;
        double seconds = 0;
        recordTwoClicks(attempt, ring, grabbed, seconds);
        if (QTest::currentTestFailed())
            return;
        if (ring.due == 0 && attempt < 3) {
            qInfo("no picture was taken while the ring was due; the clicks again");
            continue;
        }
        // The capture kept going to the end: a frame every half second at least. How many
        // more a machine keeps depends on its load (2 CPUs beside three other test runs kept
        // 6 a second); the ring is judged on the recording's clock, whatever frames there
        // are.
        QVERIFY2(grabbed >= qint64(seconds * 2), qPrintable(ring.figures));
        QVERIFY2(ring.fault.isEmpty(), qPrintable(ring.figures));
        // A frame before the press and one after the ring's life hold none.
        QVERIFY2(ring.first > 0 && ring.last + 1 < ring.frames, qPrintable(ring.figures));
        return;
    }
}

// One recording of the region with a click outside it and then one inside, judged.
void TestNativeScreenRecorder::recordTwoClicks(int attempt, RingFrames::Verdict &ring,
                                               qint64 &grabbed, double &seconds)
{
    const QRect region(100, 100, 400, 300);
    PressClock pressedBefore;
    NativeScreenRecorder recorder;
    PressClock pressedAfter;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::mousePressed);
    const QString file = path(QStringLiteral("ripple-%1.mp4").arg(attempt));
    int code = 0;
    QVERIFY(recorder.start(region, file, &code, qApp->devicePixelRatio()));
    QElapsedTimer recorded;
    recorded.start();
    // The film begins before the clicks.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.firstFrameClockTime() != -1, scaledMs(10000));
    QTest::qWait(scaledMs(800));
    // Outside, 20 px right of the region: its ring would reach 20 px into it.
    xdotool(pointerAt(520, 300) << "click"
                                << "1");
    QTRY_COMPARE(pressed.count(), 1);
    QTest::qWait(scaledMs(800));
    xdotool(pointerAt(250, 200) << "click"
                                << "1");
    QTRY_COMPARE(pressed.count(), 2);
    recordPastTheRing(recorder, pressedAfter.times.at(1));
    xdotool(pointerAt(600, 500));
    recorder.stop();
    seconds = recorded.elapsed() / 1000.0;
    QVERIFY(finished.wait(10000));

    const RingFrames::Press press{pressedBefore.times.at(1), pressedAfter.times.at(1)};
    judgeRing(file, recorder, region.size(), QPoint(150, 100), press, ring);
    grabbed = recorder.grabbedFrames();
}

// A click while a grab is late still rings in the frames captured after it, timed from the
// press: not from the late picture handed on after it, taken a whole ring's life earlier.
void TestNativeScreenRecorder::aClickDuringALateGrabRipples()
{
    GreyScreen grey;
    startHookOnGrey(grey);
    if (QTest::currentTestFailed())
        return;
    NativeScreenRecorder::setPacketReader(holdingReader);
    const QRect region(100, 100, 400, 300);
    PressClock pressedBefore;
    NativeScreenRecorder recorder;
    PressClock pressedAfter;
    // The grab goes on as soon as the press is reported.
    connect(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::mousePressed, &recorder,
            [] { holdGrab(false); });
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::mousePressed);
    const QString file = path(QStringLiteral("ripple-late-grab.mp4"));
    int code = 0;
    QVERIFY(recorder.start(region, file, &code, qApp->devicePixelRatio()));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.firstFrameClockTime() != -1, scaledMs(10000));
    holdGrab(true);
    QTRY_VERIFY_WITH_TIMEOUT(g_heldSince != -1, scaledMs(5000));
    // The held picture is a ring's life and a frame behind the press.
    const qint64 heldSince = g_heldSince;
    QTRY_VERIFY_WITH_TIMEOUT(RecordingClock::now() > heldSince + RingFrames::lifeMs + 34,
                             int(RingFrames::lifeMs) + 1000);
    xdotool(pointerAt(250, 200) << "click"
                                << "1");
    QTRY_COMPARE(pressed.count(), 1);
    recordPastTheRing(recorder, pressedAfter.times.at(0));
    recorder.stop();
    QVERIFY(finished.wait(scaledMs(10000)));
    NativeScreenRecorder::setPacketReader(nullptr);

    const RingFrames::Press press{pressedBefore.times.at(0), pressedAfter.times.at(0)};
    RingFrames::Verdict ring;
    judgeRing(file, recorder, region.size(), QPoint(150, 100), press, ring);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(ring.fault.isEmpty(), qPrintable(ring.figures));
    QVERIFY2(ring.first > 0 && ring.last + 1 < ring.frames, qPrintable(ring.figures));
}
void TestNativeScreenRecorder::tinyRegion_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("x11grab") << 1;
    QTest::newRow("Qt grab") << 0;
}

// A 2x2 region records a 2x2 film, or refuses to start with a reason; never a crash.
void TestNativeScreenRecorder::tinyRegion()
{
    QFETCH(int, method);
    Globals::instance()->settings()->setScreenCaptureMethod(method);
    Globals::instance()->setAllowMovingVideorecFrame(false);
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    const QString file = path(QStringLiteral("tiny-%1.mp4").arg(method));
    int code = 0;
    const double dpr = qApp->devicePixelRatio();
    const QRect area(40, 40, qRound(2 / dpr), qRound(2 / dpr));
    if (!recorder.start(area, file, &code, dpr)) {
        QVERIFY(code < 0);
        return;
    }
    QTest::qWait(scaledMs(800));
    recorder.stop();
    QVERIFY(finished.wait(10000));
    const QJsonObject video = MediaProbe::stream(MediaProbe::probe(file), "video");
    QCOMPARE(video.value("width").toInt(), qRound(area.width() * dpr));
    QVERIFY(video.value("nb_read_packets").toString().toInt() > 0);
}

// Qt's grab of a region half past the screen's right edge: the visible half is
// recorded in place, the rest black, at the region's size.
void TestNativeScreenRecorder::regionHalfOffScreenWithQtGrab()
{
    Globals::instance()->settings()->setScreenCaptureMethod(0);
    Globals::instance()->setAllowMovingVideorecFrame(false);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    GreyScreen grey;
    grey.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grey));
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    const QString file = path(QStringLiteral("half-off.mp4"));
    int code = 0;
    const double dpr = qApp->devicePixelRatio();
    const QRect area(screen.width() - 100, 100, 200, 100);
    QVERIFY(recorder.start(area, file, &code, dpr));
    QTest::qWait(scaledMs(1000));
    recorder.stop();
    QVERIFY(finished.wait(10000));
    const QSize size(qRound(200 * dpr), qRound(100 * dpr));
    const QJsonObject video = MediaProbe::stream(MediaProbe::probe(file), "video");
    QCOMPARE(video.value("width").toInt(), size.width());
    const QVector<QImage> frames = decodedFrames(file, size);
    QVERIFY(!frames.isEmpty());
    for (const QImage &frame : frames) {
        QVERIFY(near(frame.pixelColor(qRound(50 * dpr), qRound(50 * dpr)), QColor(128, 128, 128)));
        QVERIFY(near(frame.pixelColor(qRound(150 * dpr), qRound(50 * dpr)), Qt::black));
    }
}

TAVO_TEST_MAIN(TestNativeScreenRecorder)
#include "tst_nativescreenrecorder.moc"

// The capture thread's side of the region recorder: the grab loops, the mouse and
// overlay slots and the record each frame carries.

#include "recording/nativescreenrecorder.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/waylandcapture.h"
#include "recording/clickripple.h"
#include "recording/grabbedframepool.h"
#include "recording/recordingclock.h"
#include "settings/settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
std::atomic<NativeScreenRecorder::PacketReader> g_reader{nullptr};
std::atomic<NativeScreenRecorder::EncodedHook> g_encodedHook{nullptr};

// The frame clock of a capture loop: grab k is due at start + k * 1000 / fps ms. A late grab
// does not move the clock; after one that missed a whole tick the next is due at once,
// once, and the ticks missed are not made up.
class FrameClock
{
public:
    FrameClock(qint64 start, int fps) : m_start(start), m_interval(1000.0 / qMax(1, fps)) {}
    qint64 due() const { return m_start + qint64(std::llround(double(m_tick) * m_interval)); }
    void grabbedAt(qint64 time)
    {
        const qint64 overdue = qint64(std::floor(double(time - m_start) / m_interval));
        m_tick = qMax(m_tick + 1, overdue);
    }
    // Sleeps until the next grab is due.
    void wait() const
    {
        const qint64 left = due() - RecordingClock::now();
        if (left > 0)
            QThread::msleep(quint64(left));
    }

private:
    qint64 m_start;
    double m_interval;
    qint64 m_tick = 0;
};

QString ffmpegError(int code)
{
    return NativeScreenRecorder::errorText(code);
}
} // namespace

QString NativeScreenRecorder::errorText(int code)
{
    char text[64] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

void NativeScreenRecorder::setPacketReader(PacketReader reader)
{
    g_reader = reader;
}

void NativeScreenRecorder::setEncodedHook(EncodedHook hook)
{
    g_encodedHook = hook;
}

void NativeScreenRecorder::onFramePainted(const QRect &framePainted)
{
    if (m_waitingForPaint.exchange(false)) {
        beginCapture();
        return;
    }
    if (m_captureThread->isRunning())
        QMetaObject::invokeMethod(m_captureContext, [this, framePainted] {
            if (m_startTime != -1)
                m_area = framePainted;
        });
}

// The ring is timed from the press, not from the last frame grabbed before the capture
// thread heard of it: after a late grab that frame may lie most of a ring's length back.
// Frames captured before the press do not show it.
void NativeScreenRecorder::onMousePressed(const QPoint &at, qint64 pressedAt)
{
    if (m_startTime == -1)
        return;
    const QPoint p = at - m_desktopOrigin;
    if (!m_area.contains(p))
        return;
    m_buttonDown = true;
    m_pressFrameIndex = m_frameCounter;
    m_clicks.append({pressedAt - m_startTime, p});
}

void NativeScreenRecorder::onMouseReleased()
{
    if (m_startTime == -1)
        return;
    m_buttonDown = false;
    m_releaseFrameIndex = m_frameCounter;
}

// Stamps a captured picture on the recording's clock (its first one is 0) and hands it on;
// the first pictures of a recording are never encoded.
void NativeScreenRecorder::sendFrame(qint64 capturedAt, FrameData &frameData)
{
    if (m_startTime == -1)
        m_startTime = capturedAt;
    frameData.timestamp = capturedAt - m_startTime;
    fillFrameData(frameData);
    if (frameData.frameIndex < m_warmupFrames) {
        ++m_droppedFrames;
        freeFrame(frameData);
        return;
    }
    handOn(frameData);
}

int NativeScreenRecorder::waitingFramesBound(qint64 frameBytes)
{
    // A third of a second at 24 frames a second, within 64 MB of pictures.
    constexpr qint64 maxFrames = 8;
    constexpr qint64 maxBytes = qint64(64) << 20;
    return int(qBound<qint64>(1, maxBytes / qMax<qint64>(1, frameBytes), maxFrames));
}

// The grab never waits for the encoder: frames wait in a short line until the encoder takes
// them, oldest first. A frame is dropped only when newer ones fill the line, so a burst of
// the encoder's work costs no frames and an encoder too slow for the rate loses the oldest.
void NativeScreenRecorder::handOn(FrameData &frameData)
{
    ++m_grabbedFrames;
    const qint64 bytes = frameData.avFrame && frameData.avFrame->buf[0]
                             ? qint64(frameData.avFrame->buf[0]->size)
                             : qint64(frameData.image.sizeInBytes());
    const size_t bound = size_t(waitingFramesBound(bytes));
    std::vector<FrameData> dropped;
    bool queueTake = false;
    {
        std::lock_guard<std::mutex> lock(m_handOffMutex);
        if (frameData.timestamp > m_lastHandedOn) {
            m_waiting.push_back(frameData);
            m_lastHandedOn = frameData.timestamp;
        } else if (frameData.timestamp == m_lastHandedOn && !m_waiting.empty() &&
                   m_waiting.back().timestamp == m_lastHandedOn) {
            // A second picture in the same millisecond takes the first one's place: the
            // file holds one frame per time stamp.
            dropped.push_back(m_waiting.back());
            m_waiting.back() = frameData;
            ++m_replacedFrames;
        } else {
            // Its time is already in the file (or behind it).
            dropped.push_back(frameData);
            ++m_replacedFrames;
        }
        while (m_waiting.size() > bound) {
            dropped.push_back(m_waiting.front());
            m_waiting.pop_front();
            ++m_replacedFrames;
        }
        queueTake = !m_takeQueued;
        m_takeQueued = true;
    }
    frameData.avFrame = nullptr;
    for (FrameData &old : dropped)
        freeFrame(old);
    if (queueTake)
        QMetaObject::invokeMethod(
            m_encoderContext, [this] { takeFrame(); }, Qt::QueuedConnection);
}

// Encoder thread: encodes the waiting frames in order until none is left. It was queued
// before the end marker, so every frame grabbed before the capture ended is encoded first.
void NativeScreenRecorder::takeFrame()
{
    for (;;) {
        FrameData frameData;
        {
            std::lock_guard<std::mutex> lock(m_handOffMutex);
            if (m_waiting.empty()) {
                m_takeQueued = false;
                return;
            }
            frameData = m_waiting.front();
            m_waiting.pop_front();
        }
        processFrame(frameData);
        if (const EncodedHook hook = g_encodedHook.load())
            hook();
    }
}

void NativeScreenRecorder::sendEndMarker()
{
    emit newCapturedImage(FrameData());
}

void NativeScreenRecorder::fillFrameData(FrameData &frameData)
{
    m_lastFrameTime = frameData.timestamp;
    frameData.frameIndex = m_frameCounter++;
    frameData.pressFrameIndex = m_pressFrameIndex;
    frameData.releaseFrameIndex = m_releaseFrameIndex;
    frameData.area = m_area;
    frameData.buttonDown = m_buttonDown;
    frameData.clicks = m_clicks;
    // The frame keeps its copy; a ripple that has run out leaves the list.
    m_clicks.erase(std::remove_if(m_clicks.begin(), m_clicks.end(),
                                  [this](const QPair<qint64, QPoint> &click) {
                                      return isRippleFinished(m_fps, m_lastFrameTime - click.first);
                                  }),
                   m_clicks.end());
    frameData.cursorPosition = cursorPos() - m_desktopOrigin - m_area.topLeft() - QPoint(2, 2);
}

void NativeScreenRecorder::inputLoop()
{
    if (m_useX11Grab)
        x11InputLoop();
    else
        qtInputLoop();
}

// Paced here, on the frame clock.
void NativeScreenRecorder::qtInputLoop()
{
    // As the x11grab loop: the continuous recording waits for this to take requests again.
    emit recordingStarted();
    FrameClock clock(RecordingClock::now(), m_fps);
    while (!m_stopRequested) {
        QCoreApplication::processEvents();
        clock.wait();
        if (m_stopRequested)
            break;
        const qint64 before = RecordingClock::now();
        clock.grabbedAt(before);
        const QImage image = grabRegion(m_area);
        // An empty grab (a Wayland session that gave nothing) is skipped; only the
        // end marker below ends the recording.
        if (!image.isNull()) {
            // The picture was taken somewhere within the grab.
            FrameData frameData;
            frameData.image = image;
            sendFrame((before + RecordingClock::now()) / 2, frameData);
        }
    }
    if (m_waylandSession)
        m_waylandSession->detach();
    m_waylandSession = nullptr;
    sendEndMarker();
    QThread::currentThread()->quit();
}

QImage NativeScreenRecorder::grabRegion(const QRect &rect)
{
    if (m_waylandSession) {
        QImage image;
        if (!m_waylandSession->grabFrame(&image, &rect))
            return QImage();
        return image;
    }
    QImage black(rect.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    black.fill(Qt::black);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        qDebug("CaptureFrame::videorecImpl qApp->primaryScreen() == null");
        return black;
    }
    if (m_desktopWindow == 0) {
        qDebug("CaptureFrame::videorecImpl winId == 0");
        return black;
    }
    const QPoint global = rect.topLeft() + m_desktopOrigin;
    const QImage image =
        screen->grabWindow(m_desktopWindow, global.x(), global.y(), rect.width(), rect.height())
            .toImage();
    return image.isNull() ? black : image;
}

void NativeScreenRecorder::x11InputLoop()
{
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    emit recordingStarted();
    const PacketReader reader = g_reader.load();
    // x11grab stamps each picture with the wall clock when it took it: that time, on
    // the recording clock, is the frame's capture time. Pictures taken before this
    // loop began (read ahead while the input was probed) show the screen before the
    // recording and are dropped.
    const qint64 loopStart = RecordingClock::now();
    const qint64 wallToClock = loopStart - QDateTime::currentMSecsSinceEpoch();
    const AVRational timeBase = m_inputContext->streams[m_videoStreamIndex]->time_base;
    // The device keeps its own clock and takes the next picture at once when behind it
    // (it is, from the probing on): the loop's frame clock paces the grabs.
    FrameClock clock(loopStart, m_fps);
    // Frames waiting for the encoder hold copies, not the device's buffers.
    if (!m_copies)
        m_copies = std::make_unique<GrabbedFramePool>();
    GrabbedFramePool &copies = *m_copies;
    while (!m_stopRequested) {
        QCoreApplication::processEvents();
        clock.wait();
        if (m_stopRequested)
            break;
        int rc = reader ? reader(m_inputContext, packet) : av_read_frame(m_inputContext, packet);
        if (rc >= 0) {
            if (packet->stream_index == m_videoStreamIndex) {
                rc = avcodec_send_packet(m_decoderContext, packet);
                // The decoder holds its own reference: the frames become the only owners of
                // the grabbed buffer (or of its copy), which the encoder thread then paints on
                // in place.
                av_packet_unref(packet);
                if (rc < 0) {
                    qDebug() << "NativeScreenRecorder:: avcodec_send_packet error" << rc
                             << ffmpegError(rc);
                    break;
                }
                for (;;) {
                    const int received = avcodec_receive_frame(m_decoderContext, frame);
                    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                        break;
                    if (received < 0) {
                        printf("Decode Error. %i: %s\n", received,
                               ffmpegError(received).toLocal8Bit().constData());
                        fflush(stdout);
                        break;
                    }
                    qint64 now = RecordingClock::now();
                    if (frame->pts != AV_NOPTS_VALUE)
                        now = qMin(now, av_rescale_q(frame->pts, timeBase, AVRational{1, 1000}) +
                                            wallToClock);
                    if (now < loopStart)
                        continue;
                    clock.grabbedAt(now);
                    FrameData frameData;
                    // A warm-up picture is dropped at once and holds no buffer; meanwhile the
                    // copies' buffers are written.
                    AVFrame *copy = nullptr;
                    if (m_frameCounter < m_warmupFrames)
                        copies.prepare(frame);
                    else
                        copy = copies.copy(frame);
                    if (copy) {
                        av_frame_unref(frame);
                        frameData.avFrame = copy;
                        sendFrame(now, frameData);
                    } else {
                        frameData.avFrame = frame;
                        sendFrame(now, frameData);
                        frame = av_frame_alloc();
                    }
                }
            }
            av_packet_unref(packet);
        } else if (rc == AVERROR(EAGAIN)) {
            QThread::msleep(1);
        } else {
            // A refused grab or a lost display: the recording ends here, once.
            qDebug() << "NativeScreenRecorder:: av_read_frame error" << rc << ffmpegError(rc);
            break;
        }
    }
    sendEndMarker();
    av_packet_free(&packet);
    av_frame_free(&frame);
    // Copies still waiting keep their buffers until they are encoded.
    m_copies.reset();
    QThread::currentThread()->quit();
}

#include "recording/nativescreenrecorder.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "recording/clickripple.h"
#include "recording/grabbedframepool.h"
#include "recording/recordingclock.h"
#include "recording/screenshotencoder.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"

#include "app/waylandcapture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {
QString ffmpegError(int code)
{
    return NativeScreenRecorder::errorText(code);
}

int scaled(int value, double dpr)
{
    return int(std::floor(value * dpr + 0.5));
}

QSize scaledSize(const QSize &size, double dpr)
{
    return QSize(scaled(size.width(), dpr), scaled(size.height(), dpr));
}
} // namespace

NativeScreenRecorder::NativeScreenRecorder(QObject *parent) : QObject(parent)
{
    m_captureThread = new QThread(this);
    buildRippleFrames();
    qRegisterMetaType<QList<QPair<qint64, QPoint>>>("QList<QPair<qint64,QPoint>>");
    qRegisterMetaType<AVFrame *>("AVFrame*");
    qRegisterMetaType<NativeScreenRecorder::FrameData>("NativeScreenRecorder::FrameData");
    m_cursorImage = QImage(QStringLiteral(":/assets/images/arrow_cursor.png"));

    m_captureContext = new QObject;
    m_captureContext->moveToThread(m_captureThread);
    connect(m_captureThread, &QThread::started, m_captureContext, [this] { inputLoop(); });

    m_encoderThread = new QThread(this);
    m_encoderContext = new QObject;
    m_encoderContext->moveToThread(m_encoderThread);
    connect(this, &NativeScreenRecorder::newCapturedImage, m_encoderContext,
            [this](const FrameData &frameData) { processFrame(frameData); });

    m_encoder = new ScreenshotEncoder;
    m_encoder->moveToThread(m_encoderThread);
    m_encoderThread->start();
    connect(m_encoder, &ScreenshotEncoder::recordingInterrupted, this,
            &NativeScreenRecorder::recordingInterrupted);
    connect(m_encoder, &ScreenshotEncoder::failed, this, &NativeScreenRecorder::recordingFailed);
    connect(m_encoder, &ScreenshotEncoder::finished, this,
            &NativeScreenRecorder::recordingFinished);
    connect(m_encoder, &ScreenshotEncoder::restart, this, &NativeScreenRecorder::bufferRestart);

    // The pointer and the time are read when the press is reported (the capture thread may
    // be busy until the pointer has moved on, and its grab late); the press is then handled
    // on the capture thread.
    KeyMouseEventsTracker *hook = KeyMouseEventsTracker::instance();
    connect(hook, &KeyMouseEventsTracker::mousePressed, this, [this] {
        const QPoint at = cursorPos();
        const qint64 pressedAt = RecordingClock::now();
        QMetaObject::invokeMethod(m_captureContext,
                                  [this, at, pressedAt] { onMousePressed(at, pressedAt); });
    });
    connect(hook, &KeyMouseEventsTracker::mouseReleased, m_captureContext,
            [this] { onMouseReleased(); });

    // The overlay's painted frame is the region, delivered when the loop processes events.
    if (parent && parent->metaObject()->indexOfSignal("framePainted(QRect)") >= 0)
        connect(parent, SIGNAL(framePainted(QRect)), this, SLOT(onFramePainted(QRect)),
                Qt::DirectConnection);
}

NativeScreenRecorder::~NativeScreenRecorder()
{
    stop();
    m_captureThread->wait();
    // Behind the end marker and any queued stop: a recording still open is finished.
    QMetaObject::invokeMethod(
        m_encoderContext, [this] { finishRecording(); }, Qt::BlockingQueuedConnection);
    m_encoderThread->quit();
    m_encoderThread->wait();
    for (FrameData &frameData : m_waiting)
        freeFrame(frameData);
    m_waiting.clear();
    delete m_encoder;
    delete m_captureContext;
    delete m_encoderContext;
    closeInput();
}

QRect NativeScreenRecorder::deviceRect(const QRect &area, const QPoint &desktopOrigin, double dpr)
{
    const QPoint global = area.topLeft() + desktopOrigin;
    return QRect(QPoint(scaled(global.x(), dpr), scaled(global.y(), dpr)),
                 scaledSize(area.size(), dpr));
}

bool NativeScreenRecorder::saveBuffer()
{
    return m_bufferMode && m_open && m_encoder->writeBufferedPackets();
}

int NativeScreenRecorder::bufferedPackets() const
{
    return m_encoder->bufferedPacketCount();
}

qint64 NativeScreenRecorder::bufferedBytes() const
{
    return m_encoder->bufferedBytes();
}

QString NativeScreenRecorder::outputFileName() const
{
    return m_encoder->fileName();
}

bool NativeScreenRecorder::openInput(int *errorCode)
{
    avdevice_register_all();
    const QRect grab = m_allowMoving
                           ? deviceRect(QRect(QPoint(), m_desktopSize), m_desktopOrigin, m_dpr)
                           : deviceRect(m_area, m_desktopOrigin, m_dpr);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "framerate", QByteArray::number(m_fps).constData(), 0);
    av_dict_set(&options, "video_size",
                QStringLiteral("%1x%2").arg(grab.width()).arg(grab.height()).toLatin1().constData(),
                0);
    av_dict_set(&options, "grab_x", QByteArray::number(grab.x()).constData(), 0);
    av_dict_set(&options, "grab_y", QByteArray::number(grab.y()).constData(), 0);
    av_dict_set(&options, "draw_mouse", "0", 0);
    const AVInputFormat *format = av_find_input_format("x11grab");
    int rc = format ? avformat_open_input(&m_inputContext, nullptr, format, &options)
                    : AVERROR_DEMUXER_NOT_FOUND;
    av_dict_free(&options);
    if (rc < 0) {
        printf("Couldn't open input stream. %s\n", ffmpegError(rc).toLocal8Bit().constData());
        fflush(stdout);
        if (errorCode)
            *errorCode = rc;
        m_inputContext = nullptr;
        return false;
    }
    auto fail = [&](const char *text, int code) {
        printf("%s\n", text);
        fflush(stdout);
        if (errorCode)
            *errorCode = code;
        closeInput();
        return false;
    };
    rc = avformat_find_stream_info(m_inputContext, nullptr);
    if (rc < 0)
        return fail("Couldn't find stream information.", rc);
    m_videoStreamIndex = -1;
    for (unsigned i = 0; i < m_inputContext->nb_streams; ++i) {
        if (m_inputContext->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            m_videoStreamIndex = int(i);
            break;
        }
    }
    if (m_videoStreamIndex < 0)
        return fail("Didn't find a video stream.", AVERROR_STREAM_NOT_FOUND);
    const AVCodecParameters *parameters = m_inputContext->streams[m_videoStreamIndex]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return fail("Codec not found.", AVERROR_DECODER_NOT_FOUND);
    m_decoderContext = avcodec_alloc_context3(decoder);
    if (!m_decoderContext)
        return fail("Could not open codec.", AVERROR(ENOMEM));
    rc = avcodec_parameters_to_context(m_decoderContext, parameters);
    if (rc >= 0)
        rc = avcodec_open2(m_decoderContext, decoder, nullptr);
    if (rc < 0)
        return fail("Could not open codec.", rc);
    if (m_decoderContext->pix_fmt != AV_PIX_FMT_BGR0) {
        const QSize size(m_decoderContext->width, m_decoderContext->height);
        qInfo() << "setting up sws rescaler" << size << ", dpr" << m_dpr << ","
                << av_get_pix_fmt_name(m_decoderContext->pix_fmt) << "->"
                << av_get_pix_fmt_name(AV_PIX_FMT_BGR0);
        m_swsContext = sws_getContext(size.width(), size.height(), m_decoderContext->pix_fmt,
                                      size.width(), size.height(), AV_PIX_FMT_BGR0,
                                      SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_swsContext)
            return fail("Could not open codec.", AVERROR(EINVAL));
    }
    return true;
}

// Frees only what was made: a recorder that never recorded leaves the libraries unopened.
void NativeScreenRecorder::closeInput()
{
    if (m_decoderContext)
        avcodec_free_context(&m_decoderContext);
    if (m_inputContext)
        avformat_close_input(&m_inputContext);
    if (m_swsContext)
        sws_freeContext(m_swsContext);
    m_swsContext = nullptr;
}

bool NativeScreenRecorder::start(const QRect &area, const QString &fileName, int *errorCode,
                                 double dpr)
{
    if (m_open || m_captureThread->isRunning()) {
        qWarning() << "NativeScreenRecorder::start while recording";
        if (errorCode)
            *errorCode = AVERROR(EBUSY);
        return false;
    }
    Settings *settings = Globals::instance()->settings();
    m_fps = qMax(1, settings->videorecMaxFPS());
    m_droppedFrames = 0;
    m_grabbedFrames = 0;
    m_replacedFrames = 0;
    m_lastHandedOn = std::numeric_limits<qint64>::min();
    m_dpr = dpr > 0 ? dpr : 1.0;
    m_frameCounter = 0;
    m_pressFrameIndex = m_releaseFrameIndex = -1;
    m_buttonDown = false;
    m_clicks.clear();
    m_stopRequested = 0;
    m_area = area;
    m_lastFrameTime = 0;
    m_startTime = -1;
    m_warmupFrames = 4;
    m_firstTimestamp = -1;
    m_firstFrameClockTime = -1;
    m_allowMoving = !m_bufferMode && Globals::instance()->allowMovingVideorecFrame();
    const QRect desktop = virtualDesktopGeometry();
    m_desktopOrigin = desktop.topLeft();
    m_desktopSize = desktop.size();
    m_useX11Grab = useX11Grab();
    m_waylandSession = nullptr;
    m_waylandCapture = nullptr;

    if (m_useX11Grab) {
        // Grabs come as 4 bytes a pixel from a screen of 24 or 32 bits.
        const QSize grab =
            (m_allowMoving ? deviceRect(QRect(QPoint(), m_desktopSize), m_desktopOrigin, m_dpr)
                           : deviceRect(m_area, m_desktopOrigin, m_dpr))
                .size();
        // The continuous recording runs for hours behind the user's back: its buffers are
        // made as its line needs them, not all at its start.
        m_copies = std::make_unique<GrabbedFramePool>(m_bufferMode ? nullptr : &heldFramesBound);
        m_copies->warm(4LL * grab.width() * grab.height());
        if (!openInput(errorCode)) {
            m_copies.reset();
            return false;
        }
    } else if (!openQtGrab(errorCode)) {
        return false;
    }
    if (!m_encoder->start(scaledSize(area.size(), m_dpr), fileName, m_fps, errorCode,
                          m_bufferMode)) {
        closeInput();
        releaseWaylandSession();
        m_copies.reset();
        return false;
    }
    m_open = true;
    // With an overlay the capture begins after its next paint, in its recording look.
    if (parent() && parent()->metaObject()->indexOfSignal("framePainted(QRect)") >= 0)
        m_waitingForPaint = true;
    emit aboutToStartCapture();
    if (!m_waitingForPaint)
        beginCapture();
    return true;
}

bool NativeScreenRecorder::useX11Grab()
{
    Globals *globals = Globals::instance();
    return globals->settings()->screenCaptureMethod() == 1 && !globals->isWayland();
}

bool NativeScreenRecorder::openQtGrab(int *errorCode)
{
    Globals *globals = Globals::instance();
    if (!globals->isWayland()) {
        QWidget *desktop = QApplication::desktop();
        if (!desktop)
            qDebug("CaptureFrame::videorecImpl desktopWidget == null");
        m_desktopWindow = desktop ? desktop->winId() : 0;
        return true;
    }
    WaylandCapture *session = globals->waylandCapture(unsigned(m_fps));
    if (!session || !session->attach()) {
        qWarning() << "NativeScreenRecorder: the screen capture session is not available";
        if (errorCode)
            *errorCode = AVERROR(EACCES);
        return false;
    }
    m_waylandCapture = session;
    m_waylandSession = session;
    return true;
}

// GUI thread, when no capture loop will run: the session is given back here.
void NativeScreenRecorder::releaseWaylandSession()
{
    if (!m_waylandSession)
        return;
    WaylandCapture *session = m_waylandSession;
    m_waylandSession = nullptr;
    if (!Globals::instance()->settings()->allowContinuousRecord())
        session->end();
    session->detach();
}

void NativeScreenRecorder::beginCapture()
{
    m_captureThread->start();
}

void NativeScreenRecorder::freeFrame(FrameData &frameData)
{
    av_frame_free(&frameData.avFrame);
}

// The picture of a grabbed frame. The grabbed buffer itself becomes the picture when it
// is BGR0 and no one else holds it: the picture then owns the frame and frees it.
QImage NativeScreenRecorder::framePicture(FrameData &frameData)
{
    const QSize size = scaledSize(m_allowMoving ? m_desktopSize : frameData.area.size(), m_dpr);
    AVFrame *frame = frameData.avFrame;
    if (frame->width != size.width() || frame->height != size.height())
        return QImage();
    QImage image;
    if (!m_swsContext && frame->linesize[0] >= size.width() * 4 && frame->linesize[0] % 4 == 0 &&
        av_frame_is_writable(frame)) {
        image = QImage(
            frame->data[0], size.width(), size.height(), frame->linesize[0], QImage::Format_RGB32,
            [](void *owned) {
                AVFrame *held = static_cast<AVFrame *>(owned);
                av_frame_free(&held);
            },
            frame);
        frameData.avFrame = nullptr;
    } else if (m_swsContext) {
        image = QImage(size, QImage::Format_RGB32);
        uint8_t *const planes[] = {image.bits()};
        const int strides[] = {int(image.bytesPerLine())};
        const int rc = sws_scale(m_swsContext, frame->data, frame->linesize, 0, frame->height,
                                 planes, strides);
        if (rc != image.height()) {
            qDebug() << "NativeScreenRecorder::sws_scale returned" << rc << "for width"
                     << frame->width << "height" << frame->height;
            return QImage();
        }
    } else {
        image = QImage(size, QImage::Format_RGB32);
        const int rowBytes = qMin<int>(image.bytesPerLine(), size.width() * 4);
        for (int y = 0; y < size.height(); ++y)
            memcpy(image.scanLine(y), frame->data[0] + qint64(y) * frame->linesize[0], rowBytes);
    }
    if (!m_allowMoving)
        return image;
    const QRect part(scaled(frameData.area.left(), m_dpr), scaled(frameData.area.top(), m_dpr),
                     scaled(frameData.area.width(), m_dpr), scaled(frameData.area.height(), m_dpr));
    return image.copy(part);
}

void NativeScreenRecorder::processFrame(FrameData frameData)
{
    if (isEndMarker(frameData)) {
        freeFrame(frameData);
        finishRecording();
        emit inputEOF();
        return;
    }
    if (!frameData.avFrame && frameData.image.isNull())
        return;
    QImage picture = m_useX11Grab ? framePicture(frameData) : frameData.image;
    freeFrame(frameData);
    if (picture.isNull())
        return;
    const qint64 captureTime = frameData.timestamp;
    if (m_firstTimestamp == -1) {
        m_firstTimestamp = frameData.timestamp;
        frameData.timestamp = 0;
        m_firstFrameClockTime = m_startTime + m_firstTimestamp;
        // Sound is timed from the first encoded frame.
        m_encoder->startAudioCapture(m_firstFrameClockTime);
    } else {
        frameData.timestamp -= m_firstTimestamp;
    }
    picture.setDevicePixelRatio(m_dpr);
    paintPointer(picture, frameData, captureTime);
    emit m_encoder->encodeRequest(frameData.timestamp, picture);
}

double NativeScreenRecorder::cursorScale(const FrameData &frameData) const
{
    if (frameData.pressFrameIndex == -1)
        return 1.0;
    // Held: shrinks to 0.7 within 250 ms; released: grows back to 1.
    const qint64 reference =
        frameData.buttonDown ? frameData.pressFrameIndex : frameData.releaseFrameIndex;
    const double phase = frameData.buttonDown ? 0.0 : M_PI;
    const int elapsed = int(float(frameData.frameIndex - reference) * 1000.0f / float(m_fps));
    const double angle = elapsed > 250 ? phase + M_PI : elapsed * M_PI / 250 + phase;
    double scale = std::cos(angle) * (1 - 0.7) / 2 + (1 + 0.7) / 2;
    const QPoint pointer =
        frameData.cursorPosition + QPoint(2, 2) + frameData.area.topLeft() + m_desktopOrigin;
    const QRect screen = screenGeometryAt(pointer);
    if (!screen.isNull())
        scale *= float(screen.height()) / 1080.0f;
    return scale;
}

// Ripples around recent clicks, then the cursor: neither capture contains the pointer.
void NativeScreenRecorder::paintPointer(QImage &picture, const FrameData &frameData,
                                        qint64 captureTime) const
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    Globals *globals = Globals::instance();
    if (globals->showRipple()) {
        for (const QPair<qint64, QPoint> &click : frameData.clicks) {
            const QImage ring = rippleFrame(m_fps, captureTime - click.first);
            if (ring.isNull())
                continue;
            const QPoint centre = click.second - frameData.area.topLeft() - QPoint(2, 2);
            painter.drawImage(
                centre - QPoint(qRound(ring.width() * 0.5), qRound(ring.height() * 0.5)), ring);
        }
    }
    if (!globals->showCursorJump()) {
        painter.drawImage(frameData.cursorPosition, m_cursorImage);
        return;
    }
    const double scale = cursorScale(frameData);
    if (qFuzzyCompare(scale, 1.0)) {
        painter.drawImage(frameData.cursorPosition, m_cursorImage);
        return;
    }
    const QSize size(qRound(m_cursorImage.width() * scale), qRound(m_cursorImage.height() * scale));
    painter.drawImage(frameData.cursorPosition,
                      m_cursorImage.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// On the encoder thread, once per recording: the grab closes and the file is finished.
void NativeScreenRecorder::finishRecording()
{
    if (!m_open.exchange(false))
        return;
    closeInput();
    if (!m_stopRequested)
        emit recordingInterrupted();
    m_encoder->stop();
}

void NativeScreenRecorder::stop()
{
    // The session ends with the recording unless continuous recording goes on using it.
    if (m_open && m_waylandCapture && !Globals::instance()->settings()->allowContinuousRecord())
        m_waylandCapture->end();
    m_stopRequested = 1;
    if (m_waitingForPaint.exchange(false) || !m_captureThread->isRunning()) {
        releaseWaylandSession();
        m_copies.reset();
        // No capture loop sends the end marker: the file is finished directly.
        QMetaObject::invokeMethod(m_encoderContext, [this] { finishRecording(); });
        return;
    }
    m_captureThread->quit();
}

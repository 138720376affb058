#include "recording/nativescreenrecorder.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "recording/recordingclock.h"
#include "recording/screenshotencoder.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {
std::atomic<NativeScreenRecorder::PacketReader> g_reader{nullptr};

QString ffmpegError(int code)
{
    char text[64] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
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
    connect(m_encoder, &ScreenshotEncoder::finished, this,
            &NativeScreenRecorder::recordingFinished);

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
    delete m_encoder;
    delete m_captureContext;
    delete m_encoderContext;
    closeInput();
}

void NativeScreenRecorder::setPacketReader(PacketReader reader)
{
    g_reader = reader;
}

QRect NativeScreenRecorder::deviceRect(const QRect &area, const QPoint &desktopOrigin, double dpr)
{
    const QPoint global = area.topLeft() + desktopOrigin;
    return QRect(QPoint(scaled(global.x(), dpr), scaled(global.y(), dpr)),
                 scaledSize(area.size(), dpr));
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

void NativeScreenRecorder::closeInput()
{
    avcodec_free_context(&m_decoderContext);
    if (m_inputContext)
        avformat_close_input(&m_inputContext);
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
    m_dpr = dpr > 0 ? dpr : 1.0;
    m_frameCounter = 0;
    m_pressFrameIndex = m_releaseFrameIndex = -1;
    m_stopRequested = 0;
    m_area = area;
    m_lastFrameTime = 0;
    m_startTime = -1;
    m_warmupFrames = 4;
    m_firstTimestamp = -1;
    m_allowMoving = Globals::instance()->allowMovingVideorecFrame();
    const QRect desktop = virtualDesktopGeometry();
    m_desktopOrigin = desktop.topLeft();
    m_desktopSize = desktop.size();

    if (!openInput(errorCode))
        return false;
    if (!m_encoder->start(scaledSize(area.size(), m_dpr), fileName, m_fps, errorCode, false)) {
        closeInput();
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

void NativeScreenRecorder::beginCapture()
{
    m_captureThread->start();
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

void NativeScreenRecorder::fillFrameData(FrameData &frameData)
{
    m_lastFrameTime = frameData.timestamp;
    frameData.frameIndex = m_frameCounter++;
    frameData.pressFrameIndex = m_pressFrameIndex;
    frameData.releaseFrameIndex = m_releaseFrameIndex;
    frameData.area = m_area;
    frameData.buttonDown = m_buttonDown;
    frameData.clicks = m_clicks;
    frameData.cursorPosition = cursorPos() - m_desktopOrigin - m_area.topLeft() - QPoint(2, 2);
}

void NativeScreenRecorder::inputLoop()
{
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    emit recordingStarted();
    const PacketReader reader = g_reader.load();
    while (!m_stopRequested) {
        QCoreApplication::processEvents();
        int rc = reader ? reader(m_inputContext, packet) : av_read_frame(m_inputContext, packet);
        if (rc >= 0) {
            if (packet->stream_index == m_videoStreamIndex) {
                rc = avcodec_send_packet(m_decoderContext, packet);
                if (rc < 0) {
                    qDebug() << "NativeScreenRecorder:: avcodec_send_packet error" << rc
                             << ffmpegError(rc);
                    av_packet_unref(packet);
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
                    const qint64 now = RecordingClock::now();
                    if (m_startTime == -1)
                        m_startTime = now;
                    FrameData frameData;
                    frameData.timestamp = now - m_startTime;
                    fillFrameData(frameData);
                    frameData.avFrame = frame;
                    emit newCapturedImage(frameData);
                    frame = av_frame_alloc();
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
    emit newCapturedImage(FrameData());
    av_packet_free(&packet);
    av_frame_free(&frame);
    QThread::currentThread()->quit();
}

void NativeScreenRecorder::freeFrame(FrameData &frameData)
{
    av_frame_free(&frameData.avFrame);
}

QImage NativeScreenRecorder::framePicture(const FrameData &frameData)
{
    const QSize size = scaledSize(m_allowMoving ? m_desktopSize : frameData.area.size(), m_dpr);
    const AVFrame *frame = frameData.avFrame;
    if (frame->width != size.width() || frame->height != size.height())
        return QImage();
    QImage image(size, QImage::Format_RGB32);
    if (m_swsContext) {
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
    if (!frameData.avFrame) {
        finishRecording();
        emit inputEOF();
        return;
    }
    if (m_droppedFrames < m_warmupFrames) {
        ++m_droppedFrames;
        freeFrame(frameData);
        return;
    }
    const int fps = qMax(1, Globals::instance()->settings()->videorecMaxFPS());
    const qint64 now = RecordingClock::now();
    const float lag = float(frameData.timestamp + m_startTime - now) / (1000.0f / fps) + 1.0f;
    if (lag <= -0.6f) {
        ++m_droppedFrames;
        freeFrame(frameData);
        return;
    }
    QImage picture = framePicture(frameData);
    freeFrame(frameData);
    if (picture.isNull())
        return;
    if (m_firstTimestamp == -1) {
        m_firstTimestamp = frameData.timestamp;
        frameData.timestamp = 0;
        // Sound is timed from the first encoded frame.
        m_encoder->startAudioCapture(m_startTime + m_firstTimestamp);
    } else {
        frameData.timestamp -= m_firstTimestamp;
    }
    picture.setDevicePixelRatio(m_dpr);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(frameData.cursorPosition, m_cursorImage);
    }
    emit m_encoder->encodeRequest(frameData.timestamp, picture);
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
    m_stopRequested = 1;
    if (m_waitingForPaint.exchange(false) || !m_captureThread->isRunning()) {
        // No capture loop sends the end marker: the file is finished directly.
        QMetaObject::invokeMethod(m_encoderContext, [this] { finishRecording(); });
        return;
    }
    m_captureThread->quit();
}

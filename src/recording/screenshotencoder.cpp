#include "recording/screenshotencoder.h"

#include "api/apiconstants.h"
#include "app/globals.h"
#include "recording/ffmpeglog.h"
#include "recording/fileplacement.h"
#include "recording/recordingclock.h"
#include "settings/settings.h"

#include <QAudioDeviceInfo>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {
QString ffmpegError(int code)
{
    char text[64] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

QAudioDeviceInfo chooseMicrophone()
{
    Settings *settings = Globals::instance()->settings();
    if (!settings->useAudioDevice())
        return QAudioDeviceInfo();
    const QAudioFormat format = Globals::audioFormat();
    const QString name = settings->lastAudioDevice();
    if (!name.isEmpty()) {
        const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioInput);
        for (const QAudioDeviceInfo &device : devices) {
            if (device.deviceName() == name && device.isFormatSupported(format))
                return device;
        }
    }
    const QAudioDeviceInfo fallback = QAudioDeviceInfo::defaultInputDevice();
    if (!fallback.isNull() && fallback.isFormatSupported(format))
        return fallback;
    return QAudioDeviceInfo();
}
} // namespace

ScreenshotEncoder::ScreenshotEncoder(QObject *parent) : QObject(parent)
{
    connect(this, &ScreenshotEncoder::encodeRequest, this, &ScreenshotEncoder::encodeFrame);
    connect(this, &ScreenshotEncoder::stopRequest, this, &ScreenshotEncoder::stopInternal);
}

ScreenshotEncoder::~ScreenshotEncoder()
{
    m_stopAudio = true;
    if (m_audioThread) {
        m_audioThread->wait();
        delete m_audioThread.data();
    }
    // A recording that was never stopped: its unfinished file goes, nothing leaks.
    freeContexts();
    removeTemporary();
    std::unique_lock<std::mutex> lock(m_bufferMutex);
    for (AVPacket *packet : qAsConst(m_packets))
        av_packet_free(&packet);
    m_packets.clear();
}

int ScreenshotEncoder::encoderThreads(const QSize &size)
{
    // Waking a thread per slice for every frame costs more than a small frame's encoding:
    // one thread for each started 1.5 megapixels, at most one per core.
    const qint64 pixels = qint64(qMax(0, size.width())) * qMax(0, size.height());
    const int wanted = int(qMin<qint64>((pixels + 1499999) / 1500000, 64));
    return qBound(1, wanted, qMax(1, QThread::idealThreadCount()));
}

void ScreenshotEncoder::setCodecOption(const char *key, const char *value)
{
    const int rc = m_codecContext->priv_data ? av_opt_set(m_codecContext->priv_data, key, value, 0)
                                             : AVERROR_OPTION_NOT_FOUND;
    if (rc < 0)
        qDebug() << "can't set" << key << value << "," << ffmpegError(rc);
}

bool ScreenshotEncoder::start(const QSize &size, const QString &fileName, int fps, int *errorCode,
                              bool bufferMode)
{
    m_fps = fps;
    m_lastInputPts = -1;
    m_bufferMode = bufferMode;
    m_lastPacketDts = -9223372036854775807LL;
    m_videoEnd = -9223372036854775807LL;
    m_inputFrameCount = 0;
    m_writeError = 0;
    m_interruptReported = false;
    if (m_formatContext || m_codecContext) {
        qWarning() << "ScreenshotEncoder::start while a recording is open";
        if (errorCode)
            *errorCode = AVERROR(EBUSY);
        return false;
    }
    installFfmpegLogCallback();
    m_audioCodecContext = nullptr;
    m_audioStream = nullptr;
    auto fail = [&](int code) {
        failStart(code);
        if (errorCode)
            *errorCode = code;
        return false;
    };

    const QString encoderName = videoEncoderName();
    const AVCodec *codec = encoderName.isEmpty()
                               ? nullptr
                               : avcodec_find_encoder_by_name(encoderName.toLatin1().constData());
    if (codec)
        qDebug() << "codec" << codec->id << "is" << encoderName;
    else
        qDebug() << "codec"
                 << "is" << encoderName;

    m_audioDevice = bufferMode ? QAudioDeviceInfo() : chooseMicrophone();

    // The muxer reopens its file by name for the index: it gets the name written to.
    const QByteArray encodedName = QFile::encodeName(fileName);
    const AVOutputFormat *format = av_guess_format(nullptr, encodedName.constData(), nullptr);
    QString written = fileName;
    if (!bufferMode) {
        int code = 0;
        written =
            FilePlacement::createTemporary(QFileInfo(fileName).absolutePath(),
                                           QFileInfo(fileName).completeBaseName(), nullptr, &code);
        if (written.isEmpty()) {
            qDebug() << "ScreenshotEncoder::start can't create a file beside" << fileName;
            return fail(AVERROR(code ? code : EIO));
        }
        m_temporary = written;
    }
    int rc = avformat_alloc_output_context2(&m_formatContext, format, nullptr,
                                            QFile::encodeName(written).constData());
    if (rc < 0 || !m_formatContext) {
        qDebug() << "ScreenshotEncoder::start can't allocate output format context";
        return fail(rc < 0 ? rc : AVERROR(ENOMEM));
    }

    m_videoStream = avformat_new_stream(m_formatContext, nullptr);
    if (!m_videoStream)
        return fail(AVERROR(ENOMEM));
    m_videoStream->id = int(m_formatContext->nb_streams) - 1;
    m_videoStream->time_base = AVRational{1, 1000};
    m_videoStream->sample_aspect_ratio = AVRational{1, 1};

    m_codecContext = avcodec_alloc_context3(codec);
    if (!m_codecContext)
        return fail(AVERROR(ENOMEM));
    m_codecContext->width = size.width();
    m_codecContext->height = size.height();
    m_codecContext->sample_aspect_ratio = AVRational{1, 1};
    m_codecContext->time_base = AVRational{1, 1000};
    m_codecContext->framerate = AVRational{fps, 1};
    m_codecContext->gop_size = fps;
    m_codecContext->keyint_min = fps;
    m_codecContext->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codecContext->max_b_frames = 3;
    m_codecContext->refs = 3;
    m_codecContext->me_sub_cmp = 7;
    m_codecContext->me_range = 16;
    m_codecContext->trellis = 1;
    m_codecContext->thread_count = encoderThreads(size);

    AVDictionary *options = nullptr;
    rc = av_dict_set(&options, "movflags", "faststart", 0);
    if (rc < 0)
        qDebug() << "can't set format"
                 << "movflags"
                 << "faststart"
                 << "," << ffmpegError(rc);
    setCodecOption("profile", "main");
    if (encoderName == QLatin1String("libx264")) {
        setCodecOption("preset", "superfast");
        setCodecOption("tune", "zerolatency");
        setCodecOption("b_strategy", "1");
        setCodecOption("direct-pred", "1");
        setCodecOption("rc-lookahead", "40");
    }
    if (m_formatContext->oformat->flags & AVFMT_GLOBALHEADER)
        m_codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    rc = avcodec_open2(m_codecContext, codec, nullptr);
    if (rc < 0) {
        qDebug() << "ScreenshotEncoder::start can't open codec";
        av_dict_free(&options);
        return fail(rc);
    }
    rc = avcodec_parameters_from_context(m_videoStream->codecpar, m_codecContext);
    if (rc < 0) {
        qDebug() << "ScreenshotEncoder::start can't get codec parameters from context";
        av_dict_free(&options);
        return fail(rc);
    }

    qInfo() << "ScreenshotEncoder::start setting up sws rescaler" << size << ","
            << av_get_pix_fmt_name(AV_PIX_FMT_BGR0) << "->"
            << av_get_pix_fmt_name(AV_PIX_FMT_YUV420P);
    m_swsContext =
        sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGR0, size.width(), size.height(),
                       AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_swsContext) {
        qDebug() << "ScreenshotEncoder::start failed to allocate sws context, code"
                 << converterErrorCode;
        av_dict_free(&options);
        return fail(converterErrorCode);
    }

    m_fileName = fileName;
    const bool withSound = !m_audioDevice.isNull() && addAudioStream();

    rc = avio_open(&m_formatContext->pb, QFile::encodeName(written).constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        qDebug() << "ScreenshotEncoder::start can't open file" << fileName;
        av_dict_free(&options);
        return fail(rc);
    }
    rc = avformat_init_output(m_formatContext, &options);
    av_dict_free(&options);
    if (rc < 0) {
        qDebug() << "ScreenshotEncoder::start can't init output format context";
        return fail(rc);
    }
    av_dict_set(&m_formatContext->metadata, "description",
                ApiConstants::serviceDomain().toLatin1().constData(), 0);
    av_dict_set(&m_formatContext->metadata, "date",
                QDateTime::currentDateTime()
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .toLatin1()
                    .constData(),
                0);
    rc = avformat_write_header(m_formatContext, nullptr);
    if (rc < 0)
        return fail(rc);

    m_inputFrameCount = 0;
    if (withSound)
        audioThread();
    return true;
}

bool ScreenshotEncoder::failStart(int code)
{
    qWarning() << "ScreenshotEncoder::start error" << code << ":" << ffmpegError(code);
    freeContexts();
    removeTemporary();
    return false;
}

void ScreenshotEncoder::removeTemporary()
{
    if (m_temporary.isEmpty())
        return;
    if (QFileInfo::exists(m_temporary) && !QFile::remove(m_temporary))
        qWarning() << "ScreenshotEncoder: the unfinished file stays at" << m_temporary;
    m_temporary.clear();
}

void ScreenshotEncoder::freeContexts()
{
    // Nothing to free touches no library: an encoder never started never loads them.
    if (m_codecContext)
        avcodec_free_context(&m_codecContext);
    if (m_audioCodecContext)
        avcodec_free_context(&m_audioCodecContext);
    if (m_formatContext) {
        if (m_formatContext->pb)
            avio_closep(&m_formatContext->pb);
        avformat_free_context(m_formatContext);
        m_formatContext = nullptr;
    }
    if (m_swsContext)
        sws_freeContext(m_swsContext);
    m_swsContext = nullptr;
    if (m_lastFrame)
        av_frame_free(&m_lastFrame);
    m_lastSource = QImage();
    if (m_heldPacket)
        av_packet_free(&m_heldPacket);
    m_videoStream = nullptr;
    m_audioStream = nullptr;
}

void ScreenshotEncoder::stop()
{
    qDebug() << "ScreenshotEncoder::stop requested";
    markStop();
    emit stopRequest();
}

void ScreenshotEncoder::startAudioCapture(qint64 t0)
{
    m_audioT0 = t0;
    m_audioCapturing = true;
}

void ScreenshotEncoder::encodeFrame(qint64 ts, const QImage &img)
{
    // After a failed write (of a picture or of sound) the file cannot be completed: the
    // recording is reported interrupted once and the frames until the stop are dropped.
    if (m_writeError) {
        reportInterrupted();
        return;
    }
    if (!m_codecContext || !m_swsContext) {
        qDebug() << "ScreenshotEncoder::encodeInternal failed, encoder is null";
        reportInterrupted();
        return;
    }
    const int width = m_codecContext->width;
    const int height = m_codecContext->height;
    AVFrame *frame = nullptr;
    if (!img.isNull()) {
        // The converter is built for the encoder's size: any other size is scaled to it.
        QImage source =
            img.size() == QSize(width, height)
                ? img
                : img.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (source.format() != QImage::Format_RGB32)
            source = source.convertToFormat(QImage::Format_RGB32);
        // A still screen: the encoder gets a new reference to the converted picture.
        if (m_lastFrame && source == m_lastSource)
            frame = av_frame_clone(m_lastFrame);
        else
            frame = convertFrame(source, img.size());
    }
    if (!frame) {
        qDebug() << "ScreenshotEncoder::encodeInternal returned null frame";
        reportInterrupted();
        return;
    }
    frame->pts = ts;
    const int rc = encodeInternal(frame);
    av_frame_free(&frame);
    if (rc != 0) {
        qDebug() << "ScreenshotEncoder::encodeInternal returned" << rc;
        reportInterrupted();
    }
}

// One report per recording: the recorder stops at the first.
void ScreenshotEncoder::reportInterrupted()
{
    if (m_interruptReported)
        return;
    m_interruptReported = true;
    emit recordingInterrupted();
}

void ScreenshotEncoder::noteWriteError(int code)
{
    int none = 0;
    if (code < 0 && m_writeError.compare_exchange_strong(none, code))
        qWarning() << "ScreenshotEncoder: writing the file failed:" << ffmpegError(code);
}

// A new YUV frame holding the picture, remembered for the next one; null on failure.
AVFrame *ScreenshotEncoder::convertFrame(const QImage &source, const QSize &givenSize)
{
    const int width = m_codecContext->width;
    const int height = m_codecContext->height;
    AVFrame *frame = av_frame_alloc();
    if (frame) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
    }
    if (!frame || av_frame_get_buffer(frame, 0) < 0) {
        qDebug() << "can't allocate AVFrame buffer";
        av_frame_free(&frame);
        return nullptr;
    }
    const uint8_t *rows[1] = {source.constBits()};
    const int strides[1] = {int(source.bytesPerLine())};
    const int rc =
        sws_scale(m_swsContext, rows, strides, 0, source.height(), frame->data, frame->linesize);
    if (rc < 1) {
        qDebug() << "ScreenshotEncoder::sws_scale returned" << rc << "img width"
                 << givenSize.width() << "height" << givenSize.height() << "encoder width" << width
                 << "height" << height;
        av_frame_free(&frame);
        return nullptr;
    }
    if (m_lastFrame)
        av_frame_free(&m_lastFrame);
    m_lastFrame = av_frame_clone(frame);
    m_lastSource = m_lastFrame ? source : QImage();
    return frame;
}

int ScreenshotEncoder::encodeInternal(AVFrame *frame)
{
    if (!m_codecContext) {
        qDebug() << "ScreenshotEncoder::encodeInternal failed, encoder is null";
        return -1;
    }
    if (frame) {
        ++m_inputFrameCount;
        if (m_lastInputPts != -1 && m_lastInputPts == frame->pts) {
            qInfo() << "ScreenshotEncoder::encodeInternal input frame" << m_inputFrameCount << "pts"
                    << frame->pts << " duplicate, pict_type" << frame->pict_type << ", skipping";
            return 0;
        }
        m_lastInputPts = frame->pts;
    }
    int rc = avcodec_send_frame(m_codecContext, frame);
    if (rc < 0) {
        qDebug() << "ScreenshotEncoder::encodeInternal avcodec_send_frame failed with code" << rc;
        qDebug() << ffmpegError(rc);
        return rc;
    }
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return AVERROR(ENOMEM);
    bool gotPacket = false;
    for (;;) {
        rc = avcodec_receive_packet(m_codecContext, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            qDebug() << ffmpegError(rc);
            av_packet_free(&packet);
            return rc;
        }
        gotPacket = true;
        av_packet_rescale_ts(packet, m_codecContext->time_base, m_videoStream->time_base);
        packet->stream_index = m_videoStream->index;
        if (packet->dts == m_lastPacketDts)
            qInfo() << "ScreenshotEncoder::encodeInternal non-monotonicaly increasing packet dts"
                    << packet->dts;
        if (packet->pts < packet->dts)
            packet->pts = packet->dts;
        m_lastPacketDts = packet->dts;
        if (m_bufferMode) {
            takeBufferedPacket(packet);
            continue;
        }
        rc = holdVideoPacket(packet);
        if (rc < 0) {
            av_packet_free(&packet);
            return rc;
        }
    }
    av_packet_free(&packet);
    if (!frame && !m_bufferMode) {
        rc = writeHeldPacket();
        if (rc < 0)
            return rc;
    }
    if (frame && gotPacket)
        emit frameEncoded(frame->pts);
    return 0;
}

// Writes the packet held so far and holds this one in its place.
int ScreenshotEncoder::holdVideoPacket(AVPacket *packet)
{
    // A packet without a duration lasts one frame interval.
    const qint64 frameTicks =
        av_rescale_q(1, AVRational{1, qMax(1, m_fps)}, m_videoStream->time_base);
    if (packet->duration <= 0)
        packet->duration = frameTicks;
    if (packet->pts != AV_NOPTS_VALUE)
        m_videoEnd = qMax<qint64>(m_videoEnd, packet->pts + packet->duration);
    if (!m_heldPacket && !(m_heldPacket = av_packet_alloc()))
        return writeVideoPacket(packet);
    const int rc = m_heldPacket->data || m_heldPacket->size ? writeVideoPacket(m_heldPacket) : 0;
    av_packet_unref(m_heldPacket);
    av_packet_move_ref(m_heldPacket, packet);
    return rc;
}

// The last packet of the recording: it lasts to the end of the latest frame.
int ScreenshotEncoder::writeHeldPacket()
{
    if (!m_heldPacket || (!m_heldPacket->data && !m_heldPacket->size))
        return 0;
    if (m_heldPacket->pts != AV_NOPTS_VALUE && m_videoEnd > m_heldPacket->pts)
        m_heldPacket->duration =
            qMax<qint64>(m_heldPacket->duration, m_videoEnd - m_heldPacket->pts);
    return writeVideoPacket(m_heldPacket);
}

int ScreenshotEncoder::writeVideoPacket(AVPacket *packet)
{
    std::unique_lock<std::mutex> lock(m_muxMutex);
    const int rc = av_interleaved_write_frame(m_formatContext, packet);
    lock.unlock();
    av_packet_unref(packet);
    if (rc < 0) {
        qDebug() << "ScreenshotEncoder::encodeInternal av_interleaved_write_frame failed with code"
                 << rc;
        qDebug() << ffmpegError(rc);
        noteWriteError(rc);
    }
    return rc;
}

// The first stop of a recording fixes its end time, then raises the flag.
void ScreenshotEncoder::markStop()
{
    if (!m_stopAudio.load()) {
        m_audioStopAt = RecordingClock::now();
        m_stopAudio = true;
    }
}

void ScreenshotEncoder::stopInternal()
{
    markStop();
    if (m_audioThread) {
        m_audioThread->wait();
        delete m_audioThread.data();
    }
    avcodec_free_context(&m_audioCodecContext);
    if (!m_formatContext) {
        // A second stop, or a stop without a recording: nothing is open.
        qDebug() << "ScreenshotEncoder::stopInternal without a recording";
        return;
    }
    // A file that a write already failed on is closed as it is: no drain, no trailer.
    int failure = m_writeError;
    const int drained = failure ? failure : encodeInternal(nullptr);
    if (drained != 0) {
        failure = drained;
    } else {
        // Buffer mode: the trailer must not meet a write of the buffered packets.
        std::unique_lock<std::mutex> bufferLock(m_bufferMutex);
        std::unique_lock<std::mutex> lock(m_muxMutex);
        const int rc = av_write_trailer(m_formatContext);
        if (rc != 0) {
            qDebug() << "ScreenshotEncoder::stop av_write_trailer failed with code" << rc;
            failure = rc < 0 ? rc : AVERROR(EIO);
        }
    }
    const int rc = avio_closep(&m_formatContext->pb);
    if (rc != 0) {
        qDebug() << "ScreenshotEncoder::stop avio_closep failed with code" << rc;
        if (!failure)
            failure = rc < 0 ? rc : AVERROR(EIO);
    }
    {
        std::unique_lock<std::mutex> bufferLock(m_bufferMutex);
        freeContexts();
    }
    if (!failure && !m_temporary.isEmpty()) {
        int code = 0;
        if (FilePlacement::placeNew(m_temporary, m_fileName, nullptr, &code))
            m_temporary.clear();
        else
            failure = AVERROR(code ? code : EIO);
    }
    removeTemporary();
    if (failure) {
        qWarning() << "ScreenshotEncoder: the file" << m_fileName
                   << "is incomplete:" << ffmpegError(failure);
        emit failed(ffmpegError(failure));
    }
    qDebug() << "ScreenshotEncoder::stopInternal finished";
    emit finished();
}

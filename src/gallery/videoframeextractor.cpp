#include "gallery/videoframeextractor.h"

#include "app/picturelimits.h"
#include "kits/ffmpegloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {
// Packets read before giving up on a stream that yields no picture.
constexpr int maxPackets = 5000;

QString avText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(buffer);
}

struct InputCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecCloser
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScaleFree
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

QSize fitted(const QSize &frame, const QSize &box)
{
    if (!box.isValid() || (frame.width() <= box.width() && frame.height() <= box.height()))
        return frame;
    QSize size = frame.scaled(box, Qt::KeepAspectRatio);
    return size.expandedTo(QSize(1, 1));
}

QImage toImage(const AVFrame *frame, const QSize &maxSize, QString *error)
{
    const QSize source(frame->width, frame->height);
    if (!PictureLimits::fits(source) || frame->format < 0) {
        *error = QStringLiteral("unusable frame %1x%2").arg(source.width()).arg(source.height());
        return QImage();
    }
    const QSize size = fitted(source, maxSize);
    std::unique_ptr<SwsContext, ScaleFree> scale(
        sws_getContext(source.width(), source.height(), AVPixelFormat(frame->format), size.width(),
                       size.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale) {
        *error = QStringLiteral("no conversion from pixel format %1").arg(frame->format);
        return QImage();
    }
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull()) {
        *error = QStringLiteral("out of memory");
        return QImage();
    }
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scale.get(), frame->data, frame->linesize, 0, source.height(), planes, strides);
    return image;
}
} // namespace

VideoFrameExtractor::VideoFrameExtractor(QObject *parent) : QObject(parent) {}

void VideoFrameExtractor::setSource(const QString &path)
{
    if (path != m_source)
        ++m_run;
    m_source = path;
}

QThreadPool *VideoFrameExtractor::pool()
{
    // Owned by the application object, whose end waits for the runs still going. One worker:
    // frames then arrive one at a time and never pile up in one turn of the GUI loop.
    static QPointer<QThreadPool> shared;
    if (!shared) {
        shared = new QThreadPool(QCoreApplication::instance());
        shared->setMaxThreadCount(1);
    }
    return shared;
}

void VideoFrameExtractor::waitForAll()
{
    pool()->waitForDone();
}

void VideoFrameExtractor::extract()
{
    const quint64 run = ++m_run;
    QPointer<VideoFrameExtractor> self(this);
    const QString path = m_source;
    const qint64 position = m_positionMs;
    const int precision = m_precisionMs;
    const QSize maxSize = m_maxSize;
    pool()->start([self, run, path, position, precision, maxSize] {
        QString why;
        const QImage image = frameAt(path, position, precision, maxSize, &why);
        QObject *receiver = self.data();
        if (!receiver)
            return;
        // The answer runs on the object's thread, and only for the run still current.
        QMetaObject::invokeMethod(
            receiver,
            [self, run, image, why] {
                if (!self || self->m_run != run)
                    return;
                if (image.isNull())
                    emit self->error(why);
                else
                    emit self->frameExtracted(image);
            },
            Qt::QueuedConnection);
    });
}

QImage VideoFrameExtractor::frameAt(const QString &path, qint64 positionMs, int precisionMs,
                                    const QSize &maxSize, QString *error)
{
    QString why;
    QImage result;
    auto fail = [&](const QString &text) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), text);
        return QImage();
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("not a file"));
    if (info.size() == 0)
        return fail(QStringLiteral("empty file"));
    if (info.size() > maxFileBytes)
        return fail(QStringLiteral("file too large"));
    if (!FfmpegLoader::load())
        return fail(FfmpegLoader::error());

    AVFormatContext *opened = nullptr;
    int rc = avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (rc < 0)
        return fail(avText(rc));
    std::unique_ptr<AVFormatContext, InputCloser> input(opened);
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0)
        return fail(avText(rc));
    const AVCodec *decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder)
        return fail(QStringLiteral("no video stream"));
    AVStream *stream = input->streams[index];
    std::unique_ptr<AVCodecContext, CodecCloser> codec(avcodec_alloc_context3(decoder));
    if (!codec)
        return fail(QStringLiteral("out of memory"));
    if ((rc = avcodec_parameters_to_context(codec.get(), stream->codecpar)) < 0)
        return fail(avText(rc));
    if (!PictureLimits::fits(QSize(codec->width, codec->height)))
        return fail(QStringLiteral("unusable size %1x%2").arg(codec->width).arg(codec->height));
    codec->thread_count = 1;
    if ((rc = avcodec_open2(codec.get(), decoder, nullptr)) < 0)
        return fail(avText(rc));

    const AVRational base = stream->time_base;
    const bool timed = base.num > 0 && base.den > 0;
    auto toMs = [&](int64_t ts) { return timed ? ts * 1000.0 * base.num / base.den : 0.0; };
    if (positionMs > 0 && timed) {
        const auto target = int64_t(positionMs / 1000.0 * base.den / base.num);
        av_seek_frame(input.get(), index, target, AVSEEK_FLAG_BACKWARD);
    }

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFree> last(av_frame_alloc());
    if (!packet || !frame || !last)
        return fail(QStringLiteral("out of memory"));
    bool haveLast = false;
    // True when the frame just received is the one to take.
    auto wanted = [&]() {
        if (positionMs <= 0 || !timed)
            return true;
        const int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            return true;
        const double ms =
            toMs(ts - (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time));
        return ms >= positionMs || ms > positionMs + precisionMs;
    };
    auto drain = [&]() -> int {
        for (;;) {
            const int got = avcodec_receive_frame(codec.get(), frame.get());
            if (got < 0)
                return got;
            if (wanted())
                return 1;
            std::swap(frame, last);
            haveLast = true;
        }
    };

    bool taken = false;
    bool ended = false;
    for (int n = 0; n < maxPackets && !taken && !ended; ++n) {
        rc = av_read_frame(input.get(), packet.get());
        if (rc < 0) {
            ended = true;
            avcodec_send_packet(codec.get(), nullptr);
        } else {
            if (packet->stream_index == index)
                avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
        taken = drain() == 1;
    }
    if (taken || haveLast) {
        result = toImage(taken ? frame.get() : last.get(), maxSize, &why);
        return result.isNull() ? fail(why) : result;
    }
    return fail(QStringLiteral("no picture decoded"));
}

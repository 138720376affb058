// The sound path of the encoder: the AAC stream and the sound thread's loop.
#include "recording/screenshotencoder.h"

#include "app/globals.h"
#include "recording/recordingclock.h"
#include "recording/soundinput.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QTimer>
#include <mutex>

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {
constexpr int maxChunkBytes = 44200;
// The input's own buffer, short so that the sound is close to the picture.
constexpr int inputBufferMicroseconds = 100000;
// Before the first frame only the last second of sound is kept, and never more than
// ten seconds of what the input handed over.
constexpr int heldBeforeStartMs = 1000;
constexpr qint64 maxHeldMicroseconds = 10000000;
// How often the loop reads the input and looks at the stop flag.
constexpr int readIntervalMs = 10;
// After a stop the sound up to it is waited for this long at most.
constexpr int stopTailWaitMs = 1000;

const QString microphoneAccessText = QStringLiteral(
    "Allow access to the microphone on this device, \nselect Change and make sure Microphone "
    "access for this device is turned on. Error %1");
} // namespace

bool ScreenshotEncoder::addAudioStream()
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        qWarning() << "Error in finding encoder";
        return false;
    }
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context) {
        qWarning() << "Error in allocating the codec contexts";
        return false;
    }
    const QAudioFormat format = Globals::audioFormat();
    int rate = format.sampleRate();
    if (codec->supported_samplerates) {
        rate = codec->supported_samplerates[0];
        for (const int *r = codec->supported_samplerates; *r; ++r) {
            if (*r == format.sampleRate())
                rate = *r;
        }
    }
    context->sample_rate = rate;
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&context->ch_layout, format.channelCount());
    context->bit_rate = 256000;
    context->time_base = AVRational{1, rate};
    context->strict_std_compliance = -2;
    qDebug() << "bitRate" << context->bit_rate;
    qDebug() << "time_base" << context->time_base.den;
    qDebug() << "channel_layout" << context->ch_layout.u.mask;
    qDebug() << "channels" << context->ch_layout.nb_channels;
    qDebug() << "sampleRate" << context->sample_rate;
    qDebug() << "sample_fmt def8:" << context->sample_fmt;
    if (m_formatContext->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        qWarning() << "Error in opening the av encodec";
        avcodec_free_context(&context);
        return false;
    }
    // The stream is added only now that its encoder opened: a half-made stream would
    // make the output refuse to open.
    AVStream *stream = avformat_new_stream(m_formatContext, nullptr);
    if (!stream) {
        qWarning() << "Error creating a av format new stream";
        avcodec_free_context(&context);
        return false;
    }
    stream->id = int(m_formatContext->nb_streams) - 1;
    stream->time_base = context->time_base;
    if (avcodec_parameters_from_context(stream->codecpar, context) < 0) {
        qWarning() << "Error in avcodec_parameters_from_context";
        avcodec_free_context(&context);
        return false;
    }
    m_audioCodecContext = context;
    m_audioStream = stream;
    return true;
}

void ScreenshotEncoder::audioThread()
{
    qDebug() << "ScreenshotEncoder::audioThread()";
    m_stopAudio = false;
    m_audioCapturing = false;
    m_audioThread = QThread::create([this] { recordAudio(); });
    m_audioThread->start();
}

void ScreenshotEncoder::recordAudio()
{
    if (m_audioDevice.isNull()) {
        qWarning() << "ScreenshotEncoder::recordAudio QAudioDeviceInfo is NULL";
        return;
    }
    const QAudioFormat format = Globals::audioFormat();
    if (!m_audioDevice.isFormatSupported(format)) {
        qWarning() << "ScreenshotEncoder::recordAudio format not support";
        emit error(QStringLiteral("AudioFormat not supported!"));
        return;
    }
    AVCodecContext *codec = m_audioCodecContext;
    if (!codec)
        return;

    SwrContext *resampler = nullptr;
    AVChannelLayout outLayout;
    AVChannelLayout inLayout;
    av_channel_layout_default(&outLayout, codec->ch_layout.nb_channels);
    av_channel_layout_default(&inLayout, format.channelCount());
    const AVSampleFormat inFormat =
        format.sampleType() == QAudioFormat::Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    if (swr_alloc_set_opts2(&resampler, &outLayout, codec->sample_fmt, codec->sample_rate,
                            &inLayout, inFormat, format.sampleRate(), 0, nullptr) < 0 ||
        !resampler) {
        qWarning() << "Error in allocating the resample context";
        swr_free(&resampler);
        return;
    }
    if (swr_init(resampler) < 0) {
        swr_free(&resampler);
        qWarning() << "Error in opening resample context";
        return;
    }

    AVFrame *frame = av_frame_alloc();
    if (frame) {
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        av_channel_layout_default(&frame->ch_layout, codec->ch_layout.nb_channels);
        frame->nb_samples = codec->frame_size;
    }
    if (!frame || av_frame_get_buffer(frame, 0) < 0) {
        qWarning() << "ScreenshotEncoder::recordAudio buffer allocate error";
        av_frame_free(&frame);
        swr_free(&resampler);
        return;
    }
    const int bytesPerFrame = format.bytesPerFrame();
    const int chunk = codec->frame_size * bytesPerFrame;
    if (chunk <= 0 || chunk > maxChunkBytes) {
        qWarning() << "ScreenshotEncoder::recordAudio frameSize invalid" << chunk;
        av_frame_free(&frame);
        swr_free(&resampler);
        emit error(QStringLiteral("Too big audio buffer"));
        return;
    }

    std::unique_ptr<SoundInput> input =
        SoundInput::create(m_audioDevice, format, format.bytesForDuration(inputBufferMicroseconds));
    qDebug() << m_audioDevice.deviceName() << format;
    const qint64 startCalled = RecordingClock::now();
    QIODevice *device = input->start();
    if (!device) {
        const int code = input->error();
        qDebug() << "Open Audio Error" << code;
        input.reset();
        av_frame_free(&frame);
        swr_free(&resampler);
        emit error(microphoneAccessText.arg(code));
        return;
    }
    // Sample n of the input belongs to inputStart + n / rate on the recording clock. A block
    // arriving at A with n samples in all began no later than A - n / rate: the earliest such
    // time until t0 is placed is the input's start. It may lie well after start() returned
    // (a busy sound server), or before this thread read the clock after the call; never
    // before the call (a source may hand over sound ahead of its time).
    const qint64 startReturned = RecordingClock::now();
    qint64 inputStart = startCalled;
    qint64 earliestBegin = 0;
    qint64 receivedSamples = 0;
    qDebug() << "default audio buffer size:" << format.bytesForDuration(inputBufferMicroseconds)
             << m_audioDevice.deviceName();

    const double rate = format.sampleRate();
    auto sampleAt = [&](qint64 time) {
        return qint64(std::ceil((time - inputStart) * rate / 1000.0));
    };
    AVPacket *packet = av_packet_alloc();
    QByteArray pending; // input not yet encoded, from input sample pendingStart on
    qint64 pendingStart = 0;
    qint64 nextPts = -1; // in samples since t0; -1 until the first sound is kept
    const int maxHeldBytes = format.bytesForDuration(maxHeldMicroseconds);

    auto writePackets = [&] {
        while (packet && avcodec_receive_packet(codec, packet) == 0) {
            if (packet->size > 0) {
                packet->stream_index = m_audioStream->index;
                av_packet_rescale_ts(packet, codec->time_base, m_audioStream->time_base);
                std::unique_lock<std::mutex> lock(m_muxMutex);
                noteWriteError(av_interleaved_write_frame(m_formatContext, packet));
            }
            av_packet_unref(packet);
        }
    };
    auto dropPending = [&](qint64 samples) {
        samples = qBound<qint64>(0, samples, pending.size() / bytesPerFrame);
        pending.remove(0, int(samples * bytesPerFrame));
        pendingStart += samples;
    };
    auto process = [&] {
        const QByteArray block = device->readAll();
        pending.append(block);
        if (!block.isEmpty() && nextPts < 0) {
            const qint64 before = receivedSamples;
            receivedSamples += block.size() / bytesPerFrame;
            const qint64 begun =
                RecordingClock::now() - qint64(std::ceil(receivedSamples * 1000.0 / rate));
            if (before == 0 || begun < earliestBegin)
                earliestBegin = begun;
            inputStart = qMax(startCalled, earliestBegin);
        }
        if (!m_audioCapturing) {
            // Until t0 is known, the last second before now is kept (and never more
            // than the hold limit).
            dropPending(
                qMax<qint64>(sampleAt(RecordingClock::now() - heldBeforeStartMs) - pendingStart,
                             (pending.size() - maxHeldBytes) / bytesPerFrame));
            return;
        }
        // t0 is placed on the input's time line only once the input has handed over sound:
        // before that its start is a guess, and a sound server slow to begin would move all of
        // the recording's sound early.
        if (nextPts < 0 && receivedSamples == 0)
            return;
        // Sound before t0 is dropped; the sample at t0 has pts 0.
        const qint64 atT0 = sampleAt(m_audioT0.load());
        if (nextPts < 0) {
            dropPending(atT0 - pendingStart);
            if (pendingStart < atT0)
                return;
            nextPts = pendingStart - atT0;
            if (inputStart - startReturned > 50)
                qInfo() << "ScreenshotEncoder: the sound input began" << inputStart - startReturned
                        << "ms after its start returned";
        }
        // Sound is encoded once its time has come, and sound after the stop is not part
        // of the recording (a sound server may hand over a block ahead of time).
        const qint64 end = sampleAt(m_stopAudio ? m_audioStopAt.load() : RecordingClock::now());
        while (pending.size() >= chunk && pendingStart + codec->frame_size <= end) {
            if (av_frame_make_writable(frame) < 0)
                break;
            const uint8_t *in[1] = {reinterpret_cast<const uint8_t *>(pending.constData())};
            const int out =
                swr_convert(resampler, frame->data, frame->nb_samples, in, codec->frame_size);
            dropPending(codec->frame_size);
            if (out <= 0)
                continue;
            frame->pts = nextPts;
            nextPts += out;
            if (out == frame->nb_samples && avcodec_send_frame(codec, frame) == 0)
                writePackets();
        }
    };

    // Wait for the input's data (or the stop) in an event loop of this thread; the
    // input is also read at a short interval, since not every backend signals data.
    QEventLoop loop;
    QObject::connect(device, &QIODevice::readyRead, &loop, process);
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (m_stopAudio)
            loop.quit();
        else
            process();
    });
    stopCheck.start(readIntervalMs);
    if (!m_stopAudio)
        loop.exec();
    stopCheck.stop();
    QObject::disconnect(device, nullptr, &loop, nullptr);
    process();
    // The sound up to the stop is still on its way through the input's buffers: it is
    // waited for, a bounded time.
    if (m_audioCapturing) {
        const qint64 stopSample = sampleAt(m_audioStopAt.load());
        QElapsedTimer tail;
        tail.start();
        while (pendingStart + pending.size() / bytesPerFrame < stopSample &&
               tail.elapsed() < stopTailWaitMs) {
            // The input reads its backend from this thread's events.
            QEventLoop wait;
            QTimer::singleShot(readIntervalMs, &wait, &QEventLoop::quit);
            wait.exec();
            process();
        }
    }

    // Drain the encoder: its last packets belong to the file too.
    if (m_audioCapturing && avcodec_send_frame(codec, nullptr) == 0)
        writePackets();
    input->stop();
    input.reset();
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&resampler);
}

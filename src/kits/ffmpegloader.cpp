#include "kits/ffmpegloader.h"

#include <QByteArray>
#include <QDebug>

#include <atomic>
#include <cerrno>
#include <type_traits>

#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
enum Library
{
    Avutil,
    Swresample,
    Swscale,
    Avcodec,
    Avformat,
    Avdevice,
    LibraryCount
};

// Each forwarded function: library, result, name, parameters, arguments.
#define TAVO_FFMPEG_FUNCTIONS(X)                                                                   \
    X(Avutil, void, av_channel_layout_default, (AVChannelLayout * l, int n), (l, n))               \
    X(Avutil, AVBufferRef *, av_buffer_create,                                                     \
      (uint8_t * d, size_t s, void (*f)(void *, uint8_t *), void *o, int fl), (d, s, f, o, fl))    \
    X(Avutil, void, av_buffer_unref, (AVBufferRef * *b), (b))                                      \
    X(Avutil, AVBufferPool *, av_buffer_pool_init2,                                                \
      (size_t s, void *o, AVBufferRef *(*a)(void *, size_t), void (*f)(void *)), (s, o, a, f))     \
    X(Avutil, AVBufferRef *, av_buffer_pool_get, (AVBufferPool * p), (p))                          \
    X(Avutil, void, av_buffer_pool_uninit, (AVBufferPool * *p), (p))                               \
    X(Avutil, int, av_frame_copy, (AVFrame * d, const AVFrame *s), (d, s))                         \
    X(Avutil, int, av_frame_copy_props, (AVFrame * d, const AVFrame *s), (d, s))                   \
    X(Avutil, int, av_image_get_buffer_size, (enum AVPixelFormat p, int w, int h, int a),          \
      (p, w, h, a))                                                                                \
    X(Avutil, int, av_image_fill_arrays,                                                           \
      (uint8_t * d[4], int l[4], const uint8_t *s, enum AVPixelFormat p, int w, int h, int a),     \
      (d, l, s, p, w, h, a))                                                                       \
    X(Avutil, void, av_dict_free, (AVDictionary * *m), (m))                                        \
    X(Avutil, AVDictionaryEntry *, av_dict_get,                                                    \
      (const AVDictionary *m, const char *k, const AVDictionaryEntry *p, int f), (m, k, p, f))     \
    X(Avutil, int, av_dict_set, (AVDictionary * *m, const char *k, const char *v, int f),          \
      (m, k, v, f))                                                                                \
    X(Avutil, AVFrame *, av_frame_alloc, (void), ())                                               \
    X(Avutil, void, av_frame_free, (AVFrame * *f), (f))                                            \
    X(Avutil, void, av_frame_unref, (AVFrame * f), (f))                                            \
    X(Avutil, AVFrame *, av_frame_clone, (const AVFrame *f), (f))                                  \
    X(Avutil, int64_t, av_rescale_q, (int64_t a, AVRational b, AVRational c), (a, b, c))           \
    X(Avutil, int, av_frame_get_buffer, (AVFrame * f, int a), (f, a))                              \
    X(Avutil, int, av_frame_make_writable, (AVFrame * f), (f))                                     \
    X(Avutil, int, av_frame_is_writable, (AVFrame * f), (f))                                       \
    X(Avutil, const char *, av_get_pix_fmt_name, (enum AVPixelFormat p), (p))                      \
    X(Avutil, void, av_log_set_callback, (void (*c)(void *, int, const char *, va_list)), (c))     \
    X(Avutil, int, av_opt_set, (void *o, const char *n, const char *v, int f), (o, n, v, f))       \
    X(Swresample, int, swr_alloc_set_opts2,                                                        \
      (struct SwrContext * *s, AVChannelLayout * ol, enum AVSampleFormat of, int orate,            \
       AVChannelLayout *il, enum AVSampleFormat inf, int irate, int lo, void *lc),                 \
      (s, ol, of, orate, il, inf, irate, lo, lc))                                                  \
    X(Swresample, int, swr_convert,                                                                \
      (struct SwrContext * s, uint8_t * *o, int oc, const uint8_t **i, int ic), (s, o, oc, i, ic)) \
    X(Swresample, void, swr_free, (struct SwrContext * *s), (s))                                   \
    X(Swresample, int, swr_init, (struct SwrContext * s), (s))                                     \
    X(Swscale, void, sws_freeContext, (struct SwsContext * c), (c))                                \
    X(Swscale, struct SwsContext *, sws_getContext,                                                \
      (int sw, int sh, enum AVPixelFormat sf, int dw, int dh, enum AVPixelFormat df, int fl,       \
       SwsFilter *sfi, SwsFilter *dfi, const double *p),                                           \
      (sw, sh, sf, dw, dh, df, fl, sfi, dfi, p))                                                   \
    X(Swscale, int, sws_scale,                                                                     \
      (struct SwsContext * c, const uint8_t *const s[], const int ss[], int y, int h,              \
       uint8_t *const d[], const int ds[]),                                                        \
      (c, s, ss, y, h, d, ds))                                                                     \
    X(Avcodec, AVPacket *, av_packet_alloc, (void), ())                                            \
    X(Avcodec, AVPacket *, av_packet_clone, (const AVPacket *p), (p))                              \
    X(Avcodec, void, av_packet_free, (AVPacket * *p), (p))                                         \
    X(Avcodec, void, av_packet_move_ref, (AVPacket * d, AVPacket * s), (d, s))                     \
    X(Avcodec, void, av_packet_rescale_ts, (AVPacket * p, AVRational s, AVRational d), (p, s, d))  \
    X(Avcodec, void, av_packet_unref, (AVPacket * p), (p))                                         \
    X(Avcodec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *c), (c))                  \
    X(Avcodec, const AVCodec *, avcodec_find_encoder, (enum AVCodecID i), (i))                     \
    X(Avcodec, const AVCodec *, avcodec_find_encoder_by_name, (const char *n), (n))                \
    X(Avcodec, void, avcodec_free_context, (AVCodecContext * *c), (c))                             \
    X(Avcodec, int, avcodec_open2, (AVCodecContext * c, const AVCodec *k, AVDictionary **o),       \
      (c, k, o))                                                                                   \
    X(Avcodec, int, avcodec_parameters_from_context,                                               \
      (AVCodecParameters * p, const AVCodecContext *c), (p, c))                                    \
    X(Avcodec, int, avcodec_receive_packet, (AVCodecContext * c, AVPacket * p), (c, p))            \
    X(Avcodec, int, avcodec_send_frame, (AVCodecContext * c, const AVFrame *f), (c, f))            \
    X(Avcodec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID i), (i))                     \
    X(Avcodec, int, avcodec_parameters_to_context,                                                 \
      (AVCodecContext * c, const AVCodecParameters *p), (c, p))                                    \
    X(Avcodec, int, avcodec_send_packet, (AVCodecContext * c, const AVPacket *p), (c, p))          \
    X(Avcodec, int, avcodec_receive_frame, (AVCodecContext * c, AVFrame * f), (c, f))              \
    X(Avformat, int, av_find_best_stream,                                                          \
      (AVFormatContext * s, enum AVMediaType t, int w, int r, const AVCodec **d, int f),           \
      (s, t, w, r, d, f))                                                                          \
    X(Avdevice, void, avdevice_register_all, (void), ())                                           \
    X(Avformat, const AVInputFormat *, av_find_input_format, (const char *n), (n))                 \
    X(Avformat, const AVOutputFormat *, av_guess_format,                                           \
      (const char *s, const char *f, const char *m), (s, f, m))                                    \
    X(Avformat, int, av_read_frame, (AVFormatContext * s, AVPacket * p), (s, p))                   \
    X(Avformat, int, av_seek_frame, (AVFormatContext * s, int i, int64_t t, int f), (s, i, t, f))  \
    X(Avformat, int, avformat_find_stream_info, (AVFormatContext * s, AVDictionary * *o), (s, o))  \
    X(Avformat, int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket * p), (s, p))      \
    X(Avformat, int, av_write_trailer, (AVFormatContext * s), (s))                                 \
    X(Avformat, int, avformat_alloc_output_context2,                                               \
      (AVFormatContext * *c, const AVOutputFormat *o, const char *fo, const char *fi),             \
      (c, o, fo, fi))                                                                              \
    X(Avformat, void, avformat_close_input, (AVFormatContext * *s), (s))                           \
    X(Avformat, void, avformat_free_context, (AVFormatContext * s), (s))                           \
    X(Avformat, int, avformat_init_output, (AVFormatContext * s, AVDictionary * *o), (s, o))       \
    X(Avformat, int, avformat_open_input,                                                          \
      (AVFormatContext * *s, const char *u, const AVInputFormat *f, AVDictionary **o),             \
      (s, u, f, o))                                                                                \
    X(Avformat, AVStream *, avformat_new_stream, (AVFormatContext * s, const AVCodec *c), (s, c))  \
    X(Avformat, int, avformat_write_header, (AVFormatContext * s, AVDictionary * *o), (s, o))      \
    X(Avformat, int, avio_closep, (AVIOContext * *s), (s))                                         \
    X(Avformat, void, avio_flush, (AVIOContext * s), (s))                                          \
    X(Avformat, int, avio_open, (AVIOContext * *s, const char *u, int f), (s, u, f))

struct Table
{
    bool loaded = false;
    QString error;
#define TAVO_FFMPEG_POINTER(lib, result, name, params, args) decltype(&::name) name = nullptr;
    TAVO_FFMPEG_FUNCTIONS(TAVO_FFMPEG_POINTER)
    TAVO_FFMPEG_POINTER(Avutil, int, av_strerror, , )
#undef TAVO_FFMPEG_POINTER
};

QByteArray libraryName(Library library)
{
    switch (library) {
    case Avutil:
        return "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
    case Swresample:
        return "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
    case Swscale:
        return "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
    case Avcodec:
        return "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
    case Avformat:
        return "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
    case Avdevice:
        return "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR);
    case LibraryCount:
        break;
    }
    return QByteArray();
}

QByteArray &libraryDirectory()
{
    static QByteArray directory;
    return directory;
}

Table open()
{
    Table table;
    void *handles[LibraryCount] = {};
    for (int i = 0; i < LibraryCount; ++i) {
        QByteArray path = libraryName(Library(i));
        if (!libraryDirectory().isEmpty())
            path = libraryDirectory() + '/' + path;
        // The libraries stay open for the rest of the process: they keep global state.
        handles[i] = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char *why = dlerror();
            table.error = QString::fromLocal8Bit(why ? why : path.constData());
            return table;
        }
    }
    bool missing = false;
#define TAVO_FFMPEG_RESOLVE(lib, result, name, params, args)                                       \
    table.name = reinterpret_cast<decltype(&::name)>(dlsym(handles[lib], #name));                  \
    if (!table.name && !missing) {                                                                 \
        missing = true;                                                                            \
        table.error = QStringLiteral("%1 has no %2")                                               \
                          .arg(QString::fromLatin1(libraryName(lib)), QStringLiteral(#name));      \
    }
    TAVO_FFMPEG_FUNCTIONS(TAVO_FFMPEG_RESOLVE)
    TAVO_FFMPEG_RESOLVE(Avutil, int, av_strerror, , )
#undef TAVO_FFMPEG_RESOLVE
    table.loaded = !missing;
    return table;
}

const Table &table()
{
    static const Table opened = [] {
        Table t = open();
        if (t.loaded)
            qInfo() << "FFmpeg libraries loaded";
        else
            qWarning().noquote() << "FFmpeg libraries could not be loaded:" << t.error;
        return t;
    }();
    return opened;
}

std::atomic<bool> &loadStarted()
{
    static std::atomic<bool> started{false};
    return started;
}

template <typename Result> Result unavailable()
{
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else
        return AVERROR(ENOSYS);
}
} // namespace

namespace FfmpegLoader {
bool load()
{
    loadStarted() = true;
    return table().loaded;
}

bool isLoaded()
{
    return loadStarted() && table().loaded;
}

QString error()
{
    return loadStarted() ? table().error : QString();
}

void setLibraryDirectory(const QByteArray &directory)
{
    libraryDirectory() = directory;
}
} // namespace FfmpegLoader

#define TAVO_FFMPEG_FORWARD(lib, result, name, params, args)                                       \
    extern "C" result name params                                                                  \
    {                                                                                              \
        if (!FfmpegLoader::load())                                                                 \
            return unavailable<result>();                                                          \
        return table().name args;                                                                  \
    }
TAVO_FFMPEG_FUNCTIONS(TAVO_FFMPEG_FORWARD)
#undef TAVO_FFMPEG_FORWARD

// Written by hand: without the libraries the text still says what failed.
extern "C" int av_strerror(int code, char *buffer, size_t size)
{
    if (FfmpegLoader::load())
        return table().av_strerror(code, buffer, size);
    if (buffer && size > 0)
        qstrncpy(buffer, "FFmpeg libraries not loaded", size);
    return AVERROR(ENOSYS);
}

#include "recording/ffmpeglog.h"

#include "app/globals.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QDebug>

#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

namespace {
// A longer line is cut, so a runaway message stays bounded.
constexpr int maxLineBytes = 4096;

struct PendingLine
{
    QByteArray text;
};

void flushLine(PendingLine &line)
{
    const QByteArray trimmed = line.text.trimmed();
    line.text.clear();
    if (!trimmed.isEmpty())
        qDebug().noquote() << QString::fromUtf8(trimmed);
}
} // namespace

QString videoEncoderName()
{
    if (Globals::instance()->settings()->allowHardwareAcceleratedVideoEncoding())
        return QString();
    return QStringLiteral("libx264");
}

void ffmpegLogCallback(void *object, int level, const char *format, va_list arguments)
{
    if (level > AV_LOG_INFO || !format)
        return;
    // The libraries may build one line from several calls; each thread gathers its own.
    thread_local PendingLine line;
    if (line.text.isEmpty()) {
        const AVClass *cls = object ? *static_cast<AVClass *const *>(object) : nullptr;
        const char *item = cls && cls->item_name ? cls->item_name(object) : nullptr;
        line.text = QByteArray("[FFmpeg:") + (item ? item : "?") + "] ";
    }
    char buffer[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (written <= 0)
        return;
    const bool cut = written >= int(sizeof buffer);
    if (line.text.size() < maxLineBytes)
        line.text.append(buffer, qMin(qMin(written, int(sizeof buffer) - 1),
                                      maxLineBytes - int(line.text.size())));
    // A message cut short still ends its line when its format does.
    const bool endsLine = cut ? QByteArray(format).endsWith('\n') : buffer[written - 1] == '\n';
    if (endsLine)
        flushLine(line);
}

void installFfmpegLogCallback()
{
    av_log_set_callback(ffmpegLogCallback);
}

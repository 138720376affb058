#include "mediafiles.h"

#include <QProcess>

namespace MediaFiles {

namespace {
QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        *exitCode = -1;
        return QString();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString probe(const QString &path, const QStringList &select)
{
    int code = 0;
    const QString out = run(QStringLiteral("ffprobe"),
                            QStringList{"-v", "error"} + select +
                                QStringList{"-of", "default=noprint_wrappers=1:nokey=1", path},
                            &code);
    return code == 0 ? out : QString();
}
} // namespace

bool ffmpeg(const QStringList &arguments)
{
    int code = 0;
    run(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments, &code);
    return code == 0;
}

bool makeMp4(const QString &path, int seconds)
{
    const QString t = QString::number(seconds);
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=44100", "-t", t, "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", path});
}

bool makeOpus(const QString &path, int seconds)
{
    return ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t",
                   QString::number(seconds), "-c:a", "libopus", path});
}

bool makeSolidVideo(const QString &path, const QString &colour, int seconds)
{
    return ffmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=%1:size=64x48:rate=25").arg(colour),
                   "-t", QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast",
                   "-pix_fmt", "yuv420p", path});
}

qint64 probeDurationMs(const QString &path)
{
    bool ok = false;
    const double seconds = probe(path, {"-show_entries", "format=duration"}).toDouble(&ok);
    return ok ? qRound64(seconds * 1000) : -1;
}

QString probeAudioCodec(const QString &path)
{
    return probe(path, {"-select_streams", "a:0", "-show_entries", "stream=codec_name"});
}

QString probeFormat(const QString &path)
{
    return probe(path, {"-show_entries", "format=format_name"});
}

} // namespace MediaFiles

#include "recording/transcoder.h"

#include "app/globals.h"
#include "kits/ffmpegloader.h"
#include "recording/fileplacement.h"
#include "recording/waitsaved.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaType>
#include <QRegExp>
#include <QTime>
#include <QTimer>

#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
constexpr int startTimeoutMs = 10000;
constexpr int maxLoggedOutput = 2000;
// Packets read while looking for video in a file that does not count its frames.
constexpr int maxProbePackets = 256;
// How much shorter than asked a trim may be: one key-frame interval of a recording (1 s).
constexpr qint64 shortfallMs = 1000;

QRegExp &progressPattern()
{
    static QRegExp pattern(QStringLiteral("time=(\\d\\d:\\d\\d:\\d\\d.\\d\\d)"), Qt::CaseSensitive,
                           QRegExp::RegExp);
    return pattern;
}
} // namespace

QString Transcoder::keptText()
{
    return QLatin1Char('\n') + tr("The original video is kept.");
}

Transcoder::Transcoder(const QString &source, const QString &target, qint64 startMs, qint64 endMs,
                       const QPoint &centre, QObject *parent, const QString &program)
    : QObject(parent)
{
    m_output = target;
    if (!m_output.endsWith(QLatin1String(".mp4")))
        m_output += QLatin1String(".mp4");
    // A target that names the source, also once ".mp4" is added, trims in place: the trim
    // then replaces the source once it is written.
    const QString sourcePath = QFileInfo(source).absoluteFilePath();
    if (sourcePath == QFileInfo(target).absoluteFilePath() ||
        sourcePath == QFileInfo(m_output).absoluteFilePath()) {
        m_inPlace = true;
        m_output = source;
    }
    const QFileInfo output(m_output);
    m_replaces = m_inPlace || output.exists() || output.isSymLink();

    m_window = new WaitSaved(tr("Saving file ") + output.baseName(), nullptr,
                             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setValue(0);
    m_window->move(centre.x() - (m_window->width() - 1) / 2,
                   centre.y() - (m_window->height() - 1) / 2);
    m_window->show();

    // Only a name the user chose (and so agreed to replace) is written over: ".mp4" added to
    // it must not name another file.
    if (!m_inPlace && m_output != target && (output.exists() || output.isSymLink())) {
        fail(tr("Unable to trim video"),
             tr("%1 exists already; choose another name.").arg(m_output) + keptText());
        return;
    }
    QString why;
    m_temporary =
        FilePlacement::createTemporary(output.absolutePath(), temporaryPrefix(), &why);
    if (m_temporary.isEmpty()) {
        qWarning().noquote() << "Transcoder: no file for the trim in" << output.absolutePath()
                             << why;
        fail(tr("Unable to trim video"),
             tr("The trimmed video cannot be written in %1:\n%2").arg(output.absolutePath(), why) +
                 keptText());
        return;
    }

    m_process = new QProcess(this);
    const QStringList args = arguments(source, startMs, endMs, m_temporary);
    qDebug() << "Transcoder: arguments" << args;
    const QString path =
        QFileInfo(program.isEmpty()
                      ? QStringLiteral("%1/%2").arg(QCoreApplication::applicationDirPath(),
                                                    QStringLiteral("ffmpeg"))
                      : program)
            .absoluteFilePath();
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &Transcoder::onFinished, Qt::QueuedConnection);
    m_process->start(path, args, QIODevice::ReadWrite);
    if (!m_process->waitForStarted(startTimeoutMs)) {
        qWarning().noquote() << "Transcoder: ffmpeg did not start:" << path
                             << m_process->errorString();
        m_process->disconnect(this);
        fail(tr("FFMPEG not found!"), tr("No FFmpeg in %1!").arg(path));
        return;
    }
    m_divisor = qMax<qint64>(1, (endMs - startMs) / 100);
    m_askedMs = endMs - startMs;
    connect(m_process, &QProcess::readyReadStandardOutput, this,
            [this] { onOutput(QProcess::StandardOutput); });
    connect(m_process, &QProcess::readyReadStandardError, this,
            [this] { onOutput(QProcess::StandardError); });
}

Transcoder::~Transcoder()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    removeTemporary();
    if (m_window)
        m_window->close();
}

QStringList Transcoder::arguments(const QString &input, qint64 startMs, qint64 endMs,
                                  const QString &output)
{
    return {QStringLiteral("-y"),
            QStringLiteral("-i"),
            input,
            QStringLiteral("-ss"),
            positionText(startMs),
            QStringLiteral("-to"),
            positionText(endMs),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("ultrafast"),
            QStringLiteral("-vf"),
            QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2"),
            QStringLiteral("-map"),
            QStringLiteral("0:v:0?"),
            QStringLiteral("-c:a"),
            QStringLiteral("copy"),
            QStringLiteral("-map"),
            QStringLiteral("0:a?"),
            QStringLiteral("-sn"),
            QStringLiteral("-map_chapters"),
            QStringLiteral("0"),
            QStringLiteral("-map_metadata"),
            QStringLiteral("0"),
            QStringLiteral("-f"),
            QStringLiteral("mp4"),
            QStringLiteral("-threads"),
            QStringLiteral("0"),
            QStringLiteral("-avoid_negative_ts"),
            QStringLiteral("make_zero"),
            QStringLiteral("-hide_banner"),
            output};
}

QString Transcoder::positionText(qint64 ms)
{
    // Bounded first: addMSecs takes an int.
    const qint64 day = 24LL * 3600 * 1000;
    const int wrapped = int(((ms % day) + day) % day);
    return QTime(0, 0, 0, 0).addMSecs(wrapped).toString(QStringLiteral("hh:mm:ss.zzz"));
}

qint64 Transcoder::videoDurationMs(const QString &path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    const AVStream *video = nullptr;
    bool hasFrames = false;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        for (unsigned i = 0; i < context->nb_streams && !video; ++i) {
            if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                video = context->streams[i];
        }
        hasFrames = video && video->nb_frames > 0;
        // A container that does not count its frames: one video packet is enough.
        AVPacket *packet = video && !hasFrames ? av_packet_alloc() : nullptr;
        for (int i = 0; packet && !hasFrames && i < maxProbePackets; ++i) {
            if (av_read_frame(context, packet) < 0)
                break;
            hasFrames = packet->stream_index == video->index;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    qint64 duration = -1;
    if (hasFrames) {
        duration = 0;
        if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
            duration = av_rescale_q(video->duration, video->time_base, AVRational{1, 1000});
        else if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
            duration = context->duration / (AV_TIME_BASE / 1000);
    }
    avformat_close_input(&context);
    return duration;
}

int Transcoder::progressPercent(const QByteArray &chunk, qint64 divisor)
{
    const int zero = chunk.indexOf('\0');
    const QString text = QString::fromLocal8Bit(zero < 0 ? chunk : chunk.left(zero));
    QRegExp &pattern = progressPattern();
    if (pattern.indexIn(text) < 0 || pattern.cap(1).isEmpty())
        return 0;
    const QString time = pattern.cap(1);
    const qint64 ms = time.midRef(0, 2).toLongLong() * 3600000 +
                      time.midRef(3, 2).toLongLong() * 60000 +
                      time.midRef(6, 2).toLongLong() * 1000 + time.midRef(9, 2).toLongLong() * 10;
    return int(qBound<qint64>(0, ms / qMax<qint64>(1, divisor), 99));
}

void Transcoder::onOutput(QProcess::ProcessChannel channel)
{
    if (!m_process)
        return;
    m_process->setReadChannel(channel);
    const QByteArray chunk = m_process->readAll();
    const int percent = progressPercent(chunk, m_divisor);
    if (percent == 0)
        return;
    qDebug().noquote() << "Transcoder::ffmpeg " << percent
                       << QString::fromLocal8Bit(chunk.left(maxLoggedOutput));
    if (m_window)
        m_window->setValue(percent);
}

void Transcoder::onFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_process)
        return;
    if (m_window)
        m_window->setValue(100);
    QString why;
    qint64 written = -1;
    if (status == QProcess::CrashExit) {
        qDebug() << "Transcoder::ffmpeg::CrashExit code: " << exitCode;
        fail(tr("Unable to trim video"), tr("FFmpeg stopped unexpectedly.") + keptText());
    } else if (exitCode != 0) {
        qWarning() << "Transcoder: ffmpeg exited with code" << exitCode;
        fail(tr("Unable to trim video"),
             tr("FFmpeg ended with code %1.").arg(exitCode) + keptText());
    } else if ((written = videoDurationMs(m_temporary)) < 0) {
        qWarning().noquote() << "Transcoder: ffmpeg wrote no video" << m_temporary;
        fail(tr("Unable to trim video"), tr("FFmpeg wrote no video.") + keptText());
    } else if (written < m_askedMs - shortfallMs) {
        // A source that ends early (a truncated file) gives less than was asked.
        qWarning() << "Transcoder: ffmpeg wrote" << written << "ms of" << m_askedMs;
        fail(tr("Unable to trim video"), tr("FFmpeg wrote %1 s of the %2 s asked for.")
                                                 .arg(written / 1000.0, 0, 'f', 1)
                                                 .arg(m_askedMs / 1000.0, 0, 'f', 1) +
                                             keptText());
    } else if (!place(&why)) {
        qWarning().noquote() << "Transcoder: the trim was not placed:" << why;
        fail(tr("Unable to trim video"), why + keptText());
    } else {
        emit Globals::instance()->screenGalleryUpdate(false);
        m_process->deleteLater();
        deleteLater();
    }
}

bool Transcoder::place(QString *why)
{
    const QFileInfo output(m_output);
    if (m_inPlace && !output.exists()) {
        *why = tr("%1 was removed during the trim.").arg(m_output);
        return false;
    }
    if (output.exists())
        QFile::setPermissions(m_temporary, output.permissions());
    QString error;
    const bool placed = m_replaces ? FilePlacement::replace(m_temporary, m_output, &error)
                                   : FilePlacement::placeNew(m_temporary, m_output, &error);
    if (placed) {
        m_temporary.clear();
        return true;
    }
    if (!m_replaces && QFileInfo(m_output).exists())
        *why = tr("A file named %1 was made during the trim; it is left as it is.").arg(m_output);
    else
        *why = tr("The trimmed video cannot be saved as %1:\n%2").arg(m_output, error);
    return false;
}

void Transcoder::removeTemporary()
{
    if (m_temporary.isEmpty())
        return;
    if (QFileInfo::exists(m_temporary) && !QFile::remove(m_temporary))
        qWarning().noquote() << "Transcoder: the unfinished trim was not removed" << m_temporary;
    m_temporary.clear();
}

// Only the file ffmpeg wrote goes; the source and the target stay as they were.
void Transcoder::fail(const QString &title, const QString &text)
{
    removeTemporary();
    if (m_process)
        m_process->deleteLater();
    deleteLater();
    if (m_window)
        m_window->close();
    // Shown once the current handler (or the constructor) has returned, so the box's own
    // event loop never deletes this object under its caller. File names are shown as they
    // are, never as markup.
    QTimer::singleShot(0, qApp, [title, text] {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok,
                        Globals::instance()->mainWindow());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

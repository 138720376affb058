#include "recording/transcoder.h"

#include "app/globals.h"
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

namespace {
constexpr int startTimeoutMs = 10000;
constexpr int maxLoggedOutput = 2000;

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
    : QObject(parent), m_source(source)
{
    m_output = target;
    if (!m_output.endsWith(QLatin1String(".mp4")))
        m_output += QLatin1String(".mp4");
    QString input = source;
    // A target that names the source, also once ".mp4" is added, trims in place: ffmpeg
    // never writes over the file it reads.
    const QString sourcePath = QFileInfo(source).absoluteFilePath();
    if (sourcePath == QFileInfo(target).absoluteFilePath() ||
        sourcePath == QFileInfo(m_output).absoluteFilePath()) {
        const QString aside = movedAsidePath(source);
        if (QFile::rename(source, aside)) {
            input = aside;
            m_movedAside = aside;
        } else {
            qDebug() << "Transcoder:: Error rename files" << source;
            m_output = aside;
        }
    }

    m_window = new WaitSaved(tr("Saving file ") + QFileInfo(m_output).baseName(), nullptr,
                             Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setValue(0);
    m_window->move(centre.x() - (m_window->width() - 1) / 2,
                   centre.y() - (m_window->height() - 1) / 2);
    m_window->show();

    m_process = new QProcess(this);
    const QStringList args = arguments(input, startMs, endMs, m_output);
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

QString Transcoder::movedAsidePath(const QString &source)
{
    const QFileInfo info(source);
    const QString name = info.fileName();
    const QString base = info.baseName();
    return info.dir().filePath(base + QStringLiteral("_trim") + name.mid(base.size()));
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
    const QFileInfo out(m_output);
    if (status == QProcess::CrashExit) {
        qDebug() << "Transcoder::ffmpeg::CrashExit code: " << exitCode;
        fail(tr("Unable to trim video"), tr("FFmpeg stopped unexpectedly.") + keptText());
    } else if (exitCode != 0) {
        qWarning() << "Transcoder: ffmpeg exited with code" << exitCode;
        fail(tr("Unable to trim video"),
             tr("FFmpeg ended with code %1.").arg(exitCode) + keptText());
    } else if (!out.isFile() || out.size() == 0) {
        qWarning().noquote() << "Transcoder: ffmpeg wrote no output" << m_output;
        fail(tr("Unable to trim video"), tr("FFmpeg wrote no video.") + keptText());
    } else {
        if (!m_movedAside.isEmpty() && !QFile::remove(m_movedAside))
            qDebug() << "Transcoder:: file no removed" << m_movedAside;
        m_movedAside.clear();
        emit Globals::instance()->screenGalleryUpdate(false);
        m_process->deleteLater();
        deleteLater();
    }
}

// Nothing of a failed run stays: the partial output goes, an in-place source comes back,
// and the user is told.
void Transcoder::fail(const QString &title, const QString &text)
{
    if (QFileInfo::exists(m_output) && m_output != m_source && !QFile::remove(m_output))
        qWarning().noquote() << "Transcoder: partial output not removed" << m_output;
    if (!m_movedAside.isEmpty()) {
        if (QFileInfo::exists(m_source))
            QFile::remove(m_source);
        if (!QFile::rename(m_movedAside, m_source))
            qWarning().noquote() << "Transcoder: source not moved back" << m_movedAside;
        m_movedAside.clear();
    }
    if (m_process)
        m_process->deleteLater();
    deleteLater();
    if (m_window)
        m_window->close();
    // Shown once the current handler (or the constructor) has returned, so the box's own
    // event loop never deletes this object under its caller.
    QTimer::singleShot(0, qApp, [title, text] {
        QMessageBox::warning(Globals::instance()->mainWindow(), title, text, QMessageBox::Ok);
    });
}

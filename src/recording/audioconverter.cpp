#include "recording/audioconverter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {
constexpr int startTimeoutMs = 3000;
// The program's text goes to the log in bounded pieces.
constexpr int maxLoggedOutput = 4000;
} // namespace

AudioConverter::AudioConverter(QObject *parent) : QObject(parent), m_process(new QProcess(this))
{
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &AudioConverter::onFinished);
    connect(m_process, &QProcess::readyRead, this, &AudioConverter::onOutput);
}

AudioConverter::~AudioConverter()
{
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
        QFile::remove(m_work);
    }
}

QString AudioConverter::program() const
{
    if (!m_program.isEmpty())
        return m_program;
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"))
        .absoluteFilePath();
}

QString AudioConverter::outputFor(const QString &input)
{
    const QFileInfo info(input);
    return QStringLiteral("%1/%2.ogg").arg(info.path(), info.completeBaseName());
}

bool AudioConverter::startConverting(const QString &input, qint64 lengthMs)
{
    return start(input, true, {"-strict", "-2", "-c:a", "opus"}, lengthMs, "conversion");
}

bool AudioConverter::startContainerConverting(const QString &input, qint64 lengthMs)
{
    return start(input, !input.contains(QLatin1String(".ogg")), {"-c:a", "copy", "-f", "ogg"},
                 lengthMs, "container format conversion");
}

bool AudioConverter::start(const QString &input, bool removeInput, QStringList codecArguments,
                           qint64 lengthMs, const char *what)
{
    if (isRunning())
        return false;
    if (lengthMs >= 0)
        codecArguments << QStringLiteral("-t") << QString::number(lengthMs / 1000.0, 'f', 3);
    m_removeInput = removeInput;
    m_input = input;
    m_output = outputFor(input);
    const QFileInfo out(m_output);
    m_work = QStringLiteral("%1/%2.converting.ogg").arg(out.path(), out.completeBaseName());
    QFile::remove(m_work);
    const QString path = program();
    const QStringList arguments =
        QStringList{"-i", input} + codecArguments + QStringList{"-y", m_work};
    qInfo().noquote() << "AudioConverter: starting" << what << path << arguments.join(' ');
    m_process->start(path, arguments, QIODevice::ReadWrite);
    if (m_process->waitForStarted(startTimeoutMs))
        return true;
    qInfo().noquote() << "AudioConverter: startConverting failed:" << path << arguments.join(' ');
    m_process->close();
    QFile::remove(m_work);
    // Nothing ran: the recording is handed over as it is.
    emit finished(m_input);
    return false;
}

void AudioConverter::onOutput()
{
    const QByteArray text = m_process->readAll();
    qDebug().noquote() << QString::fromLocal8Bit(text.left(maxLoggedOutput));
}

void AudioConverter::onFinished(int exitCode, QProcess::ExitStatus status)
{
    onOutput();
    qInfo().noquote() << "AudioConverter: ffmpeg exited with code" << exitCode << "exit status"
                      << int(status);
    const bool converted = status == QProcess::NormalExit && exitCode == 0 &&
                           QFileInfo(m_work).isFile() && QFileInfo(m_work).size() > 0;
    if (converted) {
        // One rename puts the converted file in place, over an older file of that name
        // (the recording itself for a container conversion): nothing is lost if it fails.
        const bool placed = std::rename(QFile::encodeName(m_work).constData(),
                                        QFile::encodeName(m_output).constData()) == 0;
        if (placed) {
            if (m_removeInput && m_input != m_output)
                QFile::remove(m_input);
            emit finished(m_output);
            return;
        }
        qWarning().noquote() << "AudioConverter: converted file could not be put in place";
    }
    qWarning().noquote() << "Conversion failed, returning original file" << m_input;
    if (m_work != m_input)
        QFile::remove(m_work);
    emit finished(m_input);
}

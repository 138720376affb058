#pragma once

// What ffprobe and ffmpeg see in a written file, and the encoder on its own thread
// as the recorders use it.
#include "recording/screenshotencoder.h"

#include <QColor>
#include <QDataStream>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <algorithm>

namespace MediaProbe {

inline QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// Streams and format, with packet counts.
inline QJsonObject probe(const QString &path)
{
    return QJsonDocument::fromJson(
               run(QStringLiteral("ffprobe"), {"-v", "error", "-count_packets", "-show_streams",
                                               "-show_format", "-of", "json", path}))
        .object();
}

inline QJsonObject stream(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &s : probed.value("streams").toArray()) {
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject();
    }
    return QJsonObject();
}

// Presentation times of a stream's packets in milliseconds, sorted.
inline QVector<qint64> packetTimesMs(const QString &path, const QString &selector)
{
    const QList<QByteArray> lines =
        run(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", selector, "-show_entries",
                                        "packet=pts_time", "-of", "csv=p=0", path})
            .split('\n');
    QVector<qint64> times;
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            times << qRound64(line.trimmed().toDouble() * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times;
}

// The file's top-level box types, in order.
inline QStringList topLevelBoxes(const QString &path)
{
    QFile file(path);
    QStringList boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    while (file.pos() + 8 <= file.size()) {
        QDataStream in(file.read(8));
        quint32 size = 0;
        in >> size;
        file.seek(file.pos() - 4);
        boxes << QString::fromLatin1(file.read(4));
        if (size < 8)
            break;
        file.seek(file.pos() - 8 + size);
    }
    return boxes;
}

// The sound track decoded to mono 16-bit samples at 44100 Hz.
inline QVector<qint16> decodedSound(const QString &path)
{
    const QByteArray raw =
        run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-ar",
                                       "44100", "-f", "s16le", "-"});
    QVector<qint16> samples(raw.size() / 2);
    memcpy(samples.data(), raw.constData(), size_t(samples.size()) * 2);
    return samples;
}

// Each decoded frame's mean colour inside crop (in the picture's pixels), frame by frame.
inline QVector<QColor> frameColours(const QString &path, const QRect &crop)
{
    const QString filter = QStringLiteral("crop=%1:%2:%3:%4,scale=1:1:flags=area")
                               .arg(crop.width())
                               .arg(crop.height())
                               .arg(crop.x())
                               .arg(crop.y());
    const QByteArray raw =
        run(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough", "-vf", filter,
             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    QVector<QColor> colours;
    for (int i = 0; i + 2 < raw.size(); i += 3)
        colours << QColor(quint8(raw[i]), quint8(raw[i + 1]), quint8(raw[i + 2]));
    return colours;
}

} // namespace MediaProbe

// The encoder on an encoder thread of its own, as a recorder holds it.
class EncoderOnThread
{
public:
    EncoderOnThread()
    {
        encoder = new ScreenshotEncoder;
        encoder->moveToThread(&thread);
        thread.start();
    }
    ~EncoderOnThread()
    {
        thread.quit();
        thread.wait();
        delete encoder;
    }
    // Stops and waits for the closed file.
    bool stopAndWait(int timeoutMs = 30000)
    {
        QEventLoop loop;
        bool done = false;
        QObject::connect(
            encoder, &ScreenshotEncoder::finished, &loop,
            [&] {
                done = true;
                loop.quit();
            },
            Qt::QueuedConnection);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        encoder->stop();
        loop.exec();
        return done;
    }
    // Waits until the encoder thread has handled everything queued so far.
    void sync()
    {
        QMetaObject::invokeMethod(
            encoder, [] {}, Qt::BlockingQueuedConnection);
    }

    QThread thread;
    ScreenshotEncoder *encoder = nullptr;
};

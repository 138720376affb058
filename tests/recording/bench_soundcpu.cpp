// CPU of a recording of sound with a still picture, beside ffmpeg recording the same
// source to AAC in the same run. Needs a sound server (scripts/bench-sound.sh starts
// a private one). Usage: bench_soundcpu [seconds=60] [source=sine]
#include "app/globals.h"
#include "recording/recordingclock.h"
#include "recording/screenshotencoder.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QVector>

#include <sys/resource.h>

#include <cstdio>

namespace {
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 60;
    const QString source = args.size() > 2 ? args.at(2) : QStringLiteral("sine");
    // "video": the same recording without sound, to see what the picture costs alone.
    const bool withSound = args.size() <= 3 || args.at(3) != QLatin1String("video");
    QTemporaryDir dir;
    // Settings of this run stay in its own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    Settings *settings = Globals::instance()->settings();
    settings->setUseAudioDevice(withSound);
    settings->setLastAudioDevice(source);

    // The reference as given (the pulse input's default rate, 48 kHz) and at the
    // recording's own rate; each is timed by time(1).
    const QStringList rates = {QString(), QStringLiteral("44100")};
    QVector<QProcess *> references;
    for (const QString &rate : rates) {
        auto *ffmpeg = new QProcess(&app);
        QStringList arguments = {"-f",       "%U %S", "ffmpeg", "-v",   "error",
                                 "-nostdin", "-y",    "-f",     "pulse"};
        if (!rate.isEmpty())
            arguments << "-sample_rate" << rate;
        arguments << "-i" << source << "-t" << QString::number(seconds) << "-c:a"
                  << "aac"
                  << "-b:a"
                  << "256k" << dir.filePath(QStringLiteral("ffmpeg%1.m4a").arg(rate));
        ffmpeg->start(QStringLiteral("/usr/bin/time"), arguments);
        if (!ffmpeg->waitForStarted()) {
            std::fprintf(stderr, "ffmpeg did not start\n");
            return 2;
        }
        references << ffmpeg;
    }

    QThread thread;
    auto *encoder = new ScreenshotEncoder;
    encoder->moveToThread(&thread);
    thread.start();
    const QSize size(640, 360);
    QImage still(size, QImage::Format_RGB32);
    still.fill(QColor(40, 90, 160));
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    if (!encoder->start(size, dir.filePath("tavo.mp4"), 30)) {
        std::fprintf(stderr, "the encoder did not start\n");
        return 2;
    }
    const qint64 t0 = RecordingClock::now();
    encoder->startAudioCapture(t0);
    for (int i = 0; i < seconds * 30; ++i) {
        const qint64 due = t0 + qRound64(i * 1000.0 / 30);
        while (RecordingClock::now() < due)
            QThread::msleep(quint64(due - RecordingClock::now()));
        emit encoder->encodeRequest(due - t0, still);
    }
    QEventLoop loop;
    QObject::connect(encoder, &ScreenshotEncoder::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    encoder->stop();
    loop.exec();
    const double ours = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    thread.quit();
    thread.wait();
    delete encoder;

    std::printf("recording of %d s %s sound and a still %dx%d picture at 30 fps\n", seconds,
                withSound ? "with" : "without", size.width(), size.height());
    std::printf("tavo encoder: %.2f s CPU\n", ours);
    for (int i = 0; i < references.size(); ++i) {
        references[i]->waitForFinished(seconds * 1000 + 30000);
        const QList<QByteArray> lines = references[i]->readAllStandardError().trimmed().split('\n');
        const QList<QByteArray> times = lines.last().split(' ');
        const double theirs = times.size() == 2 ? times[0].toDouble() + times[1].toDouble() : 0;
        std::printf(
            "ffmpeg -f pulse%s -i %s -c:a aac -b:a 256k: %.2f s CPU, ratio %.2f (goal <= 1.5)\n",
            rates[i].isEmpty() ? "" : qPrintable(" -sample_rate " + rates[i]), qPrintable(source),
            theirs, theirs > 0 ? ours / theirs : 0.0);
    }
    Globals::instance()->shutdown();
    return 0;
}

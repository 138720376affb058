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

#include <sys/resource.h>

#include <cstdio>

namespace {
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 60;
    const QString source = args.size() > 2 ? args.at(2) : QStringLiteral("sine");
    QTemporaryDir dir;
    // Settings of this run stay in its own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    Settings *settings = Globals::instance()->settings();
    settings->setUseAudioDevice(true);
    settings->setLastAudioDevice(source);

    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-y", "-f", "pulse", "-i", source, "-t",
                  QString::number(seconds), "-c:a", "aac", "-b:a", "256k",
                  dir.filePath("ffmpeg.m4a")});
    if (!ffmpeg.waitForStarted()) {
        std::fprintf(stderr, "ffmpeg did not start\n");
        return 2;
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
        emit encoder->encodeRequest(RecordingClock::now() - t0, still);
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

    ffmpeg.waitForFinished(seconds * 1000 + 30000);
    const double theirs = cpuSeconds(RUSAGE_CHILDREN);
    std::printf("recording of %d s with sound and a still %dx%d picture at 30 fps\n", seconds,
                size.width(), size.height());
    std::printf("tavo encoder: %.2f s CPU\nffmpeg -f pulse -c:a aac -b:a 256k: %.2f s CPU\n", ours,
                theirs);
    std::printf("ratio: %.2f (goal <= 1.5)\n", theirs > 0 ? ours / theirs : 0.0);
    Globals::instance()->shutdown();
    return 0;
}

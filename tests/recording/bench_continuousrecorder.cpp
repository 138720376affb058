// The continuous recorder on a busy full screen beside the ffmpeg command line, in the
// same run, on the same X server and sound server. Run alone (not by ctest):
// scripts/bench-continuous.sh gives it a private X server and sound server:
//   bench_continuousrecorder [seconds=300]
// It starts itself again as the fixture process (the busy screen) so the fixture's own
// work is not counted as the recorder's. TAVO_BENCH_KEEP=1 keeps the recordings.
// Printed: CPU seconds of each and their ratio; the recorder's resident memory before the
// start and at its peak beside the bytes its buffer held, sampled each second; ffmpeg's
// peak resident memory; and the stretch a save at the end wrote.
#include "benchprocess.h"
#include "busyscreen.h"
#include "mediaprobe.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "flashbeep.h"
#include "recording/continuosrecorder.h"
#include "recording/screenshotencoder.h"
#include "settings/settings.h"
#include "settingshome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int fps = 30;

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

struct Sample
{
    qint64 at = 0;
    qint64 rss = 0;
    qint64 buffered = 0;
    int packets = 0;
};

struct Ours
{
    double cpu = 0;
    qint64 rssBefore = 0;
    Sample peakRss;
    Sample peakBuffered;
    Sample last;
    int restarts = 0;
    bool saved = false;
};

Ours recordOurs(const QString &file, const QRect &area, int seconds, QTextStream &out)
{
    Ours result;
    ContinuosRecorder recorder;
    QSignalSpy finished(&recorder, &ContinuosRecorder::finished);
    QSignalSpy restarts(&recorder, &ContinuosRecorder::restart);
    QSignalSpy interrupted(&recorder, &ContinuosRecorder::interrupted);
    int code = 0;
    const qint64 pid = QCoreApplication::applicationPid();
    result.rssBefore = processRssBytes(pid);
    const double before = ownCpuSeconds();
    if (!recorder.start(file, &code, area, 1.0)) {
        fprintf(stderr, "the recorder did not start: %s\n",
                qPrintable(ContinuosRecorder::averrorToString(code)));
        return {};
    }
    QElapsedTimer clock;
    clock.start();
    qint64 nextPrint = 30000;
    while (clock.elapsed() < seconds * 1000LL && interrupted.isEmpty()) {
        QTest::qWait(1000);
        const Sample sample{clock.elapsed(), processRssBytes(pid), recorder.bufferedBytes(),
                            recorder.bufferedPackets()};
        if (sample.rss > result.peakRss.rss)
            result.peakRss = sample;
        if (sample.buffered > result.peakBuffered.buffered)
            result.peakBuffered = sample;
        result.last = sample;
        if (sample.at >= nextPrint) {
            nextPrint += 30000;
            out << "  " << sample.at / 1000 << " s: RSS " << megabytes(sample.rss) << ", buffered "
                << megabytes(sample.buffered) << " in " << sample.packets << " packets (limit "
                << ScreenshotEncoder::packetLimit() << ")\n";
            out.flush();
        }
    }
    if (!interrupted.isEmpty())
        fprintf(stderr, "the recorder was interrupted: %s\n",
                qPrintable(interrupted.first().first().toString()));
    result.saved = recorder.saveBufferedVideo();
    recorder.stop();
    finished.wait(120000);
    result.cpu = ownCpuSeconds() - before;
    result.restarts = restarts.count();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--fixture")) {
        BusyScreen screen;
        screen.show();
        return QApplication::exec();
    }
    const int seconds = qMax(1, args.value(1, QStringLiteral("300")).toInt());

    // Settings go to a private folder, never the user's.
    const SettingsHome home;
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIntValue("TAVO_BENCH_KEEP") == 0);
    if (!dir.autoRemove())
        fprintf(stderr, "recordings kept in %s\n", qPrintable(dir.path()));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    const flashbeep::OwnSink sink(QStringLiteral("benchsink_%1").arg(app.applicationPid()));
    if (!sink.isValid()) {
        fprintf(stderr, "no sound server: run the bench through scripts/bench-continuous.sh\n");
        return 1;
    }
    Settings *settings = Globals::instance()->settings();
    settings->setVideorecMaxFPS(fps);
    settings->setScreenCaptureMethod(1);
    settings->setUseAudioDevice(false);
    QTextStream out(stdout);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect full(0, 0, screen.width() & ~1, screen.height() & ~1);
    FixtureProcess busy(QStringLiteral("busy"), QString());
    out << "continuous recorder, busy " << full.width() << "x" << full.height() << " at " << fps
        << " fps, " << seconds << " s\n";
    out.flush();
    const QString oursFile = dir.filePath(QStringLiteral("busy-continuous.mp4"));
    const Ours ours = recordOurs(oursFile, full, seconds, out);
    const ReferenceRun reference = runReference(dir.filePath(QStringLiteral("busy-ref.mp4")), full,
                                                fps, sink.monitor(), seconds);
    out << "CPU: continuous " << ours.cpu << " s, reference " << reference.cpu << " s, ratio "
        << (reference.cpu > 0 ? ours.cpu / reference.cpu : 0) << "\n";
    out << "RSS: before the start " << megabytes(ours.rssBefore) << "; peak "
        << megabytes(ours.peakRss.rss) << " at " << ours.peakRss.at / 1000 << " s with "
        << megabytes(ours.peakRss.buffered) << " buffered; peak buffered "
        << megabytes(ours.peakBuffered.buffered) << " (" << ours.peakBuffered.packets
        << " packets) at " << ours.peakBuffered.at / 1000 << " s; at the end "
        << megabytes(ours.last.rss) << " with " << megabytes(ours.last.buffered)
        << " buffered; reference ffmpeg peak " << megabytes(reference.peakRss) << "\n";
    out << "limit " << ScreenshotEncoder::packetLimit() << " packets, " << ours.restarts
        << " restart requests; save at the end "
        << (ours.saved ? QStringLiteral("%1 frames, %2 s")
                             .arg(MediaProbe::packetTimesMs(oursFile, "v").size())
                             .arg(MediaProbe::probe(oursFile)
                                      .value("format")
                                      .toObject()
                                      .value("duration")
                                      .toString())
                       : QStringLiteral("not written"))
        << "\n";
    out.flush();
    Globals::instance()->shutdown();
    return 0;
}

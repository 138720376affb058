// The region recorder beside the ffmpeg command line, in the same run, on the same X
// server and sound server. Run alone (not by ctest): scripts/bench-recorder.sh gives it
// a private X server and sound server:
//   bench_screenrecorder [busySeconds=60] [clockSeconds=10] [flashSeconds=30] [load]
// (0 skips a part; "load" runs everything beside a CPU burner pinned to each CPU of the
// upper half of those the bench may use: `taskset -c 0,1` gives the bench CPUs 0 and 1 and
// one burner on CPU 1).
// It starts itself again as the fixture process (a busy screen, a drawn clock, a flash
// with a beep) so the fixture's own work is not counted as the recorder's.
// TAVO_BENCH_KEEP=1 keeps the recordings.
// Printed: CPU seconds of each for the busy 1920x1080 screen and their ratio, frames
// delivered by each (ours with x11grab and with Qt's grab) and the largest step between
// presentation times; frames of
// the clock delivered, as a ratio, and the largest step between presentation times;
// median and spread of the beep-to-flash gap of each.
#include "benchprocess.h"
#include "busyscreen.h"
#include "clockscreen.h"
#include "flashbeep.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "recording/nativescreenrecorder.h"
#include "recording/recordingclock.h"
#include "settings/settings.h"
#include "settingshome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int fps = 30;

// ---- Fixtures (run in the child process) ----

int runFixture(const QString &kind, const QString &sink)
{
    std::unique_ptr<QWidget> screen;
    if (kind == QLatin1String("busy"))
        screen = std::make_unique<BusyScreen>();
    else if (kind == QLatin1String("clock"))
        screen = std::make_unique<ClockScreen>();
    else {
        auto *fixture = new flashbeep::Fixture(sink, QRect(150, 150, 100, 100));
        screen.reset(fixture);
        fixture->start();
    }
    screen->show();
    return QApplication::exec();
}

// ---- Measuring (parent process) ----

struct Run
{
    QString file;
    double cpu = 0;
};

Run recordOurs(const QString &file, const QRect &area, int seconds)
{
    NativeScreenRecorder recorder;
    QSignalSpy finished(&recorder, &NativeScreenRecorder::recordingFinished);
    int code = 0;
    const double before = ownCpuSeconds();
    if (!recorder.start(area, file, &code, 1.0)) {
        fprintf(stderr, "the recorder did not start: %s\n",
                qPrintable(NativeScreenRecorder::errorText(code)));
        return {};
    }
    QTest::qWait(seconds * 1000);
    recorder.stop();
    finished.wait(60000);
    return {file, ownCpuSeconds() - before};
}

// Packets each input of the like-for-like reference may run ahead of its encoder.
constexpr int sameInputQueue = 64;

// The x264 settings the recorder's encoder gives on top of the reference's preset and tune.
QStringList ourEncoderSettings()
{
    return {"-profile:v",   "main", "-refs",         "3",  "-bf",         "3",
            "-trellis",     "1",    "-me_range",     "16", "-subcmp",     "7",
            "-g",           "30",   "-keyint_min",   "30", "-b_strategy", "1",
            "-direct-pred", "1",    "-rc-lookahead", "40", "-threads",    "2"};
}

Run recordReference(const QString &file, const QRect &area, int seconds, const QString &monitor,
                    const QStringList &extra = {}, int inputQueue = 0)
{
    return {file, runReference(file, area, fps, monitor, seconds, extra, inputQueue).cpu};
}

// Frames of the recording, those that differ from the one before (mean luma change above
// half a level), and the longest the picture stood still between two changes. The busy
// screen changes every fifth of a second, so a recorder that shows every change keeps that
// step near 200 ms, however many unchanged frames it wrote (a constant-rate writer repeats
// its last picture; ours writes fewer frames).
QString frameCounts(const QString &file)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {"-v", "error", "-f", "lavfi", QStringLiteral("movie=%1,signalstats").arg(file),
                 "-show_entries", "frame=best_effort_timestamp_time:frame_tags=lavfi.signalstats.YDIF",
                 "-of", "csv=p=0"});
    probe.waitForFinished(300000);
    int frames = 0;
    int changed = 0;
    double lastChange = -1;
    double stillest = 0;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2)
            continue;
        ++frames;
        if (fields.at(1).toDouble() <= 0.5)
            continue;
        ++changed;
        const double at = fields.at(0).toDouble();
        if (lastChange >= 0)
            stillest = std::max(stillest, at - lastChange);
        lastChange = at;
    }
    return QStringLiteral("%1 frames, %2 changed, longest still between changes %3 ms")
        .arg(frames)
        .arg(changed)
        .arg(qRound(stillest * 1000));
}

qint64 largestStep(const QVector<qint64> &times)
{
    qint64 step = 0;
    for (int i = 1; i < times.size(); ++i)
        step = qMax(step, times[i] - times[i - 1]);
    return step;
}

QString pacingSummary(const QString &file)
{
    const QVector<qint64> times = MediaProbe::packetTimesMs(file, "v");
    return QStringLiteral("%1 frames, largest step %2 ms")
        .arg(times.size())
        .arg(largestStep(times));
}

// Frames of `file` and its largest step, and its frames as a share of the reference's.
QString deliveredSummary(const QString &file, const QString &reference, const char *name)
{
    const int frames = MediaProbe::packetTimesMs(file, "v").size();
    const int referenceFrames = MediaProbe::packetTimesMs(reference, "v").size();
    return QStringLiteral("%1 %2 (%3 of the reference)")
        .arg(QLatin1String(name), pacingSummary(file))
        .arg(referenceFrames > 0 ? double(frames) / referenceFrames : 0.0, 0, 'f', 2);
}

// Whether a run met the goal against the reference of the same run.
QString goalVerdict(const Run &run, const Run &reference, const char *name)
{
    const QVector<qint64> times = MediaProbe::packetTimesMs(run.file, "v");
    const int referenceFrames = MediaProbe::packetTimesMs(reference.file, "v").size();
    const double share = referenceFrames > 0 ? double(times.size()) / referenceFrames : 0.0;
    const double steps = largestStep(times) / (1000.0 / fps);
    const double cpu = reference.cpu > 0 ? run.cpu / reference.cpu : 0.0;
    const bool met = share >= 0.9 && steps <= 3.0 && cpu <= 1.2;
    return QStringLiteral("%1 %2 (frames %3, largest step %4 intervals, CPU %5)")
        .arg(QLatin1String(name), met ? QStringLiteral("met") : QStringLiteral("NOT met"))
        .arg(share, 0, 'f', 2)
        .arg(steps, 0, 'f', 1)
        .arg(cpu, 0, 'f', 2);
}

QString gapSummary(QVector<qint64> gaps)
{
    if (gaps.isEmpty())
        return QStringLiteral("no beeps found");
    std::sort(gaps.begin(), gaps.end());
    return QStringLiteral("median %1 ms, spread %2 ms (n=%3)")
        .arg(gaps[gaps.size() / 2])
        .arg(gaps.last() - gaps.first())
        .arg(gaps.size());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--fixture"))
        return runFixture(args.value(2), args.value(3));
    const int busySeconds = args.value(1, QStringLiteral("60")).toInt();
    const int clockSeconds = args.value(2, QStringLiteral("10")).toInt();
    const int flashSeconds = args.value(3, QStringLiteral("30")).toInt();
    const bool load = args.value(4) == QLatin1String("load");

    // Settings go to a private folder, never the user's.
    const SettingsHome home;
    QTemporaryDir dir;
    // TAVO_BENCH_KEEP=1 keeps the recordings for a look with ffprobe.
    dir.setAutoRemove(qEnvironmentVariableIntValue("TAVO_BENCH_KEEP") == 0);
    if (!dir.autoRemove())
        fprintf(stderr, "recordings kept in %s\n", qPrintable(dir.path()));
    baseFontPixelSize = 15;
    initUiMetrics(100);
    const flashbeep::OwnSink sink(QStringLiteral("benchsink_%1").arg(app.applicationPid()));
    if (!sink.isValid()) {
        fprintf(stderr, "no sound server: start the bench inside scripts/test.sh's session\n");
        return 1;
    }
    Settings *settings = Globals::instance()->settings();
    settings->setVideorecMaxFPS(fps);
    settings->setScreenCaptureMethod(1);
    settings->setUseAudioDevice(true);
    settings->setLastAudioDevice(sink.monitor());
    Globals::instance()->setAllowMovingVideorecFrame(false);
    QTextStream out(stdout);

    std::unique_ptr<CpuBurner> burner;
    QStringList allowed;
    for (int cpu : allowedCpus())
        allowed << QString::number(cpu);
    out << "on CPUs " << allowed.join(',');
    if (load) {
        const QList<int> burned = CpuBurner::halfOfAllowedCpus();
        QStringList names;
        for (int cpu : burned)
            names << QString::number(cpu);
        burner = std::make_unique<CpuBurner>(burned);
        out << ", a CPU burner pinned to each of " << names.join(',');
    }
    out << "\n";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect full(0, 0, screen.width() & ~1, screen.height() & ~1);
    if (busySeconds > 0) {
        FixtureProcess busy(QStringLiteral("busy"));
        const Run ours = recordOurs(dir.filePath("busy-ours.mp4"), full, busySeconds);
        const Run reference =
            recordReference(dir.filePath("busy-ref.mp4"), full, busySeconds, sink.monitor());
        out << "busy " << full.width() << "x" << full.height() << ", " << busySeconds
            << " s: CPU ours " << ours.cpu << " s, reference " << reference.cpu << " s, ratio "
            << (reference.cpu > 0 ? ours.cpu / reference.cpu : 0) << "\n";
        out << "  the screen changed " << busySeconds * BusyScreen::changesPerSecond
            << " times; ours " << frameCounts(ours.file) << "; reference "
            << frameCounts(reference.file) << "\n";
        settings->setScreenCaptureMethod(0);
        const Run qtGrab = recordOurs(dir.filePath("busy-qtgrab.mp4"), full, busySeconds);
        settings->setScreenCaptureMethod(1);
        out << "  frames delivered: " << deliveredSummary(ours.file, reference.file, "ours") << "; "
            << deliveredSummary(qtGrab.file, reference.file, "ours with Qt's grab")
            << "; reference " << pacingSummary(reference.file) << "\n";
        out << "  goal (frames >= 0.9 of the reference, largest step <= 3 frame intervals, CPU <= "
               "1.2 x the reference's): "
            << goalVerdict(ours, reference, "ours") << "; "
            << goalVerdict(qtGrab, reference, "Qt's grab") << "\n";
        // The same again with ffmpeg given our encoder's settings, and a queue behind its
        // grab as ours has (with ffmpeg's default the grab waits while the encoder is
        // behind, and it encodes fewer of the screen's changes): what is left is the grab
        // and the pipeline around the encoder.
        const Run same = recordReference(dir.filePath("busy-same.mp4"), full, busySeconds,
                                         sink.monitor(), ourEncoderSettings(), sameInputQueue);
        out << "  reference with our encoder settings " << same.cpu << " s, ratio "
            << (same.cpu > 0 ? ours.cpu / same.cpu : 0) << " (" << frameCounts(same.file) << ")\n";
        out.flush();
    }
    if (clockSeconds > 0) {
        const QRect area(0, 0, qMin(1280, full.width()), qMin(720, full.height()));
        FixtureProcess clock(QStringLiteral("clock"));
        const Run ours = recordOurs(dir.filePath("clock-ours.mp4"), area, clockSeconds);
        const Run reference =
            recordReference(dir.filePath("clock-ref.mp4"), area, clockSeconds, sink.monitor());
        const QVector<qint64> ourPts = MediaProbe::packetTimesMs(ours.file, "v");
        const QVector<qint64> refPts = MediaProbe::packetTimesMs(reference.file, "v");
        const QVector<qint64> codes = ClockScreen::timecodes(ours.file);
        qint64 backwards = 0;
        for (int i = 1; i < codes.size(); ++i)
            backwards += codes[i] < codes[i - 1] ? 1 : 0;
        out << "clock " << area.width() << "x" << area.height() << ", " << clockSeconds
            << " s: frames ours " << ourPts.size() << ", reference " << refPts.size() << ", ratio "
            << (refPts.isEmpty() ? 0.0 : double(ourPts.size()) / refPts.size())
            << "; largest pts step ours " << largestStep(ourPts) << " ms, reference "
            << largestStep(refPts) << " ms; clock going backwards in " << backwards << " frames\n";
        out.flush();
    }
    if (flashSeconds > 0) {
        const QRect area(100, 100, 200, 200);
        const QRect square(50, 50, 100, 100);
        FixtureProcess flash(QStringLiteral("flash"), sink.name());
        const Run ours = recordOurs(dir.filePath("flash-ours.mp4"), area, flashSeconds);
        const Run reference =
            recordReference(dir.filePath("flash-ref.mp4"), area, flashSeconds, sink.monitor());
        for (const Run &run : {ours, reference}) {
            const QVector<qint64> gaps = flashbeep::gaps(flashbeep::flashOnsets(run.file, square),
                                                         flashbeep::beepOnsets(run.file));
            out << "flash and beep, " << flashSeconds << " s, " << QFileInfo(run.file).baseName()
                << ": beep after flash " << gapSummary(gaps) << "\n";
        }
        out.flush();
    }
    Globals::instance()->shutdown();
    return 0;
}

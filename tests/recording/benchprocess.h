#pragma once

// What the recorder benches measure of a process, the fixture process they start, and
// the reference ffmpeg command line they compare with.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTest>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

inline double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

class FixtureProcess
{
public:
    FixtureProcess(const QString &kind, const QString &sink = QString())
    {
        m_process.start(QCoreApplication::applicationFilePath(), {"--fixture", kind, sink});
        m_process.waitForStarted();
        QTest::qWait(1500);
    }
    ~FixtureProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// The CPUs this process may run on (taskset narrows them; its children inherit them).
inline QList<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QList<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                cpus << cpu;
        }
    }
    return cpus;
}

// Busy loops, one process pinned to each of the given CPUs (their CPU is nobody's in the
// figures), from construction to destruction.
class CpuBurner
{
public:
    explicit CpuBurner(const QList<int> &cpus)
    {
        for (int cpu : cpus) {
            auto *burner = new QProcess;
            burner->start(QStringLiteral("taskset"), {"-c", QString::number(cpu), "sh", "-c",
                                                      "while :; do :; done"});
            burner->waitForStarted();
            m_burners.append(burner);
        }
    }
    ~CpuBurner()
    {
        for (QProcess *burner : m_burners) {
            burner->kill();
            burner->waitForFinished();
            delete burner;
        }
    }
    // The upper half of the CPUs this process may use (at least one): the bench, its
    // fixtures and the reference share the whole set with the burners.
    static QList<int> halfOfAllowedCpus()
    {
        const QList<int> cpus = allowedCpus();
        const int burned = qMax(1, cpus.size() / 2);
        return cpus.mid(qMax(0, cpus.size() - burned));
    }

private:
    QList<QProcess *> m_burners;
};

// Resident bytes of a process, or -1.
inline qint64 processRssBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// ffmpeg's own screen and sound recording of the area of this X display. `inputQueue`
// above 0 lets each input run that many packets ahead of the encoder (ffmpeg's default of
// 8 stalls the screen grab while the encoder is behind, so fewer screen changes are seen).
inline QStringList referenceArguments(const QRect &area, int fps, const QString &monitor,
                                      int seconds, int inputQueue = 0)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QStringList queue;
    if (inputQueue > 0)
        queue << QStringLiteral("-thread_queue_size") << QString::number(inputQueue);
    return QStringList{"-v", "error", "-y"} + queue +
           QStringList{
               "-f",          "x11grab",
               "-framerate",  QString::number(fps),
               "-video_size", QStringLiteral("%1x%2").arg(area.width()).arg(area.height()),
               "-i",          QStringLiteral("%1+%2,%3").arg(display).arg(area.x()).arg(area.y())} +
           queue + QStringList{"-f",       "pulse",
                               "-i",       monitor,
                               "-c:v",     "libx264",
                               "-preset",  "superfast",
                               "-tune",    "zerolatency",
                               "-pix_fmt", "yuv420p",
                               "-t",       QString::number(seconds)};
}

struct ReferenceRun
{
    double cpu = 0;
    qint64 peakRss = 0;
};

// Runs the reference command (and extra options before the output file) to its end,
// sampling its CPU time and resident memory every 200 ms.
inline ReferenceRun runReference(const QString &file, const QRect &area, int fps,
                                 const QString &monitor, int seconds, const QStringList &extra = {},
                                 int inputQueue = 0)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 referenceArguments(area, fps, monitor, seconds, inputQueue) + extra +
                     QStringList{file});
    ffmpeg.waitForStarted();
    ReferenceRun result;
    while (!ffmpeg.waitForFinished(200)) {
        result.cpu = qMax(result.cpu, processCpuSeconds(ffmpeg.processId()));
        result.peakRss = qMax(result.peakRss, processRssBytes(ffmpeg.processId()));
    }
    return result;
}

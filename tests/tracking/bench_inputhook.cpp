// CPU of the input hook's threads while idle and while the X server delivers input at
// a steady rate. Run under an X server (scripts/test.sh's, or any Xvfb):
//   bench_inputhook [seconds per phase, default 10] [events per second, default 50]
// Prints the share of one core used by the hook-run thread and by the layout watcher.
#include "app/globals.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

namespace {

// Nanoseconds of CPU by thread name, from the scheduler's per-thread counters.
std::map<QString, qint64> threadCpu()
{
    std::map<QString, qint64> cpu;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        QFile sched(tasks.filePath(tid + "/schedstat"));
        if (!comm.open(QIODevice::ReadOnly) || !sched.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        cpu[name] += sched.readAll().split(' ').value(0).toLongLong();
    }
    return cpu;
}

void report(const char *phase, const std::map<QString, qint64> &before,
            const std::map<QString, qint64> &after, double seconds)
{
    for (const char *name : {"uiohook-run", "uiohook-watch"}) {
        const QString key = QLatin1String(name);
        const auto a = after.find(key);
        const auto b = before.find(key);
        const qint64 ns = (a == after.end() ? 0 : a->second) - (b == before.end() ? 0 : b->second);
        std::printf("%-22s %-14s %.3f %% of a core\n", phase, name, 100.0 * ns / (seconds * 1e9));
    }
}

// Alternates pointer moves and key taps (a press and a release each) at `rate` per second.
std::atomic<int> taps{0};

void makeInput(std::atomic<bool> &stop, int rate)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym("a"));
    QElapsedTimer clock;
    clock.start();
    for (qint64 n = 0; !stop; ++n) {
        if (n % 2 == 0) {
            XTestFakeMotionEvent(display, -1, int(100 + n % 500), int(100 + n % 300), CurrentTime);
        } else {
            XTestFakeKeyEvent(display, key, True, CurrentTime);
            XTestFakeKeyEvent(display, key, False, CurrentTime);
            ++taps;
        }
        XFlush(display);
        const qint64 due = (n + 1) * 1000 / rate;
        const qint64 wait = due - clock.elapsed();
        if (wait > 0)
            QThread::msleep(ulong(wait));
    }
    XCloseDisplay(display);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 10;
    const int rate = argc > 2 ? atoi(argv[2]) : 50;

    KeyMouseEventsTracker *tracker = KeyMouseEventsTracker::instance();
    Globals::instance()->setTimerActive(true);
    QSignalSpy started(UiohookWorker::instance(), &UiohookWorker::started);
    tracker->startUiohookWorker();
    if (!QTest::qWaitFor([&] { return !started.isEmpty(); }, 5000)) {
        std::fprintf(stderr, "the hook did not start\n");
        return 1;
    }

    auto phase = [&](const char *name, bool input) {
        std::atomic<bool> stop{false};
        std::thread maker;
        if (input)
            maker = std::thread([&] { makeInput(stop, rate); });
        const auto before = threadCpu();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < seconds * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        const auto after = threadCpu();
        stop = true;
        if (maker.joinable())
            maker.join();
        report(name, before, after, t.elapsed() / 1000.0);
    };
    phase("idle", false);
    const QByteArray label = QByteArray::number(rate) + " events/s";
    phase(label.constData(), true);
    QCoreApplication::processEvents();
    QThread::msleep(200);
    QCoreApplication::processEvents();
    std::printf("key taps made: %d, keystrokes counted: %lld\n", taps.load(),
                static_cast<long long>(tracker->keyStrokes()));

    tracker->stopUiohookWorker();
    return 0;
}

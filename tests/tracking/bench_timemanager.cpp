// Cost of one tracking tick on a fake clock, with the real outbox table behind it:
// plain seconds, and the minutes that queue an activity row. No screenshots.
// Run: build/tests/tracking/bench_timemanager [hours]
#include "app/globals.h"
#include "settings/options.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/timemanager.h"
#include "tracking/trackingclock.h"

#include "outboxtestkit.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace OutboxTestKit;

namespace {
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void report(const char *name, const std::vector<double> &us)
{
    std::printf("%-16s n=%-6zu median %.1f us  p95 %.1f us  p99 %.1f us  max %.1f us\n", name,
                us.size(), percentile(us, 0.5), percentile(us, 0.95), percentile(us, 0.99),
                us.empty() ? 0.0 : *std::max_element(us.begin(), us.end()));
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    const double hours = argc > 1 ? std::max(0.1, QByteArray(argv[1]).toDouble()) : 8.5;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });

    TestHome home;
    openUserDatabase(QStringLiteral("bench@example.com"));
    Globals::instance()->options()->setScreensInterval(0);
    QDateTime wall(QDate(2026, 4, 1), QTime(9, 0), Qt::UTC);
    qint64 boot = 1000000;
    TrackingClock::setUtcSource([&] { return wall; });
    TrackingClock::setBootSource([&] { return boot; });
    TrackingClock::setMonoSource([&] { return boot; });

    QList<Sent> sent;
    int total = 0;
    {
        // The sender holds every action, so the table only grows as offline.
        auto sender =
            std::make_unique<ScriptedSender>(&sent, [](const Sent &, int) { return noAnswer(); });
        sender->hold = true;
        TimeManager tm(std::move(sender));
        tm.startTimer(0, wall);
        std::vector<double> plain;
        std::vector<double> minute;
        const int ticks = int(hours * 3600);
        QElapsedTimer clock;
        for (int s = 1; s <= ticks; ++s) {
            if (s % 3 == 0)
                KeyMouseEventsTracker::instance()->countKeyEvent();
            wall = wall.addSecs(1);
            boot += 1000;
            clock.start();
            QMetaObject::invokeMethod(&tm, "onEverySecond", Qt::DirectConnection);
            const double us = double(clock.nsecsElapsed()) / 1000.0;
            (s % 60 == 0 ? minute : plain).push_back(us);
        }
        total = ticks;
        report("tick", plain);
        report("tick+activity", minute);
        tm.stopTimer();
    }
    std::printf("%d ticks\n", total);
    TrackingClock::setUtcSource({});
    TrackingClock::setBootSource({});
    TrackingClock::setMonoSource({});
    closeUserDatabase();
    Globals::instance()->shutdown();
    return 0;
}

// Outbox figures: rows stored per second (activity row, 100 KB screenshot row) with
// the enqueue time's p99, and actions delivered per second to the stand-in.
// Run by hand: bench_outbox [actions]
#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "app/globals.h"
#include "model/timer.h"
#include "tracking/actionqueue.h"
#include "tracking/screenshot.h"

#include "outboxtestkit.h"
#include "standinservice.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// A sender that never answers: rows stay stored.
class SilentSender : public ActionSender
{
public:
    void send(int, int, const QVariant &, Done) override {}
};

void report(const char *what, std::vector<qint64> &ns)
{
    std::sort(ns.begin(), ns.end());
    qint64 total = 0;
    for (qint64 v : ns)
        total += v;
    const double p50 = ns[ns.size() / 2] / 1e6;
    const double p99 = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)] / 1e6;
    std::printf("%s: %.0f rows/s, p50 %.3f ms, p99 %.3f ms\n", what, ns.size() / (total / 1e9), p50,
                p99);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    const int actions = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 2000;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    TestHome home;
    OutboxTestKit::openUserDatabase(QStringLiteral("bench@example.com"));
    {
        ActionQueue queue(std::make_unique<SilentSender>());
        Timer timer;
        timer.setDtaStart(QDateTime::currentDateTimeUtc());
        queue.addStartAction(&timer);
        std::vector<qint64> ns;
        QElapsedTimer t;
        for (int i = 0; i < 1000; ++i) {
            t.start();
            queue.addActivityAction(QDateTime::currentDateTimeUtc(), 1, 2, i, 4, 5, 6, 7, 8);
            ns.push_back(t.nsecsElapsed());
        }
        report("activity row", ns);
        Screenshot shot;
        shot.fromVariantMap({{"screenshot", QByteArray(100 * 1024, 'j')},
                             {"dateTime", QDateTime::currentDateTimeUtc()}});
        ns.clear();
        for (int i = 0; i < 200; ++i) {
            t.start();
            queue.addScreenshotAction(shot);
            ns.push_back(t.nsecsElapsed());
        }
        report("100 KB screenshot row", ns);
    }
    OutboxTestKit::closeUserDatabase();

    StandInService service;
    QString error;
    if (!service.start(StandInService::Transport::Plain, {}, {}, &error)) {
        std::fprintf(stderr, "stand-in: %s\n", qPrintable(error));
        return 1;
    }
    ApiConstants::setApiUrl(service.apiBaseUrl());
    service.trackingConfig();
    OutboxTestKit::openUserDatabase(QStringLiteral("bench2@example.com"));
    {
        ActionQueue queue;
        Timer timer;
        timer.setDtaStart(QDateTime::currentDateTimeUtc());
        queue.addStartAction(&timer);
        for (int i = 1; i < actions; ++i)
            queue.addActivityAction(QDateTime::currentDateTimeUtc(), 1, 2, i, 4, 5, 6, 7, 8);
        QSignalSpy empty(&queue, &ActionQueue::queueEmpty);
        QElapsedTimer t;
        t.start();
        queue.checkNextActionInQueue();
        while (empty.isEmpty() && t.elapsed() < 600000)
            empty.wait(1000);
        std::printf("delivered: %d actions in %lld ms, %.0f actions/s\n", actions,
                    static_cast<long long>(t.elapsed()), actions / (t.elapsed() / 1000.0));
    }
    OutboxTestKit::closeUserDatabase();
    service.stop();
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
    return 0;
}

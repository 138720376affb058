// Measures how long a reply of 10,000 tickets takes to parse and load into the
// ticket collection. Run by hand; prints one line per pass and the best.

#include "model/entitycollection.h"
#include "model/ticket.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <ctime>

// CPU time of this thread: unlike the wall clock, it does not grow when other
// processes share the cores.
static qint64 threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

static QByteArray makeReply(int count)
{
    QJsonArray tickets;
    for (int i = 0; i < count; ++i) {
        tickets.append(QJsonObject{
            {"id", 100000 + i},
            {"id_company", 2},
            {"id_project", 30 + i % 7},
            {"name", QString("ticket number %1 about something").arg(i)},
            {"tag1", "web"},
            {"id_user", 7},
            {"author_name", "Ann Author"},
            {"id_assigned_user", 8},
            {"assignee_name", "Bo Assignee"},
            {"id_category", 4},
            {"category_name", "Web"},
            {"priority_weight", 23},
            {"priority_name", 2},
            {"is_bug", i % 3 == 0},
            {"is_block_due_on", false},
            {"dta_due_on", "2024-04-01"},
            {"dta_create", "2024-03-05 17:20:00"},
            {"dta_last_event", "2024-03-06 08:00:01"},
            {"status", "open"},
            {"is_open", true},
            {"is_recently_resolved", false},
            {"description", "A description of a few words."},
            {"thumb", QJsonObject{{"url", ""}, {"sizes", QJsonObject{{"w", 320}, {"h", 200}}}}},
            {"thumb_medium",
             QJsonObject{{"url", ""}, {"sizes", QJsonObject{{"w", 640}, {"h", 400}}}}},
            {"is_starred", false},
            {"unread_events", i % 5},
            {"spent_time", 3600},
            {"spent_time_bugs", 0},
            {"estimated_time", 7200},
            {"percent_done", 12.5},
            {"is_read", true},
            {"number", i + 1},
            {"device", "linux"},
            {"watchersExclude", QJsonArray{QJsonObject{{"id_user", 5}}}}});
    }
    return QJsonDocument(QJsonObject{{"issues", tickets}}).toJson(QJsonDocument::Compact);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int count = 10000;
    const QByteArray reply = makeReply(count);
    EntityCollection tickets([](QObject *parent) { return new Ticket(parent); });
    QTextStream out(stdout);
    qint64 best = -1;
    qint64 bestCpu = -1;
    for (int pass = 1; pass <= 5; ++pass) {
        QElapsedTimer timer;
        const qint64 cpuStart = threadCpuUs();
        timer.start();
        const QJsonDocument doc = QJsonDocument::fromJson(reply);
        const QJsonArray array = doc.object().value(QLatin1String("issues")).toArray();
        const qint64 parsedUs = timer.nsecsElapsed() / 1000;
        tickets.setFromJson(array);
        const qint64 us = timer.nsecsElapsed() / 1000;
        const qint64 cpuUs = threadCpuUs() - cpuStart;
        if (tickets.count() != count) {
            out << "wrong count " << tickets.count() << Qt::endl;
            return 1;
        }
        out << "pass " << pass << ": " << count << " tickets (" << reply.size() / 1024
            << " KiB) in " << us / 1000.0 << " ms (JSON text " << parsedUs / 1000.0
            << " ms, entities " << (us - parsedUs) / 1000.0 << " ms; CPU " << cpuUs / 1000.0
            << " ms)" << Qt::endl;
        best = best < 0 ? us : std::min(best, us);
        bestCpu = bestCpu < 0 ? cpuUs : std::min(bestCpu, cpuUs);
    }
    out << "best: " << best / 1000.0 << " ms wall, " << bestCpu / 1000.0 << " ms CPU (limit 100 ms)"
        << Qt::endl;
    return best < 100000 ? 0 : 2;
}

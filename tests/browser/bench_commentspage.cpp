// The comments page of a real main page against the stand-in (over TLS, its socket
// server too), opened on a ticket of 1,000 mixed comments: every fifth with a picture
// the stand-in serves, links and formatting in the others; the stand-in pages the list by
// 1,000, as the service does, so more comments are read in more pages. Prints the time
// from the service's reply (its last page) to the painted first screen (the list's end,
// where it opens) and to all rows built (and painted after), the time of each scrolled
// frame (wheel steps from the end to the start, pictures arriving meanwhile) as p50, p95
// and max, and the program's RSS after opening and after scrolling through everything,
// and how many pages the list came in. Run by hand under
// an X server (scripts/test.sh's) or as the test of the same name, which fails when the
// RSS after scrolling is 100 MB or more above the RSS after opening (timings are only
// printed). The machine's load is printed beside the figures. Under callgrind
// (--instr-atstart=no) only the opening and the scrolling are counted, dumped as
// "open: reply to first screen", "open: first screen to all rows built and painted" and
// "scroll"; TAVO_BENCH_FRAMES caps the scrolled frames there. The longest hold of the GUI
// thread during the opening is printed too, and from the click (the row's handler,
// dumped under callgrind as "click") to the painted first screen, two ways: the longest
// gap between the ticks of a 1 ms timer (a timer waits until no other event is ready), and
// the longest an input waited (InputProbe); TAVO_BENCH_COMMENTS sets
// another number of comments (0 too: a ticket without comments). The click comes once the
// page has settled, as a user's would. TAVO_BENCH_HOLDS lists the events that held the GUI
// thread 2 ms or more in the click window, and the ticks that came 5 ms or more apart.
#include "commentspageworld.h"
#include "inputprobe.h"

#include "browser/mainformui.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "model/comment.h"
#include "model/entitycollection.h"

#include <QBuffer>
#include <QFile>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QWheelEvent>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <ctime>
#include <functional>

using Reply = StandInService::Reply;

namespace {

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2)
                                       : QStringLiteral("?");
}

QByteArray pngBytes(const QSize &size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QJsonArray mixedComments(StandInService &service, int count)
{
    const QStringList texts{
        "<div>The banner image is loaded after the web fonts. See "
        "https://web.dev/articles/optimize-lcp for the fix, and "
        "<a href=\"https://example.test/issue/%1\">the ticket</a>.</div>",
        "<div>Deployed to staging.</div><div><br /></div><div>Please check the <b>checkout</b> "
        "page before Friday: https://staging.example.test/checkout?step=%1</div>",
        "<div>Short reply %1.</div>",
        "<div><i>Large coloured words</i> and more text that wraps over a few lines of the "
        "bubble, long enough to wrap twice at least in the column of the comment list, with "
        "the build log at http://10.0.0.%1/logs.</div>",
    };
    QJsonArray comments;
    for (int i = 0; i < count; ++i) {
        QJsonObject c{{"id", i + 1},
                      {"id_issue", 11},
                      {"id_user", 101 + (i / 2) % 3},
                      {"author_name", "Author " + QString::number(i % 3)},
                      {"depth", 1 + (i % 7 == 3)},
                      {"is_active", true},
                      {"is_read", true},
                      {"is_edited", i % 11 == 0},
                      {"type", "simple"}};
        QString text = texts.at(i % texts.size()).arg(i % 250);
        if (i % 5 == 0) {
            const QString path = QStringLiteral("/files/p%1.png").arg(i);
            const QSize size(320 + i % 200, 180 + i % 120);
            service.script(
                "GET", path,
                Reply::withBody(200, pngBytes(size, i), {{"Content-Type", "image/png"}}));
            const QString url = service.apiBaseUrl() + path;
            const QJsonObject sizes{{"w", size.width()}, {"h", size.height()}};
            c.insert("comment_files",
                     QJsonArray{QJsonObject{
                         {"id", 10000 + i},
                         {"file_name", "p.png"},
                         {"is_image", true},
                         {"info",
                          QJsonObject{{"file", QJsonObject{{"url", url}, {"sizes", sizes}}},
                                      {"medium", QJsonObject{{"url", url}, {"sizes", sizes}}}}}}});
            text += QStringLiteral("<div class=\"bu-image-wrapper\" data-uid=\"i%1\"><img "
                                   "class=\"bu-image\" data-id=\"%2\" /><div "
                                   "class=\"bu-image-comment\">Screenshot %1</div></div>")
                        .arg(i)
                        .arg(10000 + i);
        }
        c.insert("text", text);
        comments.append(c);
    }
    return comments;
}

double percentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int at = qBound(0, int(std::ceil(p * values.size())) - 1, values.size() - 1);
    return values.at(at);
}

// Answers the time paint events of the viewport end, in ns of the given clock.
class PaintClock : public QObject
{
public:
    QElapsedTimer *clock = nullptr;
    qint64 lastPaintEnd = -1;
    int paints = 0;
    // Called after each paint.
    std::function<void()> painted;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // The paint itself runs here, so its end can be read.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        watched->installEventFilter(this);
        lastPaintEnd = clock->nsecsElapsed();
        ++paints;
        if (painted)
            painted();
        return true;
    }
};

// Times each event the GUI thread's loop delivers (not those sent from inside another)
// while `clock` is set: the holds of the click window are listed from it.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    struct Hold
    {
        qint64 start;
        qint64 length;
        // CPU time of the GUI thread meanwhile: the rest it waited (on the X server, or
        // for a CPU).
        qint64 cpu;
        QString what;
    };
    QElapsedTimer *clock = nullptr;
    QVector<Hold> holds;
    // TAVO_BENCH_HOLD_US: the shortest event listed, in microseconds (2 ms unless given).
    const qint64 shortestHold = qEnvironmentVariableIsSet("TAVO_BENCH_HOLD_US")
                                    ? qMax(1, qEnvironmentVariableIntValue("TAVO_BENCH_HOLD_US")) * 1000LL
                                    : 2000000;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!clock || depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++depth;
        const qint64 start = clock->nsecsElapsed();
        const qint64 cpuStart = threadCpuNs();
        const int type = event->type();
        const QString what = QStringLiteral("event %1 to %2 \"%3\"")
                                 .arg(type)
                                 .arg(QString::fromLatin1(receiver->metaObject()->className()),
                                      receiver->objectName());
        const bool done = QApplication::notify(receiver, event);
        --depth;
        const qint64 length = clock->nsecsElapsed() - start;
        if (length >= shortestHold)
            holds.append({start, length, threadCpuNs() - cpuStart, what});
        return done;
    }

private:
    int depth = 0;
};

} // namespace

class CommentsPageBench
{
public:
    int run();
};

int CommentsPageBench::run()
{
    QTextStream out(stdout);
    CommentsPageWorld world;
    const QString error = world.setUp(CommentsPageWorld::owner(), QRect(0, 0, 1200, 900));
    if (!error.isEmpty()) {
        out << "set-up failed: " << error << "\n";
        return 2;
    }
    Globals *g = Globals::instance();
    const QJsonObject ticket{
        {"id", 11},         {"id_project", 1}, {"number", 101},         {"name", "Bench"},
        {"status", "open"}, {"is_open", true}, {"priority_weight", 24}, {"unread_events", 0}};
    g->tickets()->setFromJson(QJsonArray{ticket});
    world.service.script("GET", "/issues",
                         Reply::withJson(200, QJsonObject{{"issues", QJsonArray{ticket}}}));
    // TAVO_BENCH_COMMENTS: another number of comments.
    const int count = qEnvironmentVariableIsSet("TAVO_BENCH_COMMENTS")
                          ? qBound(0, qEnvironmentVariableIntValue("TAVO_BENCH_COMMENTS"), 100000)
                          : 1000;
    const QJsonArray comments = mixedComments(world.service, count);
    // Paged as the service pages its lists: 1,000 a page.
    world.service.script("GET", "/comments/index", Reply::pagedList("comments", comments));

    MainForm *form = world.form.get();
    CommentsView *view = form->ui->commentsView;
    CommentsModel *model = form->m_commentsModel;
    QElapsedTimer clock;
    clock.start();
    auto *timedApp = static_cast<TimedApplication *>(qApp);
    timedApp->clock = &clock;
    InputProbe input(&clock);
    PaintClock paints;
    paints.clock = &clock;
    view->viewport()->installEventFilter(&paints);
    qint64 clickAt = -1;
    qint64 replyAt = -1;
    qint64 firstScreenAt = -1;
    qint64 builtAt = -1;
    qint64 builtPaintAt = -1;
    // Under callgrind (--instr-atstart=no) only the opening and the scrolling are counted,
    // each dumped under its own name.
    QObject::connect(form->m_comments, &EntityCollection::beforeAllUpdated, form, [&] {
        replyAt = clock.nsecsElapsed();
        CALLGRIND_START_INSTRUMENTATION;
    });
    // All rows are made: the reset's (shown first) and those inserted above them.
    const auto noteBuilt = [&] {
        if (replyAt >= 0 && builtAt < 0 && !model->isBuilding())
            builtAt = clock.nsecsElapsed();
    };
    QObject::connect(model, &CommentsModel::parsingFinished, form, noteBuilt);
    QObject::connect(model, &CommentsModel::rowsInserted, form, noteBuilt);
    // The list's end shows: its last row belongs to the ticket's last comment.
    const auto endShown = [&] {
        const int rows = model->rowCount();
        const QVector<EntityBase *> &entities = form->m_comments->entities();
        // A ticket without comments: its page shows.
        if (entities.isEmpty())
            return form->ui->ticketsStackedWidget->currentWidget() == form->ui->ticketCommentsPage;
        if (rows == 0)
            return false;
        const QModelIndex last = model->index(rows - 1);
        const CommentItem item = last.data(Qt::UserRole).value<CommentItem>();
        return static_cast<EntityBase *>(item.comment) == entities.last() &&
               view->visualRect(last).intersects(view->viewport()->rect());
    };
    paints.painted = [&] {
        if (replyAt < 0)
            return;
        if (firstScreenAt < 0 && view->updatesEnabled() && endShown()) {
            firstScreenAt = paints.lastPaintEnd;
            CALLGRIND_DUMP_STATS_AT("open: reply to first screen");
        }
        if (builtAt >= 0 && builtPaintAt < 0 && !model->isBuilding())
            builtPaintAt = paints.lastPaintEnd;
    };
    // The longest time the GUI thread held its events from the reply on, and from the
    // click to the first tick after the painted first screen: a timer that should fire
    // every millisecond.
    qint64 lastTick = -1;
    // Since when no tick came 15 ms or more late: the page has settled.
    qint64 quietSince = clock.nsecsElapsed();
    qint64 longestHold = 0;
    qint64 longestClickHold = 0;
    bool clickWindowOpen = true;
    // Ticks 5 ms or more apart in the click window: from, to.
    QVector<QPair<qint64, qint64>> tickGaps;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, form, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (replyAt >= 0 && lastTick >= 0)
            longestHold = qMax(longestHold, now - qMax(lastTick, replyAt));
        if (clickAt >= 0 && clickWindowOpen && lastTick >= 0) {
            longestClickHold = qMax(longestClickHold, now - qMax(lastTick, clickAt));
            if (now - qMax(lastTick, clickAt) >= 5000000)
                tickGaps.append({qMax(lastTick, clickAt), now});
            clickWindowOpen = firstScreenAt < 0;
        }
        if (lastTick >= 0 && now - lastTick >= 15000000)
            quietSince = now;
        lastTick = now;
    });
    ticks.start();
    const double loadBefore = loadAverage().section(' ', 0, 0).toDouble();

    // A user clicks a ticket on a page that has settled: the click waits until the GUI
    // thread held no event 15 ms or more for 200 ms (at most 2 s; TAVO_BENCH_SETTLE=0: a
    // fixed 50 ms instead).
    const qint64 settleStart = clock.nsecsElapsed();
    if (qEnvironmentVariable("TAVO_BENCH_SETTLE") == QLatin1String("0")) {
        QTest::qWait(50);
    } else {
        QTest::qWait(50);
        // At most 2 s: a page that never settles is clicked anyway; the settle time shows it.
        (void)QTest::qWaitFor([&] { return clock.nsecsElapsed() - quietSince >= 200000000; }, 2000);
    }
    const double settleMs = (clock.nsecsElapsed() - settleStart) / 1e6;
    // The click on the ticket's row calls this on the GUI thread; under callgrind its
    // instructions are dumped as "click".
    clickAt = clock.nsecsElapsed();
    CALLGRIND_START_INSTRUMENTATION;
    form->onEnterTicketComments(11);
    CALLGRIND_DUMP_STATS_AT("click");
    CALLGRIND_STOP_INSTRUMENTATION;
    const qint64 clickReturnedAt = clock.nsecsElapsed();
    // Painted: the rows are made, the list is at its end, and a paint has followed.
    const bool painted = QTest::qWaitFor(
        [&] {
            return replyAt >= 0 && firstScreenAt >= 0 && builtPaintAt >= 0 &&
                   !model->isBuilding() && view->updatesEnabled() &&
                   (count == 0 ||
                    (model->rowCount() > count && view->verticalScrollBar()->value() > 0 &&
                     view->verticalScrollBar()->value() == view->verticalScrollBar()->maximum()));
        },
        300000);
    CALLGRIND_DUMP_STATS_AT("open: first screen to all rows built and painted");
    CALLGRIND_STOP_INSTRUMENTATION;
    // Rows far from the view are measured meanwhile.
    QTest::qWait(300);
    ticks.stop();
    if (!painted) {
        out << "the list was not painted (reply " << replyAt << ", first screen " << firstScreenAt
            << ", built " << builtAt << ", painted " << builtPaintAt << ", rows "
            << model->rowCount() << ", building " << model->isBuilding() << ", scrolled "
            << view->verticalScrollBar()->value() << " of " << view->verticalScrollBar()->maximum()
            << ")\n";
        return 2;
    }
    // Later paints of the same opening (pictures arriving) are not part of it.
    const double firstScreenMs = (firstScreenAt - replyAt) / 1e6;
    const double builtMs = (builtAt - replyAt) / 1e6;
    const double builtPaintMs = (builtPaintAt - replyAt) / 1e6;
    const double rssOpen = rssMb();

    // Wheel steps from the end to the start, each frame painted before the next step
    // (TAVO_BENCH_FRAMES: at most that many, for runs under callgrind).
    const int maxFrames = qEnvironmentVariableIsSet("TAVO_BENCH_FRAMES")
                              ? qEnvironmentVariableIntValue("TAVO_BENCH_FRAMES")
                              : 20000;
    QScrollBar *bar = view->verticalScrollBar();
    QVector<double> frames;
    QWidget *viewport = view->viewport();
    const QPoint at = viewport->rect().center();
    CALLGRIND_START_INSTRUMENTATION;
    while (bar->value() > 0 && frames.size() < maxFrames) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        const qint64 start = clock.nsecsElapsed();
        QCoreApplication::sendEvent(viewport, &wheel);
        viewport->repaint();
        // Pictures that arrived meanwhile are shown, as the event loop would.
        QCoreApplication::processEvents();
        frames.append((clock.nsecsElapsed() - start) / 1e6);
    }
    CALLGRIND_DUMP_STATS_AT("scroll");
    CALLGRIND_STOP_INSTRUMENTATION;
    QTest::qWait(300);
    const double rssScrolled = rssMb();
    const double loadAfter = loadAverage().section(' ', 0, 0).toDouble();
    const int over16 =
        int(std::count_if(frames.cbegin(), frames.cend(), [](double f) { return f > 16; }));

    const QList<StandInService::Received> pages = world.service.received("GET", "/comments/index");
    out << count << " mixed comments (" << model->rowCount()
        << " rows, every fifth with a picture from the stand-in, links; read in " << pages.size()
        << (pages.size() == 1 ? " page" : " pages") << "):\n";
    out << "  click to painted first screen: " << (firstScreenAt - clickAt) / 1e6
        << " ms (the click's handler returned after " << (clickReturnedAt - clickAt) / 1e6
        << " ms, the list (every page) was in after " << (replyAt - clickAt) / 1e6 << " ms)\n";
    out << "  longest hold of the GUI thread from the click to the painted first screen: "
        << longestClickHold / 1e6 << " ms (the click came " << settleMs
        << " ms after the page was set up)\n";
    const InputProbe::Wait inputWait = input.longestWait(clickAt, firstScreenAt);
    out << "  longest wait of an input from the click to the painted first screen: "
        << inputWait.length / 1e6 << " ms (sent at " << (inputWait.sentAt - clickAt) / 1e6
        << " ms; a pipe written every 1 ms, read as the X server's events are)\n";
    // TAVO_BENCH_HOLDS: the events that held the GUI thread 2 ms or more in that window.
    if (qEnvironmentVariableIsSet("TAVO_BENCH_HOLDS")) {
        for (const TimedApplication::Hold &hold : timedApp->holds) {
            if (hold.start + hold.length >= clickAt && hold.start <= firstScreenAt)
                out << "    hold " << hold.length / 1e6 << " ms (CPU " << hold.cpu / 1e6
                    << " ms) at " << (hold.start - clickAt) / 1e6 << " ms: " << hold.what << "\n";
        }
        for (const auto &gap : qAsConst(tickGaps))
            out << "    no tick from " << (gap.first - clickAt) / 1e6 << " to "
                << (gap.second - clickAt) / 1e6 << " ms\n";
    }
    out << "  reply to painted first screen: " << firstScreenMs << " ms\n";
    out << "  reply to all rows built: " << builtMs << " ms, painted " << builtPaintMs << " ms\n";
    out << "  longest hold of the GUI thread from the reply to 300 ms after all rows were built: "
        << longestHold / 1e6 << " ms\n";
    out << "  scrolled frames: " << frames.size() << ", p50 " << percentile(frames, 0.5)
        << " ms, p95 " << percentile(frames, 0.95) << " ms, max " << percentile(frames, 1.0)
        << " ms, " << over16 << " over 16 ms\n";
    out << "  RSS after opening " << rssOpen << " MB, after scrolling through " << rssScrolled
        << " MB (kept row pictures " << form->m_commentsDelegate->pictureCache().bytes() / 1048576.0
        << " MB)\n";
    out << "  load average: " << loadBefore << " before, " << loadAfter << " after ("
        << QThread::idealThreadCount() << " cores)\n";
    if (RUNNING_ON_VALGRIND)
        out << "  instruction counts: in the callgrind dumps \"open: ...\" and \"scroll\"\n";
    out.flush();
    view->viewport()->removeEventFilter(&paints);
    world.tearDown();
    if (rssScrolled - rssOpen >= 100) {
        out << "RSS grew by " << rssScrolled - rssOpen << " MB while scrolling\n";
        return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    return CommentsPageBench().run();
}

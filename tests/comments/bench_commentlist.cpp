// Measures the comment list of 1,000 comments on screen: measuring every row plus the
// first paint of the visible rows, then the time per frame while scrolling down. Run by
// hand under an X server (or QT_QPA_PLATFORM=offscreen); prints both figures.

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "model/comment.h"
#include "model/entitycollection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QTextStream>
#include <QWindow>

#include <ctime>

static QJsonArray makeComments(int count)
{
    const QStringList texts{
        "<div>The banner image is loaded after the web fonts. See <a "
        "href=\"https://web.dev/articles/optimize-lcp\">the LCP guide</a> for the fix.</div>",
        "<div>Deployed to staging.</div><div><br /></div><div>Please check the <b>checkout</b> "
        "page before Friday, and the table below.</div><div><table border=1><tr><td>a</td>"
        "<td>b</td></tr></table></div>",
        "<div>Short reply.</div>",
        "<div><span style=\"font-size:20px;color:red\">Large coloured words</span> and more "
        "text that wraps over a few lines of the bubble, long enough to wrap twice at least "
        "in the column of the comment list.</div>",
    };
    QJsonArray comments;
    for (int i = 0; i < count; ++i) {
        comments.append(QJsonObject{{"id", i + 1},
                                    {"id_user", 101 + (i / 2) % 3},
                                    {"author_name", "Author " + QString::number(i % 3)},
                                    {"depth", 1 + (i % 7 == 3)},
                                    {"text", texts.at(i % texts.size())},
                                    {"is_active", true},
                                    {"is_read", i % 5 != 0},
                                    {"is_edited", i % 11 == 0},
                                    {"type", "simple"}});
    }
    return comments;
}

// CPU time of this process: beside the wall time, it shows what a loaded machine hides.
static double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    // The session's options are read before the first paint, as in the program.
    Globals::instance()->options();
    EntityCollection collection(
        [](QObject *parent) -> EntityBase * { return new Comment(parent); });
    CommentsModel model(&collection);
    collection.setFromJson(makeComments(1000));

    CommentsView view;
    QFont font = view.font();
    font.setPixelSize(15);
    view.setFont(font);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto *delegate = new CommentItemCacheDelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(1100, 800);
    view.show();
    QElapsedTimer exposing;
    exposing.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        app.processEvents(QEventLoop::AllEvents, 50);
    app.processEvents();

    QTextStream out(stdout);
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuMs();
    view.setModel(&model);
    view.doItemsLayout();
    view.viewport()->repaint();
    out << model.rowCount() << " rows of 1000 comments: measuring all rows and the first paint: "
        << timer.nsecsElapsed() / 1e6 << " ms (CPU " << cpuMs() - cpu << " ms)\n";

    QScrollBar *bar = view.verticalScrollBar();
    int frames = 0;
    qint64 total = 0;
    cpu = cpuMs();
    for (int y = 0; y < bar->maximum() && frames < 2000; y += 60) {
        timer.restart();
        bar->setValue(y);
        view.viewport()->repaint();
        total += timer.nsecsElapsed();
        ++frames;
    }
    out << "scrolling: " << frames << " frames of 60 px, " << total / 1e6 / qMax(1, frames)
        << " ms per frame (CPU " << (cpuMs() - cpu) / qMax(1, frames)
        << " ms; rows painted for the first time included)\n";
    frames = 0;
    total = 0;
    cpu = cpuMs();
    for (int y = bar->maximum(); y > 0 && frames < 2000; y -= 60) {
        timer.restart();
        bar->setValue(y);
        view.viewport()->repaint();
        total += timer.nsecsElapsed();
        ++frames;
    }
    out << "scrolling back over painted rows: " << total / 1e6 / qMax(1, frames)
        << " ms per frame (CPU " << (cpuMs() - cpu) / qMax(1, frames) << " ms)\n";
    Globals::instance()->shutdown();
    return 0;
}

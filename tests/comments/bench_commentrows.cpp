// Measures how long the comment list takes to rebuild all rows of 1,000 comments shaped
// like the demo's (plain sentences with links, and bodies the composer writes with
// lines, addresses to link, a picture and a file), link finding included. Run by hand;
// prints the first rebuild (every text new to the link finder), one line per later
// pass (the texts known, as when one comment arrives) and the best.

#include "app/globals.h"
#include "comments/commentsmodel.h"
#include "model/comment.h"
#include "model/entitycollection.h"

#include <QGuiApplication>
#include <QJsonArray>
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

static QJsonArray makeComments(int count, bool demoOnly)
{
    const QStringList texts{
        "The banner image is loaded after the web fonts. See <a href=\"https://web.dev/articles/optimize-lcp\">the LCP guide</a> for the fix we want.",
        "Agreed, let's preload it. Recording of the jump: <a href=\"https://example.com/recordings/hero-jump\">hero-jump</a>.",
        "Questions go to <a href=\"mailto:legal@tavo.test\">legal@tavo.test</a>.",
        "<html><head><meta name=\"qrichtext\" content=\"1\" /></head><body style=\"font-size:9pt;\">"
        "<div>Deployed to staging, logs at https://logs.example.com/web?since=1h and the build at http://10.0.0.7/ci/41</div>"
        "<div><br /></div><div>Please check the <b>checkout</b> page before Friday.</div>"
        "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"%1\" src=\"https://a.test/m.png\" width=\"300\" height=\"200\" alt=\"Screenshot-%1\" />"
        "<div class=\"bu-image-comment\">The new header, see https://example.com/header</div></div>\n"
        "<div><a href=\"https://a.test/f\" class=\"bu-file\" data-id=\"%2\">notes.txt</a></div>\n</body></html>",
        "<div>Short reply with one address https://example.com/a/b?c=d#e</div>",
    };
    QJsonArray comments;
    for (int i = 0; i < count; ++i) {
        const int picture = 100000 + 2 * i;
        // The demo's own comments: sentences whose addresses are all in anchors already.
        QString text = texts.at(demoOnly ? i % 3 : i % texts.size());
        text.replace("%1", QString::number(picture)).replace("%2", QString::number(picture + 1));
        comments.append(QJsonObject{
            {"id", i + 1},
            {"id_user", 101 + (i / 2) % 3},
            {"depth", 1 + (i % 7 == 3)},
            {"text", text},
            {"is_active", true},
            {"is_edited", i % 11 == 0},
            {"type", "simple"},
            {"comment_files", QJsonArray{QJsonObject{{"id", picture}, {"is_image", true}},
                                         QJsonObject{{"id", picture + 1}}}}});
    }
    return comments;
}

static void measure(QTextStream &out, const char *name, const QJsonArray &comments)
{
    EntityCollection collection([](QObject *parent) -> EntityBase * { return new Comment(parent); });
    CommentsModel model(&collection);
    const qint64 coldStart = threadCpuUs();
    collection.setFromJson(comments);
    out << name << ": first rebuild, no links known yet: " << (threadCpuUs() - coldStart) / 1000.0
        << " ms CPU\n";
    qint64 best = -1;
    for (int pass = 1; pass <= 5; ++pass) {
        const qint64 start = threadCpuUs();
        emit collection.beforeAllUpdated();
        emit collection.allUpdated();
        const qint64 us = threadCpuUs() - start;
        best = best < 0 ? us : std::min(best, us);
        out << name << ": pass " << pass << ": " << model.rowCount() << " rows from "
            << collection.count() << " comments in " << us / 1000.0 << " ms CPU\n";
        out.flush();
    }
    out << name << ": best: " << best / 1000.0 << " ms CPU (goal: 300 ms)\n";
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    // The script engine starts once per process; its start is not part of a rebuild.
    CommentsModel::linkify(QStringLiteral("https://warm.up"));
    measure(out, "demo", makeComments(1000, true));
    measure(out, "with addresses to link", makeComments(1000, false));
    Globals::instance()->shutdown();
    return 0;
}

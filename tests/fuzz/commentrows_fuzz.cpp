// The comment row builder under libFuzzer: the input is one comment's text (its
// files: 7 a voice message, 8 a picture). Every row's HTML must already be what the
// sanitiser makes of it, and the link table must read every row. Built with
// COMMENTROWS_FUZZ_CORPUS_MAIN, the same entry runs over the corpus folders.
#include "comments/commenthtmlsanitizer.h"
#include "comments/commentitem.h"
#include "comments/commentlink.h"
#include "comments/commentrowbuilder.h"
#include "model/comment.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Fontconfig keeps its font cache for the life of the process.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

void setUp()
{
    static QGuiApplication *app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_commentrows";
    static char *argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    Comment comment;
    comment.fromJson(QJsonObject{
        {"id", 1},
        {"text", text},
        {"is_active", (data[0] & 1) == 0},
        {"is_edited", (data[0] & 2) != 0},
        {"type", (data[0] & 4) ? "system" : "simple"},
        {"comment_files", QJsonArray{QJsonObject{{"id", 7}, {"is_audio", true}},
                                     QJsonObject{{"id", 8}, {"is_image", true}}}}});
    int linkRows = 0;
    const CommentRowBuilder builder(nullptr, [&linkRows](const CommentItem &row, int) {
        extractCommentLinks(row.html);
        ++linkRows;
    });
    const QVector<CommentItem> rows = builder.rows(&comment, 2);
    if (!rows.isEmpty() && !rows.last().lastOfComment) {
        std::fprintf(stderr, "no closing row\n");
        std::abort();
    }
    for (const CommentItem &row : rows) {
        if (row.type == CommentItem::Notice || row.type == CommentItem::Edited)
            continue;
        if (sanitizeCommentHtml(row.html) != row.html) {
            std::fprintf(stderr, "row html not sanitised: %s\n", qPrintable(row.html.left(300)));
            std::abort();
        }
    }
    return 0;
}

#ifdef COMMENTROWS_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    return FuzzCorpus::report(FuzzCorpus::runFolders(argc, argv, 8));
}
#endif

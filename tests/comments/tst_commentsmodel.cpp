#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commenthtmlpieces.h"
#include "comments/commentitem.h"
#include "comments/commentlink.h"
#include "comments/commentsmodel.h"
#include "comments/safetextdocument.h"
#include "gallery/delayedpixmap.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "model/entitycollection.h"

#include "processrunner.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace {

EntityBase *makeComment(QObject *parent)
{
    return new Comment(parent);
}

QJsonObject comment(int id, int user, const QString &text, const QJsonObject &extra = {})
{
    QJsonObject o{
        {"id", id}, {"id_user", user}, {"text", text}, {"is_active", true}, {"type", "simple"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QJsonArray files()
{
    return QJsonArray{QJsonObject{{"id", 7}, {"is_audio", true}},
                      QJsonObject{{"id", 8}, {"is_image", true}},
                      QJsonObject{{"id", 9}, {"is_audio", false}}};
}

const char *typeName(int type)
{
    switch (type) {
    case CommentItem::Header:
        return "Header";
    case CommentItem::Text:
        return "Text";
    case CommentItem::Image:
        return "Image";
    case CommentItem::Video:
        return "Video";
    case CommentItem::Voice:
        return "Voice";
    case CommentItem::Notice:
        return "Notice";
    case CommentItem::Bottom:
        return "Bottom";
    case CommentItem::Top:
        return "Top";
    case CommentItem::Separator:
        return "Separator";
    case CommentItem::Edited:
        return "Edited";
    default:
        return "?";
    }
}

CommentItem rowAt(const CommentsModel &model, int row)
{
    return model.data(model.index(row), Qt::UserRole).value<CommentItem>();
}

// "Type[*][@file]" per row: * marks lastOfComment, @ the attachment's id.
QString summary(const CommentsModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const CommentItem r = rowAt(model, i);
        QString s = typeName(r.type);
        if (r.lastOfComment)
            s += '*';
        if (r.attachment)
            s += '@' + QString::number(r.attachment->id());
        out << s;
    }
    return out.join('|');
}

// More comments than the first screen takes: authors and depths change, pictures with
// captions, links, edited comments and, above the first screen, one too large for the
// GUI thread.
QJsonArray manyComments(int count)
{
    QString large;
    while (large.size() < CommentsModel::largeText)
        large += QLatin1String("word https://a.test/large ");
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        QString text = QStringLiteral("<div>comment %1 https://a.test/%1</div>").arg(i);
        QJsonObject extra{{"depth", 1 + (i % 5 == 2)}, {"is_edited", i % 7 == 0}};
        if (i % 4 == 1) {
            text += QStringLiteral("<div class=\"bu-image-wrapper\" data-uid=\"u%1\"><img "
                                   "class=\"bu-image\" data-id=\"8\" /><div "
                                   "class=\"bu-image-comment\">see http://10.0.0.1/%1</div></div>")
                        .arg(i);
            extra.insert("comment_files", files());
        }
        if (i == 3)
            text = "<div>" + large + "</div><div>after</div>";
        array.append(comment(i + 1, 5 + (i / 3) % 2, text, extra));
    }
    return array;
}

// The rows one build of the whole collection on the GUI thread makes, in order; their
// links replace the application's link table.
QVector<CommentItem> rowsMadeInOneGo(EntityCollection &collection)
{
    Globals::instance()->commentLinks().clear();
    const QVector<EntityBase *> &entities = collection.entities();
    QVector<CommentItem> rows{
        CommentItem(qobject_cast<Comment *>(entities.first()), CommentItem::Top)};
    Comment *previous = nullptr;
    for (EntityBase *entity : entities) {
        auto *c = qobject_cast<Comment *>(entity);
        if (!previous || c->idUser() != previous->idUser() || c->depth() != previous->depth())
            rows.append(CommentItem(c, CommentItem::Header));
        rows += CommentsModel::commentRows(c, rows.size());
        previous = c;
    }
    rows.append(CommentItem(qobject_cast<Comment *>(entities.last()), CommentItem::Bottom));
    return rows;
}

void compareRows(const CommentsModel &model, const QVector<CommentItem> &expected)
{
    QCOMPARE(model.rowCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const CommentItem row = rowAt(model, i);
        const CommentItem &want = expected.at(i);
        QVERIFY2(row.type == want.type && row.html == want.html && row.dataUid == want.dataUid &&
                     row.comment == want.comment && row.attachment == want.attachment &&
                     row.hasCaption == want.hasCaption && row.lastOfComment == want.lastOfComment,
                 qPrintable(QStringLiteral("row %1").arg(i)));
    }
}

} // namespace

class TestCommentsModel : public QObject
{
    Q_OBJECT
private slots:
    // The link script's engine goes with the registry.
    void cleanupTestCase() { Globals::instance()->shutdown(); }
    void rows_data();
    void rows();
    void rowHtml_data();
    void rowHtml();
    void emptyCollectionHasNoRows();
    void resetsAndUpdatesAreAnnounced();
    void displayTextAndFlags();
    void linksAreKeptPerRow();
    void badBodiesEndPromptlyAndOpenNoFile();
    void largeCommentsAreCutOffTheGuiThread();
    void manyCommentsShowTheLastFirst();
    void rowsAboveTheFirstScreenFollowTheCollection();
    void longHtmlIsCutIntoPieces_data();
    void longHtmlIsCutIntoPieces();
    void replyPictureFollowsTheFile();
};

void TestCommentsModel::rows_data()
{
    QTest::addColumn<QJsonArray>("comments");
    QTest::addColumn<QString>("rows");
    const QString image8 =
        "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"8\" /></div>";
    QTest::newRow("one word") << QJsonArray{comment(1, 5, "<div>word</div>")}
                              << "Top|Header|Text*|Bottom";
    QTest::newRow("headers by author and depth")
        << QJsonArray{comment(1, 5, "<div>a</div>"), comment(2, 5, "<div>b</div>"),
                      comment(3, 5, "<div>c</div>", {{"depth", 2}}),
                      comment(4, 6, "<div>d</div>", {{"depth", 2}})}
        << "Top|Header|Text*|Text*|Header|Text*|Header|Text*|Bottom";
    QTest::newRow("deleted comment, even when edited")
        << QJsonArray{comment(1, 5, "<div>a</div>", {{"is_active", false}, {"is_edited", true}})}
        << "Top|Header|Notice*|Bottom";
    QTest::newRow("system comment as text or as divs")
        << QJsonArray{comment(1, 5, "status changed", {{"type", "system"}}),
                      comment(2, 5, "<div>status</div>", {{"type", "system"}})}
        << "Top|Header|Notice*|Text*|Bottom";
    QTest::newRow("edited without elements, edited with divs")
        << QJsonArray{comment(1, 5, "plain", {{"is_edited", true}}),
                      comment(2, 5, "<div>a</div>", {{"is_edited", true}})}
        << "Top|Header|Text*|Text|Edited*|Bottom";
    QTest::newRow("separator as written, and hr without slash")
        << QJsonArray{comment(1, 5,
                              "<div contenteditable=\"false\"><hr /></div>"
                              "<div contenteditable=\"false\"><hr></div>")}
        << "Top|Header|Separator|Text*|Bottom";
    QTest::newRow("text closes before a picture")
        << QJsonArray{comment(1, 5, "<div>a</div><div>b</div>" + image8,
                              {{"comment_files", files()}})}
        << "Top|Header|Text|Text*|Image*@8|Bottom";
    QTest::newRow("bare text before a picture makes a row")
        << QJsonArray{comment(1, 5, "text" + image8 + "\n", {{"comment_files", files()}})}
        << "Top|Header|Text*|Image*@8|Bottom";
    QTest::newRow("bare text with a link before a picture")
        << QJsonArray{comment(1, 5, "see https://a.test/x " + image8, {{"comment_files", files()}})}
        << "Top|Header|Text*|Image*@8|Bottom";
    QTest::newRow("top-level paragraph makes no row")
        << QJsonArray{comment(1, 5, "<p>x</p><div>y</div>")} << "Top|Header|Text*|Bottom";
    QTest::newRow("voice file, other file, unknown file")
        << QJsonArray{comment(1, 5,
                              "<div><a class=\"bu-file\" data-id=\"7\">v</a></div>"
                              "<div><a class=\"bu-file\" data-id=\"9\">f</a></div>"
                              "<div><a class=\"bu-file\" data-id=\"70\">g</a></div>",
                              {{"comment_files", files()}})}
        << "Top|Header|Voice@7|Text|Text*|Bottom";
    QTest::newRow("odd data ids name no file")
        << QJsonArray{comment(
               1, 5,
               "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"-1\"></div>"
               "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"1e3\"></div>"
               "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" "
               "data-id=\"99999999999\"></div>"
               "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\" 8\"></div>",
               {{"comment_files", QJsonArray{QJsonObject{{"id", -1}}, QJsonObject{{"id", 0}}}}})}
        << "Top|Header|Image|Image|Image|Image*|Bottom";
    QTest::newRow("mixed-case classes")
        << QJsonArray{comment(1, 5,
                              "<div class=\"x BU-VIDEO-WRAPPER\"><video class=\"Bu-Video\" "
                              "data-id=\"8\"></video></div>"
                              "<div class=\"bu-image-wrapper-not\">t</div>",
                              {{"comment_files", files()}})}
        << "Top|Header|Video@8|Text*|Bottom";
}

void TestCommentsModel::rows()
{
    QFETCH(QJsonArray, comments);
    QFETCH(QString, rows);
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    collection.setFromJson(comments);
    QCOMPARE(summary(model), rows);
    for (int i = 0; i < model.rowCount(); ++i)
        QVERIFY(rowAt(model, i).comment);
    QCOMPARE(rowAt(model, 0).comment, rowAt(model, 1).comment);
    QCOMPARE(rowAt(model, model.rowCount() - 1).comment,
             qobject_cast<Comment *>(collection.at(collection.count() - 1)));
}

void TestCommentsModel::rowHtml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("hasCaption");
    QTest::newRow("text row is sanitised")
        << "<div data-uid=\"u1\" style=\"x\" onclick=\"y\">a <script>z</script><b>b</b></div>"
        << QJsonObject() << 2 << "<div data-uid=\"u1\">a <b>b</b></div>" << false;
    QTest::newRow("empty line") << "<div><br /></div>" << QJsonObject() << 2 << "" << false;
    QTest::newRow("notice wraps the sanitised text")
        << "moved &lt;x&gt; to done" << QJsonObject{{"type", "system"}} << 2
        << "<div style='color:green;font-style: italic;'>moved &lt;x&gt; to done</div>" << false;
    QTest::newRow("text standing in the body, with its inline elements")
        << "moved <img src=x> to <b>done</b> <p>para</p>" << QJsonObject() << 2
        << "<div>moved  to <b>done</b> </div>" << false;
    QTest::newRow("bare address made a link keeps it")
        << "see https://a.test/x <div>next</div>" << QJsonObject() << 2
        << "<div>see <a href=\"https://a.test/x\">https://a.test/x</a> </div>" << false;
    QTest::newRow("deleted") << "<div>a</div>" << QJsonObject{{"is_active", false}} << 2
                             << "<div style='color:green;font-style: italic;'>Comment deleted</div>"
                             << false;
    QTest::newRow("edited mark") << "<div>a</div>" << QJsonObject{{"is_edited", true}} << 3
                                 << "<div style='color:gray;'>edited</div>" << false;
    QTest::newRow("caption")
        << "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"8\" />"
           "<div class=\"bu-image-comment\">see &lt;this&gt;</div></div>"
        << QJsonObject() << 2 << "<div class=\"bu-image-comment\">see &lt;this&gt;</div>" << true;
    QTest::newRow("caption of one line break")
        << "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"8\" />"
           "<div class=\"bu-image-comment\"><br /></div></div>"
        << QJsonObject() << 2 << "" << false;
    QTest::newRow("picture without caption")
        << "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"8\" /> </div>"
        << QJsonObject() << 2 << "" << false;
    QTest::newRow("address becomes a link")
        << "<div>see https://a.test/x?y=1</div>" << QJsonObject() << 2
        << "<div>see <a href=\"https://a.test/x?y=1\">https://a.test/x?y=1</a></div>" << false;
    const QString big = "<div>" + QString("<b>x</b>").repeated(150000) + "</div>";
    QTest::newRow("over 1 MiB: escaped start")
        << big << QJsonObject() << 2 << "<div>" + big.left(64 * 1024).toHtmlEscaped() + "</div>"
        << false;
}

void TestCommentsModel::rowHtml()
{
    QFETCH(QString, text);
    QFETCH(QJsonObject, extra);
    QFETCH(int, row);
    QFETCH(QString, html);
    QFETCH(bool, hasCaption);
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    collection.setFromJson(QJsonArray{comment(1, 5, text, extra)});
    // A large comment's rows are made off the GUI thread.
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 20000));
    const CommentItem r = rowAt(model, row);
    QCOMPARE(r.html, html);
    QCOMPARE(r.hasCaption, hasCaption);
}

void TestCommentsModel::emptyCollectionHasNoRows()
{
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    collection.setFromJson(QJsonArray());
    QCOMPARE(model.rowCount(), 0);
    QSignalSpy changed(&model, &CommentsModel::dataChanged);
    model.refreshLastItem();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!model.data(model.index(0), Qt::UserRole).isValid());
}

void TestCommentsModel::resetsAndUpdatesAreAnnounced()
{
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    QStringList order;
    connect(&model, &CommentsModel::parsingStarted, this,
            [&] { order << "started:" + QString::number(model.rowCount()); });
    connect(&model, &CommentsModel::modelAboutToBeReset, this, [&] { order << "aboutToReset"; });
    connect(&model, &CommentsModel::modelReset, this, [&] { order << "reset"; });
    connect(&model, &CommentsModel::parsingFinished, this,
            [&] { order << "finished:" + QString::number(model.rowCount()); });
    collection.setFromJson(
        QJsonArray{comment(1, 5, "<div>a</div><div>b</div>"), comment(2, 6, "<div>c</div>")});
    QCOMPARE(order, (QStringList{"started:0", "aboutToReset", "reset", "finished:7"}));

    QSignalSpy changed(&model, &CommentsModel::dataChanged);
    emit collection.at(0)->dataUpdated();
    QCOMPARE(changed.count(), 4); // Top, Header and two text rows of the first comment
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(3).at(0).toModelIndex().row(), 3);
    for (const QList<QVariant> &args : changed) {
        QCOMPARE(args.at(0), args.at(1));
        QVERIFY(args.at(2).value<QVector<int>>().isEmpty());
    }
    changed.clear();
    model.refreshLastItem();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), model.rowCount() - 1);

    // An appended comment makes only its own rows, inserted before the last row; the
    // rows from there on are announced one by one (the painter caches by row number).
    QSignalSpy invalidate(&model, &CommentsModel::invalidate);
    QSignalSpy reset(&model, &CommentsModel::modelReset);
    QSignalSpy inserted(&model, &CommentsModel::rowsInserted);
    changed.clear();
    collection.appendOneFromJson(comment(3, 7, "<div>new</div>"));
    QCOMPARE(invalidate.count(), 0);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 6);
    QCOMPARE(inserted.at(0).at(2).toInt(), 7);
    QCOMPARE(summary(model),
             QStringLiteral("Top|Header|Text|Text*|Header|Text*|Header|Text*|Bottom"));
    QCOMPARE(rowAt(model, 7).html, QStringLiteral("<div>new</div>"));
    QCOMPARE(rowAt(model, 8).comment, collection.at(2));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 6);
    QCOMPARE(changed.at(2).at(0).toModelIndex().row(), 8);
    // The same author again: no author line.
    collection.appendOneFromJson(comment(4, 7, "<div>again</div>"));
    QCOMPARE(summary(model),
             QStringLiteral("Top|Header|Text|Text*|Header|Text*|Header|Text*|Text*|Bottom"));
    changed.clear();
    emit collection.at(2)->dataUpdated();
    QCOMPARE(changed.count(), 2);
}

void TestCommentsModel::displayTextAndFlags()
{
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    collection.setFromJson(QJsonArray{comment(17, 5, "<div>a</div><div data-uid=\"s9\">b</div>")});
    QCOMPARE(model.data(model.index(3), Qt::DisplayRole).toString(),
             QString("comment item id: 3, parent comment: 17, dataUid: s9, type: 2, html: <div "
                     "data-uid=\"s9\">b</div>"));
    QVERIFY(!model.data(model.index(3), Qt::EditRole).isValid());
    QVERIFY(!model.data(model.index(99), Qt::DisplayRole).isValid());
    QCOMPARE(int(model.flags(model.index(1))), 160);
    QCOMPARE(QMetaType::type("CommentItem"), qMetaTypeId<CommentItem>());
}

void TestCommentsModel::linksAreKeptPerRow()
{
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    collection.setFromJson(
        QJsonArray{comment(1, 5,
                           "<div><a href=\"https://a.test/1\">one</a></div>"
                           "<div>see <b>https://a.test/2</b> and <a class=\"bu-file\" "
                           "href=\"https://a.test/f\">f<i>ile</i></a></div>"
                           "<div><a href=\"javascript:alert(1)\">bad</a></div>")});
    CommentLinkTable &links = Globals::instance()->commentLinks();
    QCOMPARE(links.value(2).size(), 1);
    QCOMPARE(links.value(2).value(0).url, QString("https://a.test/1"));
    QCOMPARE(links.value(2).value(0).text, QString("one"));
    QVERIFY(!links.value(2).value(0).hasClass);
    const CommentRowLinks third = links.value(3);
    QCOMPARE(third.keys(), (QList<int>{4, 25}));
    QCOMPARE(third.value(4).url, QString("https://a.test/2"));
    QCOMPARE(third.value(25).text, QString("file"));
    QVERIFY(third.value(25).hasClass);
    QVERIFY(links.value(4).isEmpty());

    // A rebuild replaces the table.
    collection.setFromJson(QJsonArray{comment(1, 5, "<div>no links</div>")});
    QCOMPARE(links.keys(), QList<int>{2});
    QVERIFY(links.value(2).isEmpty());
}

// Every body here names files in a watched folder; none may be opened.
void TestCommentsModel::badBodiesEndPromptlyAndOpenNoFile()
{
    QTemporaryDir dir;
    for (const char *name : {"a.css", "b.png", "c.css", "d.html"}) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QString base = QUrl::fromLocalFile(dir.path()).toString();
    const int watch = inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(),
                              IN_OPEN | IN_ACCESS) >= 0);

    const QStringList bodies{
        "<link rel=stylesheet href=\"" + base + "/a.css\"><div>x</div>",
        "<div><img src=\"" + base + "/b.png\"></div>",
        "<style>@import url(" + base + "/c.css);</style><div>s</div>",
        "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" src=\"" + base +
            "/b.png\"><div class=\"bu-image-comment\"><img src=\"" + base +
            "/b.png\">c</div></div>",
        "<div><a href=\"javascript:alert(1)\">j</a><a href=\"" + base +
            "/d.html\">f</a><a href=\"data:text/html,x\">d</a></div>",
        QString("<div>").repeated(10000) + "deep",
        "<div>" + QString("y").repeated(5 * 1024 * 1024) + "</div>",
        QString("<div>a") + QChar(0) + QChar(0xD800) + "b" + QChar(0xDFFF) + "</div>" +
            QChar(0xDC00),
        "<div class=\"bu-image-wrapper bu-video-wrapper BU-FILE\"><video class=\"bu-video\" "
        "data-id=\"1e3\"></video></div>",
    };
    QJsonArray array;
    for (int i = 0; i < bodies.size(); ++i)
        array.append(comment(i + 1, i, bodies.at(i)));
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    QElapsedTimer timer;
    timer.start();
    collection.setFromJson(array);
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, scaledMs(10000)));
    const qint64 elapsed = timer.elapsed();
    // A guard against a hang on the odd bodies; grows with the machine's time scale.
    QVERIFY2(elapsed < scaledMs(10000), qPrintable(QString::number(elapsed)));
    QVERIFY(model.rowCount() > bodies.size() * 2);
    for (int i = 0; i < model.rowCount(); ++i) {
        const QString html = rowAt(model, i).html;
        QVERIFY(!html.contains("<img"));
        QVERIFY(!html.contains("<link"));
        QVERIFY(!html.contains("javascript:"));
        QVERIFY(!html.contains("file:"));
        // At most the escaped first 64 KiB.
        QVERIFY(html.size() < 5 * 64 * 1024 + 64);
    }
    char buffer[4096];
    const ssize_t got = read(watch, buffer, sizeof buffer);
    close(watch);
    QCOMPARE(got, ssize_t(-1));
}

void TestCommentsModel::largeCommentsAreCutOffTheGuiThread()
{
    // Over the size limit of the GUI thread: rows come later, as the same rows.
    QString words;
    while (words.size() < CommentsModel::largeText)
        words += "many words https://a.test/page ";
    const QString large = "<div>" + words +
                          "</div><div class=\"bu-image-wrapper\"><img "
                          "class=\"bu-image\" data-id=\"8\" /></div><div>after</div>";
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    QStringList order;
    connect(&model, &CommentsModel::parsingFinished, this,
            [&] { order << "finished:" + QString::number(model.rowCount()); });
    collection.setFromJson(QJsonArray{comment(1, 5, "<div>small</div>"),
                                      comment(2, 6, large, {{"comment_files", files()}}),
                                      comment(3, 6, "<div>last</div>")});
    QVERIFY(model.isBuilding());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 20000));
    // The long div is cut into rows of its pieces, one below the other.
    Comment *held = qobject_cast<Comment *>(collection.at(1));
    const QVector<CommentItem> expected = CommentsModel::commentRows(held, 4);
    const int pieces = expected.size() - 2;
    QVERIFY(pieces > 1);
    QCOMPARE(order, QStringList{"finished:" + QString::number(8 + pieces)});
    QStringList texts;
    for (int i = 0; i < pieces; ++i)
        texts << (i == pieces - 1 ? QStringLiteral("Text*") : QStringLiteral("Text"));
    QCOMPARE(summary(model), QStringLiteral("Top|Header|Text*|Header|") + texts.join('|') +
                                 QStringLiteral("|Image@8|Text*|Text*|Bottom"));
    // As the GUI thread makes them, with the links of each row kept under its number.
    QString visible;
    for (int i = 0; i < expected.size(); ++i) {
        const CommentItem row = rowAt(model, 4 + i);
        QCOMPARE(row.html, expected.at(i).html);
        QCOMPARE(row.comment, held);
        QCOMPARE(row.attachment, expected.at(i).attachment);
        QCOMPARE(row.lastOfComment, i == pieces - 1 || i == expected.size() - 1);
        if (i < pieces) {
            visible += SafeTextDocument::visibleText(row.html) + ' ';
            QVERIFY(Globals::instance()->commentLinks().value(4 + i).size() > 10);
        }
    }
    QCOMPARE(visible.simplified(), words.simplified());
    QVERIFY(rowAt(model, 4).html.contains("<a href=\"https://a.test/page\""));

    // Replaced while it is cut: the late rows are dropped.
    collection.setFromJson(QJsonArray{comment(1, 5, large)});
    collection.setFromJson(QJsonArray{comment(1, 5, "<div>plain</div>")});
    QVERIFY(!model.isBuilding());
    QTest::qWait(1500);
    QCOMPARE(summary(model), QStringLiteral("Top|Header|Text*|Bottom"));
    QCOMPARE(rowAt(model, 2).html, QStringLiteral("<div>plain</div>"));
}

void TestCommentsModel::manyCommentsShowTheLastFirst()
{
    const int count = CommentsModel::firstScreenComments * 3 + 5;
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    // When they are announced, the last comments' rows are shown, below the first row;
    // the rows of the comments above them are still being made. Their links are kept
    // under the numbers the rows have then.
    QStringList order;
    QVector<CommentItem> shownRows;
    bool building = false;
    bool preparing = true;
    CommentLinkTable shownLinks;
    connect(&model, &CommentsModel::parsingFinished, this, [&] {
        order << "finished:" + QString::number(model.rowCount());
        for (int row = 0; row < model.rowCount(); ++row)
            shownRows.append(rowAt(model, row));
        building = model.isBuilding();
        preparing = model.isPreparing();
        shownLinks = Globals::instance()->commentLinks();
    });
    QSignalSpy inserted(&model, &CommentsModel::rowsInserted);
    collection.setFromJson(manyComments(count));
    QVERIFY(QTest::qWaitFor([&] { return !order.isEmpty(); }, 20000));
    QVERIFY(building);
    QVERIFY(!preparing);
    const int shown = shownRows.size();
    Comment *firstShown =
        qobject_cast<Comment *>(collection.at(count - CommentsModel::firstScreenComments));
    QCOMPARE(shownRows.first().type, int(CommentItem::Top));
    QCOMPARE(shownRows.first().comment, qobject_cast<Comment *>(collection.at(0)));
    QCOMPARE(shownRows.at(1).comment, firstShown);
    QCOMPARE(shownRows.last().type, int(CommentItem::Bottom));
    for (int row = 1; row < shown; ++row) {
        const CommentItem &item = shownRows.at(row);
        if (item.type == CommentItem::Text && !item.html.isEmpty())
            QCOMPARE(shownLinks.value(row).size(), 1);
    }

    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 20000));
    // The rows above are inserted at once, above the shown ones, with no new reset.
    QCOMPARE(order.size(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 1);
    QCOMPARE(inserted.first().at(2).toInt(), model.rowCount() - shown);
    // The list is the one a single build of every comment makes, links included.
    const CommentLinkTable links = Globals::instance()->commentLinks();
    const QVector<CommentItem> expected = rowsMadeInOneGo(collection);
    compareRows(model, expected);
    QCOMPARE(links.keys().size(), Globals::instance()->commentLinks().keys().size());
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const CommentRowLinks want = Globals::instance()->commentLinks().value(it.key());
        QCOMPARE(it.value().keys(), want.keys());
        for (int at : want.keys())
            QCOMPARE(it.value().value(at).url, want.value(at).url);
    }
    QVERIFY(model.rowCount() > shown + count);
}

void TestCommentsModel::rowsAboveTheFirstScreenFollowTheCollection()
{
    const int count = CommentsModel::firstScreenComments * 2;
    EntityCollection collection(makeComment);
    CommentsModel model(&collection);
    // Replaced while the rows above the first screen are made: the late rows are dropped.
    collection.setFromJson(manyComments(count));
    QVERIFY(QTest::qWaitFor([&] { return !model.isPreparing(); }, 20000));
    QVERIFY(model.isBuilding());
    collection.setFromJson(QJsonArray{comment(1, 5, "<div>plain</div>")});
    QVERIFY(!model.isBuilding());
    QTest::qWait(1500);
    QCOMPARE(summary(model), QStringLiteral("Top|Header|Text*|Bottom"));

    // A comment appended meanwhile gets its rows after them, above the last row.
    collection.setFromJson(manyComments(count));
    QVERIFY(QTest::qWaitFor([&] { return !model.isPreparing(); }, 20000));
    QVERIFY(model.isBuilding());
    collection.appendOneFromJson(comment(count + 1, 9, "<div>from the socket</div>"));
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 20000));
    QCOMPARE(rowAt(model, model.rowCount() - 2).html, QStringLiteral("<div>from the socket</div>"));
    compareRows(model, rowsMadeInOneGo(collection));
}

void TestCommentsModel::replyPictureFollowsTheFile()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QObject owner;
    QVERIFY(!CommentsModel::createDelayedPixmap(&owner, nullptr));

    CommentFile file;
    file.fromJson(QJsonObject{
        {"id", 3},
        {"is_image", true},
        {"info", QJsonObject{{"medium",
                              QJsonObject{{"sizes", QJsonObject{{"w", 90000}, {"h", 30000}}}}}}}});
    QPointer<DelayedPixmap> delayed = CommentsModel::createDelayedPixmap(&owner, &file);
    QVERIFY(delayed);
    QCOMPARE(delayed->parent(), &owner);
    const QImage placeholder = delayed->pixmap().toImage();
    QCOMPARE(placeholder.height(), 56);
    const QPoint centre(placeholder.width() / 2, placeholder.height() / 2);
    QCOMPARE(QColor(placeholder.pixel(centre)), QColor(Qt::white));

    QPixmap red(200, 200);
    red.fill(Qt::red);
    file.setPixmap(red);
    const QImage arrived = delayed->pixmap().toImage();
    QCOMPARE(arrived.height(), 56);
    QCOMPARE(QColor(arrived.pixel(centre)), QColor(Qt::red));

    // Once the holder is gone, a later picture changes nothing and harms nothing.
    delete delayed.data();
    QVERIFY(delayed.isNull());
    file.setPixmap(red);
}

TAVO_TEST_MAIN(TestCommentsModel)
void TestCommentsModel::longHtmlIsCutIntoPieces_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("pieces");     // how many, or -1 for more than one
    QTest::addColumn<QString>("starts"); // every piece starts with this
    QTest::addColumn<QString>("joiner"); // between the pieces' texts
    const QString words = QString("alpha beta gamma delta ").repeated(20);
    QTest::newRow("short") << "<div>a few words</div>" << 1 << "<div>"
                           << " ";
    QTest::newRow("words in a div")
        << "<div data-uid=\"u1\">" + words + "omega</div>" << -1 << "<div data-uid=\"u1\">"
        << " ";
    QTest::newRow("bold across the cuts")
        << "<div><b class=\"x\">" + words + "</b> tail</div>" << -1 << "<div><b class=\"x\">"
        << " ";
    QTest::newRow("entities") << "<div>" + QString("a&amp;b &lt;c&gt; ").repeated(60) + "</div>"
                              << -1 << "<div>"
                              << " ";
    QTest::newRow("one long word") << "<div>" + QString(1000, 'w') + "</div>" << -1 << "<div>"
                                   << "";
    QTest::newRow("a list stays whole")
        << "<div><ul><li>" + words.left(300) + "</li></ul></div>" << 1 << "<div><ul>"
        << " ";
    QTest::newRow("line breaks and a link")
        << "<div>" +
               QString("see <a href=\"https://a.test/x\">a link</a> and<br />more ").repeated(20) +
               "</div>"
        << -1 << "<div>"
        << " ";
}

void TestCommentsModel::longHtmlIsCutIntoPieces()
{
    QFETCH(QString, html);
    QFETCH(int, pieces);
    QFETCH(QString, starts);
    QFETCH(QString, joiner);
    const int chars = 100;
    const QStringList cut = CommentHtmlPieces::split(html, chars);
    if (pieces > 0)
        QCOMPARE(cut.size(), pieces);
    else
        QVERIFY(cut.size() > 1);
    QString text;
    for (const QString &piece : cut) {
        QVERIFY2(piece.startsWith(starts), qPrintable(piece));
        QVERIFY2(piece.endsWith("</div>"), qPrintable(piece));
        const QString visible = SafeTextDocument::visibleText(piece);
        // A long word is cut after four pieces' worth of text at most.
        QVERIFY(visible.size() <= 4 * chars + 30);
        // No entity is cut: what each piece shows is what the whole shows in that place.
        QVERIFY2(!piece.contains(QRegularExpression("&[a-z]*<")), qPrintable(piece));
        text += visible + joiner;
    }
    QCOMPARE(text.simplified(), SafeTextDocument::visibleText(html).simplified());
    // Every piece closes what it opens: a link cut in two is two links.
    for (const QString &piece : cut)
        QCOMPARE(piece.count("<a "), piece.count("</a>"));
}

#include "tst_commentsmodel.moc"

// Comments read anew (an edit or a deletion told by the socket) while the comment list
// shows them, or while their rows are still being made: each comment's rows are made
// again in place and end as one build of the whole collection would make them.
#include "app/globals.h"
#include "comments/commentitem.h"
#include "comments/commentlink.h"
#include "comments/commentsmodel.h"
#include "model/comment.h"
#include "model/entitycollection.h"

#include "testmain.h"
#include <QJsonArray>
#include <QRunnable>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

EntityBase *editMakeComment(QObject *parent)
{
    return new Comment(parent);
}

QJsonObject editComment(int id, int user, const QString &text, const QJsonObject &extra = {})
{
    QJsonObject o{
        {"id", id}, {"id_user", user}, {"text", text}, {"is_active", true}, {"type", "simple"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QString editWords(const QString &stem, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(stem + QString::number(i));
    return list.join(QLatin1Char(' '));
}

// A short body, a body cut into several rows, and one too long for the GUI thread.
QString editShortBody(const QString &stem)
{
    return "<div>" + stem + " https://a.test/" + stem + "</div>";
}
QString editSplitBody(const QString &stem, int count = 900)
{
    return "<div>" + editWords(stem, count) + "</div>";
}
QString editLargeBody(const QString &stem)
{
    return "<div>" + editWords(stem + " https://a.test/x ", 1200) + "</div>";
}

QJsonArray editCollectionOf(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(editComment(i + 1, 5 + i % 2,
                                 i == 2 ? editSplitBody("three")
                                        : editShortBody(QString("c%1").arg(i + 1))));
    return array;
}

CommentItem editRowAt(const CommentsModel &model, int row)
{
    return model.data(model.index(row), Qt::UserRole).value<CommentItem>();
}

// The rows and links one build of the whole collection makes.
struct EditExpected
{
    QVector<CommentItem> rows;
    CommentLinkTable links;
};

EditExpected editMadeInOneGo(EntityCollection &collection)
{
    CommentLinkTable &table = Globals::instance()->commentLinks();
    const CommentLinkTable kept = table;
    table.clear();
    EditExpected out;
    const QVector<EntityBase *> &entities = collection.entities();
    out.rows.append(CommentItem(qobject_cast<Comment *>(entities.first()), CommentItem::Top));
    Comment *previous = nullptr;
    for (EntityBase *entity : entities) {
        auto *c = qobject_cast<Comment *>(entity);
        if (!previous || c->idUser() != previous->idUser() || c->depth() != previous->depth())
            out.rows.append(CommentItem(c, CommentItem::Header));
        out.rows += CommentsModel::commentRows(c, out.rows.size());
        previous = c;
    }
    out.rows.append(CommentItem(qobject_cast<Comment *>(entities.last()), CommentItem::Bottom));
    out.links = table;
    table = kept;
    return out;
}

bool editSameAsOneGo(const CommentsModel &model, EntityCollection &collection, QString *why)
{
    const EditExpected want = editMadeInOneGo(collection);
    if (model.rowCount() != want.rows.size()) {
        *why = QString("%1 rows, %2 wanted").arg(model.rowCount()).arg(want.rows.size());
        return false;
    }
    for (int i = 0; i < want.rows.size(); ++i) {
        const CommentItem row = editRowAt(model, i);
        const CommentItem &w = want.rows.at(i);
        if (row.type != w.type || row.html != w.html || row.comment != w.comment ||
            row.attachment != w.attachment || row.lastOfComment != w.lastOfComment ||
            row.continued != w.continued) {
            *why = QString("row %1 differs").arg(i);
            return false;
        }
    }
    const CommentLinkTable &links = Globals::instance()->commentLinks();
    const QList<int> have = links.keys();
    const QList<int> wanted = want.links.keys();
    if (QSet<int>(have.cbegin(), have.cend()) != QSet<int>(wanted.cbegin(), wanted.cend())) {
        *why = QStringLiteral("the links are kept under other rows");
        return false;
    }
    for (auto it = want.links.cbegin(); it != want.links.cend(); ++it) {
        const CommentRowLinks &have = links.value(it.key());
        if (have.size() != it.value().size() ||
            (!have.isEmpty() && have.first().url != it.value().first().url)) {
            *why = QString("links of row %1 differ").arg(it.key());
            return false;
        }
    }
    return true;
}

// Reads the comment anew as the comment request does for an edit told by the socket.
void editReadAnew(EntityCollection &collection, int id, const QString &text,
                  const QJsonObject &extra = {{"is_edited", true}})
{
    EntityBase *held = collection.at(collection.indexOf(id));
    QJsonObject json = editComment(id, qobject_cast<Comment *>(held)->idUser(), text, extra);
    held->fromJson(json);
    emit held->dataUpdated();
}

bool editRowsShow(const CommentsModel &model, const QString &needle)
{
    for (int i = 0; i < model.rowCount(); ++i) {
        if (editRowAt(model, i).html.contains(needle))
            return true;
    }
    return false;
}

// Holds the model's worker until released, so that work queued meanwhile waits.
class EditPoolHold
{
public:
    explicit EditPoolHold(QThreadPool *pool)
    {
        pool->start(QRunnable::create([this] {
            m_started.release();
            m_go.acquire();
        }));
        m_started.acquire();
    }
    ~EditPoolHold() { release(); }
    void release()
    {
        if (!m_released)
            m_go.release();
        m_released = true;
    }

private:
    QSemaphore m_started;
    QSemaphore m_go;
    bool m_released = false;
};

} // namespace

class TestCommentEdits : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { Globals::instance()->shutdown(); }
    void editRemakesTheCommentsRowsInPlace_data();
    void editRemakesTheCommentsRowsInPlace();
    void readsThatChangeNothingKeepTheRows();
    void editOfACommentNotYetBuilt();
    void longListsShowAsOneGoMakesThem_data();
    void longListsShowAsOneGoMakesThem();
    void largeCommentEditedTwiceQuickly();
    void deletedWhileItsRowsAreMade();
    void replacedWhileRowsAreMadeAgain();
};

void TestCommentEdits::editRemakesTheCommentsRowsInPlace_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("shown");
    const QJsonObject edited{{"is_edited", true}};
    QTest::newRow("short to short") << 2 << editShortBody("changed") << edited << "changed";
    QTest::newRow("short to cut into rows") << 2 << editSplitBody("grown") << edited << "grown899";
    QTest::newRow("cut into rows, edited")
        << 3 << editSplitBody("other", 700) << edited << "other699";
    QTest::newRow("cut into rows to short") << 3 << editShortBody("shrunk") << edited << "shrunk";
    QTest::newRow("deleted") << 2 << editShortBody("gone") << QJsonObject{{"is_active", false}}
                             << "Comment deleted";
    QTest::newRow("the last comment") << 8 << editSplitBody("last") << edited << "last899";
    QTest::newRow("long, made off the GUI thread") << 3 << editLargeBody("big") << edited << "big";
}

void TestCommentEdits::editRemakesTheCommentsRowsInPlace()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(QJsonObject, extra);
    QFETCH(QString, shown);
    EntityCollection collection(editMakeComment);
    CommentsModel model(&collection);
    collection.setFromJson(editCollectionOf(8));
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 10000));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy invalidated(&model, &CommentsModel::invalidate);

    editReadAnew(collection, id, text, extra);
    QVERIFY(QTest::qWaitFor([&] { return !model.isRebuilding(); }, 10000));
    QVERIFY2(editRowsShow(model, shown), qPrintable(shown));
    QString why;
    QVERIFY2(editSameAsOneGo(model, collection, &why), qPrintable(why));
    // In place: no reset, no reload of the whole list.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(invalidated.count(), 0);
}

void TestCommentEdits::readsThatChangeNothingKeepTheRows()
{
    EntityCollection collection(editMakeComment);
    CommentsModel model(&collection);
    collection.setFromJson(editCollectionOf(4));
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 10000));
    QSignalSpy remade(&model, &CommentsModel::rowsRemade);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A read mark or a picture that arrived: the rows are only painted again.
    Comment *second = qobject_cast<Comment *>(collection.at(1));
    second->setRead(true);
    emit second->dataUpdated();
    QCOMPARE(remade.count(), 0);
    QVERIFY(changed.count() > 0);
}

void TestCommentEdits::editOfACommentNotYetBuilt()
{
    // A long list's rows are made off the GUI thread from copies, its first screen and
    // then the comments above it: a comment edited meanwhile gets its rows made again
    // when they come in.
    const int count = CommentsModel::firstScreenComments + 12;
    EntityCollection collection(editMakeComment);
    CommentsModel model(&collection);
    // Edited while the first screen's rows are on their way.
    auto hold = std::make_unique<EditPoolHold>(model.threadPool());
    collection.setFromJson(editCollectionOf(count));
    QVERIFY(model.isPreparing());
    editReadAnew(collection, count - 3, editSplitBody("screen"));
    // Edited while the rows above the first screen are on their way: their copies were
    // taken as the first screen showed.
    int shown = 0;
    connect(&model, &CommentsModel::parsingFinished, this, [&] {
        if (++shown > 1)
            return;
        QVERIFY(model.isBuilding());
        editReadAnew(collection, 3, editSplitBody("late"));
        editReadAnew(collection, 5, editShortBody("later"));
    });
    hold->release();
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding() && !model.isRebuilding(); }, 20000));
    QCOMPARE(shown, 1);
    QVERIFY(editRowsShow(model, "screen899"));
    QVERIFY(editRowsShow(model, "late899"));
    QVERIFY(editRowsShow(model, "later"));
    QVERIFY(!editRowsShow(model, "three0"));
    QString why;
    QVERIFY2(editSameAsOneGo(model, collection, &why), qPrintable(why));
}

void TestCommentEdits::longListsShowAsOneGoMakesThem_data()
{
    QTest::addColumn<QVector<int>>("authors");
    const int n = CommentsModel::firstScreenComments;
    // Authors by comment; where the first screen starts the author line shows only on a
    // change of author.
    QTest::newRow("one author") << QVector<int>(n + 6, 5);
    QVector<int> change(n + 6, 5);
    for (int i = 6; i < change.size(); ++i)
        change[i] = 7;
    QTest::newRow("a new author where the first screen starts") << change;
    QVector<int> before(n + 6, 5);
    before[4] = 7;
    QTest::newRow("a new author just before it") << before;
    QTest::newRow("one screenful") << QVector<int>(n, 5);
}

void TestCommentEdits::longListsShowAsOneGoMakesThem()
{
    QFETCH(QVector<int>, authors);
    QJsonArray array;
    for (int i = 0; i < authors.size(); ++i)
        array.append(editComment(i + 1, authors.at(i), editShortBody(QString("c%1").arg(i + 1))));
    EntityCollection collection(editMakeComment);
    CommentsModel model(&collection);
    collection.setFromJson(array);
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 10000));
    QString why;
    QVERIFY2(editSameAsOneGo(model, collection, &why), qPrintable(why));
}

void TestCommentEdits::largeCommentEditedTwiceQuickly()
{
    EntityCollection collection(editMakeComment);
    CommentsModel model(&collection);
    collection.setFromJson(editCollectionOf(6));
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 10000));
    // Both readings are made off the GUI thread; only the second is shown.
    auto hold = std::make_unique<EditPoolHold>(model.threadPool());
    editReadAnew(collection, 3, editLargeBody("first"));
    editReadAnew(collection, 3, editLargeBody("second"));
    QVERIFY(model.isRebuilding());
    hold->release();
    QVERIFY(QTest::qWaitFor([&] { return !model.isRebuilding(); }, 20000));
    QTest::qWait(50);
    QVERIFY(editRowsShow(model, "second"));
    QVERIFY(!editRowsShow(model, "first"));
    QString why;
    QVERIFY2(editSameAsOneGo(model, collection, &why), qPrintable(why));

    // A long reading followed by a short one: the short one stands.
    hold = std::make_unique<EditPoolHold>(model.threadPool());
    editReadAnew(collection, 3, editLargeBody("third"));
    editReadAnew(collection, 3, editShortBody("fourth"));
    QVERIFY(editRowsShow(model, "fourth"));
    hold->release();
    QTest::qWait(300);
    QVERIFY(!editRowsShow(model, "third"));
    QVERIFY2(editSameAsOneGo(model, collection, &why), qPrintable(why));
}

void TestCommentEdits::deletedWhileItsRowsAreMade()
{
    EntityCollection collection(editMakeComment);
    CommentsModel model(&collection);
    collection.setFromJson(editCollectionOf(6));
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 10000));
    auto hold = std::make_unique<EditPoolHold>(model.threadPool());
    editReadAnew(collection, 3, editLargeBody("edited"));
    editReadAnew(collection, 3, editLargeBody("edited"), QJsonObject{{"is_active", false}});
    hold->release();
    QTest::qWait(300);
    QVERIFY(!model.isRebuilding());
    QVERIFY(editRowsShow(model, "Comment deleted"));
    QVERIFY(!editRowsShow(model, "edited0"));
    QString why;
    QVERIFY2(editSameAsOneGo(model, collection, &why), qPrintable(why));
}

void TestCommentEdits::replacedWhileRowsAreMadeAgain()
{
    // The whole list replaced (its comments deleted) while an edited comment's rows are
    // made: the late rows are dropped and touch no deleted comment.
    EntityCollection collection(editMakeComment);
    CommentsModel model(&collection);
    collection.setFromJson(editCollectionOf(6));
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 10000));
    auto hold = std::make_unique<EditPoolHold>(model.threadPool());
    editReadAnew(collection, 3, editLargeBody("stale"));
    collection.setFromJson(QJsonArray{editComment(1, 5, "<div>fresh</div>")});
    hold->release();
    QVERIFY(QTest::qWaitFor([&] { return !model.isBuilding(); }, 10000));
    QTest::qWait(300);
    QVERIFY(!editRowsShow(model, "stale"));
    QString why;
    QVERIFY2(editSameAsOneGo(model, collection, &why), qPrintable(why));
}

TAVO_TEST_MAIN(TestCommentEdits)
#include "tst_commentedits.moc"

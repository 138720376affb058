// Comments that arrive or change over the socket while a ticket's comments page is open,
// on a real main page against the stand-in over TLS and its socket server, under the test
// X server: the reply box follows the rows, an edit shows in place.
#include "commentspageworld.h"
#include "processrunner.h"
#include "testmain.h"

#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "comments/commentdocumentlayouts.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "editors/commenteditor.h"
#include "model/comment.h"
#include "model/entitycollection.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QStackedWidget>

using Reply = StandInService::Reply;

namespace {

QJsonObject pageComment(int id, const QString &text, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},         {"id_issue", 11},       {"id_user", 5 + id % 2},
                  {"depth", 1},       {"is_read", true},      {"is_active", true},
                  {"type", "simple"}, {"author_name", "Ada"}, {"text", text}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QString wordsDiv(const QString &stem, int bytes)
{
    QString words = QStringLiteral("<div>");
    for (int i = 0; words.size() < bytes - 16; ++i)
        words += stem + QString::number(i) + QLatin1Char(' ');
    return words + QLatin1String("end</div>");
}

int differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qMax(a.width() * a.height(), b.width() * b.height());
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

} // namespace

class CommentsLiveTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void replyBoxFollowsArrivingRows();
    void editToldBySocketShowsInPlace();

private:
    // Opens ticket 11 with these comments and waits until every row is made.
    bool open(const QJsonArray &comments);
    bool settled();
    // Where the reply box belongs: under the list's last row.
    int wantedComposerY() const;
    QRect inForm(QWidget *widget) const;
    int firstBodyRow(int commentId) const;

    CommentsPageWorld m_world;
    MainFormUi *ui = nullptr;
    CommentsModel *m_model = nullptr;
};

void CommentsLiveTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    const QString error = m_world.setUp(CommentsPageWorld::owner(), QRect(0, 0, 1200, 900));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ui = m_world.form->ui;
    m_model = m_world.form->m_commentsModel;
    const QJsonObject ticket{
        {"id", 11},         {"id_project", 1}, {"number", 101},         {"name", "Live"},
        {"status", "open"}, {"is_open", true}, {"priority_weight", 24}, {"unread_events", 0}};
    Globals::instance()->tickets()->setFromJson(QJsonArray{ticket});
    QVERIFY(m_world.service.script(
        "GET", "/issues", Reply::withJson(200, QJsonObject{{"issues", QJsonArray{ticket}}})));
}

void CommentsLiveTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool CommentsLiveTest::settled()
{
    CommentsView *view = ui->commentsView;
    view->doItemsLayout();
    return !m_model->isBuilding() && !m_model->isRebuilding() &&
           m_world.form->m_commentsDelegate->layouts()->pending() == 0;
}

bool CommentsLiveTest::open(const QJsonArray &comments)
{
    if (!m_world.service.script("GET", "/comments/index",
                                Reply::withJson(200, QJsonObject{{"comments", comments}})))
        return false;
    m_world.form->onEnterTicketComments(11);
    return QTest::qWaitFor(
        [&] {
            return ui->ticketsStackedWidget->currentWidget() == ui->ticketCommentsPage &&
                   m_model->rowCount() > comments.size() && settled();
        },
        scaledMs(20000));
}

QRect CommentsLiveTest::inForm(QWidget *widget) const
{
    return QRect(widget->mapTo(m_world.form.get(), QPoint(0, 0)), widget->size());
}

int CommentsLiveTest::wantedComposerY() const
{
    CommentsView *view = ui->commentsView;
    const QRect last = view->visualRect(m_model->index(m_model->rowCount() - 1, 0));
    return view->viewport()->mapTo(ui->ticketCommentsPage, last.topLeft()).y() + uiMetric(10);
}

int CommentsLiveTest::firstBodyRow(int commentId) const
{
    for (int row = 1; row < m_model->rowCount() - 1; ++row) {
        const CommentItem item = m_model->index(row, 0).data(Qt::UserRole).value<CommentItem>();
        if (item.comment && item.comment->id() == commentId && item.type != CommentItem::Header)
            return row;
    }
    return -1;
}

// A short list: a long comment arriving (8 KB, 1 MiB) leaves the reply box under the last
// row, never over the new rows, also after a resize.
void CommentsLiveTest::replyBoxFollowsArrivingRows()
{
    QVERIFY(
        open(QJsonArray{pageComment(1, "<div>first</div>"), pageComment(2, "<div>second</div>")}));
    CommentEditor *editor = ui->commentEditor;
    QTRY_COMPARE(editor->y(), wantedComposerY());
    QWidget *properties = editor->propertyControlsRow();
    QVERIFY(properties->isVisible());
    QVERIFY(ui->commentsView->verticalScrollBar()->maximum() == 0);
    // The property bar as drawn over the list's last row, once its controls are filled.
    QImage reference;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QImage now = m_world.form->grab(inForm(properties)).toImage();
            const bool stable = !reference.isNull() && differing(now, reference) == 0;
            reference = now;
            QTest::qWait(300);
            return stable;
        },
        scaledMs(10000)));

    QVERIFY(m_world.service.script(
        "GET", "/comments/801",
        Reply::withJson(200,
                        QJsonObject{{"comment", pageComment(801, wordsDiv("mega", 1 << 20))}})));
    QVERIFY(m_world.service.script(
        "GET", "/comments/802",
        Reply::withJson(200, QJsonObject{{"comment", pageComment(802, wordsDiv("kilo", 8192))}})));
    QVERIFY(m_world.service.socketEmit("new_issue_comment",
                                       QJsonObject{{"id_comment", 801}, {"id_issue", 11}}));
    QVERIFY(m_world.service.socketEmit("new_issue_comment",
                                       QJsonObject{{"id_comment", 802}, {"id_issue", 11}}));
    QVERIFY(QTest::qWaitFor([&] { return firstBodyRow(801) > 0 && firstBodyRow(802) > 0; },
                            scaledMs(60000)));
    QVERIFY(QTest::qWaitFor([&] { return settled(); }, scaledMs(60000)));
    QTest::qWait(200);
    // Nobody scrolled: the box is under the last row all the same.
    QCOMPARE(editor->y(), wantedComposerY());
    // Where it shows, it shows as before, nothing painted over it.
    const QRect shown = inForm(properties).intersected(inForm(ui->commentsView->viewport()));
    if (shown == inForm(properties))
        QCOMPARE(differing(m_world.form->grab(shown).toImage(), reference), 0);

    // Across a resize, and at the list's end where it shows.
    m_world.form->resize(1200, 800);
    QTRY_COMPARE(editor->y(), wantedComposerY());
    ui->commentsView->scrollToBottom();
    QTRY_COMPARE(editor->y(), wantedComposerY());
    QTRY_VERIFY(inForm(ui->commentsView->viewport()).contains(inForm(properties)));
    QTRY_COMPARE(differing(m_world.form->grab(inForm(properties)).toImage(), reference), 0);
    m_world.form->resize(1200, 900);
    m_world.form->onLeaveTicketComments();
}

// An edit told by the socket: the client fetches the comment, and its rows (every piece of
// a long one) show the new text within a second, the rows on screen staying where they are.
void CommentsLiveTest::editToldBySocketShowsInPlace()
{
    QJsonArray comments;
    for (int id = 1; id <= 40; ++id)
        comments.append(pageComment(id, id == 5 ? wordsDiv("old", 8192)
                                                : QString("<div>comment %1</div>").arg(id)));
    QVERIFY(open(comments));
    CommentsView *view = ui->commentsView;
    QVERIFY(firstBodyRow(5) > 0);
    auto bodyRows = [&](int commentId) {
        int n = 0;
        for (int row = 1; row < m_model->rowCount() - 1; ++row) {
            const CommentItem item = m_model->index(row, 0).data(Qt::UserRole).value<CommentItem>();
            n +=
                item.comment && item.comment->id() == commentId && item.type != CommentItem::Header;
        }
        return n;
    };
    const int oldRows = bodyRows(5);
    auto showTop = [&](int commentId) {
        view->scrollTo(m_model->index(firstBodyRow(commentId), 0),
                       QAbstractItemView::PositionAtTop);
        QTest::qWait(100);
        QCoreApplication::processEvents();
    };
    // What the edited comment's first rows look like before.
    showTop(5);
    const QRect top(0, 0, view->viewport()->width(), view->viewport()->height() / 2);
    const QImage before = view->viewport()->grab(top).toImage();

    // The reader is further down; the comment above grows by several rows.
    showTop(30);
    const int readRow = firstBodyRow(30);
    const int readTop = view->visualRect(m_model->index(readRow, 0)).top();
    QVERIFY(m_world.service.script(
        "GET", "/comments/5",
        Reply::withJson(200, QJsonObject{{"comment", pageComment(5, wordsDiv("new", 16000),
                                                                 {{"is_edited", true}})}})));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_world.service.socketEmit("new_issue_comment",
                                       QJsonObject{{"id_comment", 5}, {"id_issue", 11}}));
    auto shows = [&] {
        for (int row = 1; row < m_model->rowCount(); ++row) {
            const CommentItem item = m_model->index(row, 0).data(Qt::UserRole).value<CommentItem>();
            if (item.comment && item.comment->id() == 5 && item.html.contains("new1"))
                return true;
        }
        return false;
    };
    QVERIFY(QTest::qWaitFor(shows, scaledMs(5000)));
    const qint64 took = clock.elapsed();
    qInfo("the edit showed after %lld ms", took);
    QVERIFY2(took <= scaledMs(1000), qPrintable(QString::number(took)));
    QVERIFY(QTest::qWaitFor([&] { return settled(); }, scaledMs(10000)));
    // Every piece is of the new text; the old one is gone.
    int pieces = 0;
    for (int row = 1; row < m_model->rowCount(); ++row) {
        const CommentItem item = m_model->index(row, 0).data(Qt::UserRole).value<CommentItem>();
        if (!item.comment || item.comment->id() != 5)
            continue;
        QVERIFY(!item.html.contains("old1"));
        pieces += item.type == CommentItem::Text;
    }
    QVERIFY(pieces >= 3);
    QCOMPARE(
        m_model->index(firstBodyRow(5) + pieces, 0).data(Qt::UserRole).value<CommentItem>().type,
        int(CommentItem::Edited));
    // The reader's rows stayed where they were.
    QVERIFY(bodyRows(5) > oldRows);
    QCOMPARE(firstBodyRow(30), readRow + bodyRows(5) - oldRows);
    QCOMPARE(view->visualRect(m_model->index(firstBodyRow(30), 0)).top(), readTop);

    // The new text is what is painted.
    showTop(5);
    const QImage after = view->viewport()->grab(top).toImage();
    QVERIFY(differing(before, after) > 100);
    m_world.form->onLeaveTicketComments();
}

TAVO_TEST_MAIN(CommentsLiveTest)
#include "tst_commentslive.moc"

// A ticket's comment list is read off the GUI thread, page after page: on a real main
// page against the stand-in over TLS, with the reading held back, a list read for a
// ticket left or replaced changes nothing, comments that changed while a list was read
// are fetched during it stay, every page of a long list shows, a later page that fails,
// or a service whose pages never end, leaves the comments read, and a list that moves on
// the service while its pages are read (pages that repeat, skip or reorder comments)
// shows each comment once.
#include "commentspageworld.h"
#include "testmain.h"

#include "api/commentsapi.h"
#include "browser/mainformui.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "model/comment.h"
#include "model/entitycollection.h"
#include "taskbar/currenttaskbar.h"
#include "tracking/task.h"

#include <QRunnable>
#include <QScrollBar>
#include <QSemaphore>
#include <QStackedWidget>

using Reply = StandInService::Reply;

namespace {

QJsonObject comment(int id, int ticketId)
{
    return QJsonObject{{"id", id},
                       {"id_issue", ticketId},
                       {"id_user", 5},
                       {"depth", 1},
                       {"is_read", true},
                       {"is_active", true},
                       {"type", "simple"},
                       {"author_name", "Ada"},
                       {"text", QStringLiteral("<div>comment %1</div>").arg(id)}};
}

QJsonArray comments(int ticketId, std::initializer_list<int> ids)
{
    QJsonArray list;
    for (int id : ids)
        list.append(comment(id, ticketId));
    return list;
}

QJsonArray commentRange(int ticketId, int first, int last)
{
    QJsonArray list;
    for (int id = first; id <= last; ++id)
        list.append(comment(id, ticketId));
    return list;
}

// A comment as page `page` of a reading sends it: a copy on a later page reads anew.
QJsonObject commentOnPage(int id, int page)
{
    QJsonObject c = comment(id, 11);
    c.insert("text", QStringLiteral("<div>comment %1 on page %2</div>").arg(id).arg(page));
    // Comment 3 has a starred section.
    if (id == 3)
        c.insert("sections", QJsonArray{"s3"});
    return c;
}

// One page of a list as the service sends it, with its paging headers.
Reply listPage(const QJsonArray &comments, int current, int pageCount, int perPage = 2)
{
    Reply r =
        Reply::withJson(200, QJsonObject{{"comments", comments}},
                        {{"X-Pagination-Current-Page", QByteArray::number(current)},
                         {"X-Pagination-Page-Count", QByteArray::number(pageCount)},
                         {"X-Pagination-Per-Page", QByteArray::number(perPage)},
                         {"X-Pagination-Total-Count", QByteArray::number(pageCount * perPage)}});
    r.times = 1;
    return r;
}

QList<int> idRange(int first, int last)
{
    QList<int> ids;
    for (int id = first; id <= last; ++id)
        ids.append(id);
    return ids;
}

QJsonObject ticket(int id, int number)
{
    return QJsonObject{
        {"id", id},         {"id_project", 1}, {"number", number},      {"name", "Read"},
        {"status", "open"}, {"is_open", true}, {"priority_weight", 24}, {"unread_events", 0}};
}

// Holds a thread pool of one thread until released.
class PoolHold
{
public:
    explicit PoolHold(QThreadPool *pool)
    {
        pool->start(QRunnable::create([gate = m_gate] { gate->acquire(); }));
    }
    ~PoolHold() { release(); }
    void release()
    {
        if (!m_released)
            m_gate->release();
        m_released = true;
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    bool m_released = false;
};

} // namespace

class CommentsReadingTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void listOfATicketLeftChangesNothing_data();
    void listOfATicketLeftChangesNothing();
    void commentsFetchedDuringTheReadStay();
    void everyPageOfALongListShows();
    void readingStopsWhereTheServiceLies_data();
    void readingStopsWhereTheServiceLies();
    void failedPageLeavesThePagesRead_data();
    void failedPageLeavesThePagesRead();
    void laterPageOfATicketLeftLandsNowhere_data();
    void laterPageOfATicketLeftLandsNowhere();
    void listMovingBetweenPagesShowsEachCommentOnce_data();
    void listMovingBetweenPagesShowsEachCommentOnce();
    void replyPlacedWhileTheListIsReadShowsEachCommentOnce();
    void serviceThatAlwaysNamesOneMorePageShowsEachCommentOnce_data();
    void serviceThatAlwaysNamesOneMorePageShowsEachCommentOnce();

private:
    QList<int> commentIds() const;
    // The comments of the list's rows, in order: one entry for each comment object the
    // rows show, so a comment listed twice shows twice.
    QList<int> shownIds() const;
    int listRequests();
    // The "page" item of each list request, in order.
    QStringList pagesAsked();
    bool pageShown() const
    {
        return ui->ticketsStackedWidget->currentWidget() == ui->ticketCommentsPage;
    }
    // The first body row of the comment, or -1.
    int rowOf(int commentId) const;
    // The stand-in forgets its scripts: the ticket list is scripted again.
    bool resetService();

    CommentsPageWorld m_world;
    MainFormUi *ui = nullptr;
    CommentsAPI *m_api = nullptr;
    EntityCollection *m_comments = nullptr;
};

void CommentsReadingTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    const QString error = m_world.setUp(CommentsPageWorld::owner(), QRect(0, 0, 1200, 900));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ui = m_world.form->ui;
    m_api = m_world.form->m_commentsApi;
    m_comments = m_world.form->m_comments;
    QVERIFY(resetService());
}

bool CommentsReadingTest::resetService()
{
    const QJsonArray tickets{ticket(11, 101), ticket(12, 102)};
    Globals::instance()->tickets()->setFromJson(tickets);
    return m_world.service.reset() &&
           m_world.service.script("GET", "/issues",
                                  Reply::withJson(200, QJsonObject{{"issues", tickets}}));
}

void CommentsReadingTest::init()
{
    m_api->setReadLimits(CommentsAPI::maxPages, CommentsAPI::maxComments);
    m_world.form->onLeaveTicketComments();
    QTRY_VERIFY(!m_api->isBusy());
    // A list re-read that leaving starts is answered before the service is reset: a late
    // answer from the reset service would empty the tickets.
    QTest::qWait(100);
    QTRY_VERIFY_WITH_TIMEOUT(!m_world.form->m_ticketsApi->isBusy(), 10000);
    m_comments->clearAll();
    QVERIFY(resetService());
    QTest::qWait(100);
    QVERIFY(Globals::instance()->ticketById(11));
}

void CommentsReadingTest::cleanupTestCase()
{
    m_world.tearDown();
}

QList<int> CommentsReadingTest::commentIds() const
{
    QList<int> ids;
    for (const EntityBase *e : m_comments->entities())
        ids.append(e->id());
    return ids;
}

int CommentsReadingTest::listRequests()
{
    return m_world.service.received("GET", "/comments/index").size();
}

QStringList CommentsReadingTest::pagesAsked()
{
    QStringList pages;
    for (const auto &r : m_world.service.received("GET", "/comments/index"))
        pages << r.query.queryItemValue("page");
    return pages;
}

QList<int> CommentsReadingTest::shownIds() const
{
    CommentsModel *model = m_world.form->m_commentsModel;
    QList<int> ids;
    const Comment *last = nullptr;
    for (int row = 0; row < model->rowCount(); ++row) {
        const CommentItem item = model->index(row).data(Qt::UserRole).value<CommentItem>();
        if (item.type != CommentItem::Text || !item.comment || item.comment == last)
            continue;
        last = item.comment;
        ids.append(item.comment->id());
    }
    return ids;
}

int CommentsReadingTest::rowOf(int commentId) const
{
    CommentsModel *model = m_world.form->m_commentsModel;
    for (int row = 0; row < model->rowCount(); ++row) {
        const CommentItem item = model->index(row).data(Qt::UserRole).value<CommentItem>();
        if (item.type == CommentItem::Text && item.comment && item.comment->id() == commentId)
            return row;
    }
    return -1;
}

void CommentsReadingTest::listOfATicketLeftChangesNothing_data()
{
    QTest::addColumn<bool>("openAnother");
    QTest::newRow("left for the ticket list") << false;
    QTest::newRow("another ticket opened") << true;
}

// The list of ticket 101 is read while the user leaves it (or opens ticket 102): when the
// reading ends, it lands nowhere.
void CommentsReadingTest::listOfATicketLeftChangesNothing()
{
    QFETCH(bool, openAnother);
    QVERIFY(m_world.service.script(
        "GET", "/comments/index",
        Reply::withJson(200, QJsonObject{{"comments", comments(11, {1, 2, 3})}})));
    QList<QList<int>> lists;
    QObject::connect(m_comments, &EntityCollection::allUpdated, this,
                     [&] { lists.append(commentIds()); });
    PoolHold hold(m_api->threadPool());
    m_world.form->onEnterTicketComments(11);
    QTRY_VERIFY(m_api->isParsing());
    QVERIFY(m_world.service.script(
        "GET", "/comments/index",
        Reply::withJson(200, QJsonObject{{"comments", comments(12, {7, 8})}})));
    if (openAnother)
        m_world.form->onEnterTicketComments(12);
    else
        m_world.form->onLeaveTicketComments();
    hold.release();
    if (openAnother) {
        QTRY_COMPARE(ui->ticketsStackedWidget->currentWidget(), ui->ticketCommentsPage);
        QTRY_COMPARE(commentIds(), QList<int>({7, 8}));
        // The quick second click's ticket is the task.
        const Task *task = m_world.form->currentTaskBar()->currentTask();
        QVERIFY(task);
        QCOMPARE(task->ticketId(), 12);
    }
    m_api->threadPool()->waitForDone();
    QTest::qWait(200);
    QVERIFY(!m_api->isBusy());
    const QList<QList<int>> landed =
        openAnother ? QList<QList<int>>({{7, 8}}) : QList<QList<int>>();
    QCOMPARE(lists, landed);
    QCOMPARE(commentIds(), openAnother ? QList<int>({7, 8}) : QList<int>());
    if (!openAnother)
        QCOMPARE(ui->ticketsStackedWidget->currentWidget(), ui->ticketsListPage);
    m_comments->disconnect(this);
}

// Comments fetched one by one while the list is read (a new one, an edit) are newer than
// the list: they stay when it comes in, and the page shows them.
void CommentsReadingTest::commentsFetchedDuringTheReadStay()
{
    QVERIFY(m_world.service.script(
        "GET", "/comments/index",
        Reply::withJson(200, QJsonObject{{"comments", comments(11, {1, 2})}})));
    PoolHold hold(m_api->threadPool());
    m_world.form->onEnterTicketComments(11);
    QTRY_VERIFY(m_api->isParsing());
    // What the fetch of a comment told by the socket does.
    QJsonObject edited = comment(2, 11);
    edited.insert("text", "<div>comment 2, edited</div>");
    m_comments->updateOrAppendFromJson(comment(3, 11));
    m_comments->updateOrAppendFromJson(edited);
    hold.release();
    QTRY_VERIFY(!m_api->isBusy());
    QTRY_COMPARE(ui->ticketsStackedWidget->currentWidget(), ui->ticketCommentsPage);
    QCOMPARE(commentIds(), QList<int>({1, 2, 3}));
    QCOMPARE(qobject_cast<Comment *>(m_comments->at(1))->text(), edited.value("text").toString());
    // The rows show them.
    CommentsModel *model = m_world.form->m_commentsModel;
    QTRY_VERIFY(!model->isBuilding());
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row).data(Qt::UserRole).value<CommentItem>().html;
    QVERIFY2(texts.join('|').contains("comment 2, edited"), qPrintable(texts.join('|')));
    QVERIFY2(texts.join('|').contains("comment 3"), qPrintable(texts.join('|')));
    QCOMPARE(listRequests(), 1);
}

// A ticket of 2,500 comments, paged by 1,000 as the service pages its lists: every page
// is asked for, all comments are in the list in order and the last is painted at the
// list's end. One told by the socket while the pages are read, and one after, come last.
void CommentsReadingTest::everyPageOfALongListShows()
{
    QVERIFY(m_world.service.script("GET", "/comments/index",
                                   Reply::pagedList("comments", commentRange(11, 1, 2500))));
    QVERIFY(
        m_world.service.script("GET", "/comments/2501",
                               Reply::withJson(200, QJsonObject{{"comment", comment(2501, 11)}})));
    QVERIFY(
        m_world.service.script("GET", "/comments/2502",
                               Reply::withJson(200, QJsonObject{{"comment", comment(2502, 11)}})));
    std::unique_ptr<PoolHold> hold = std::make_unique<PoolHold>(m_api->threadPool());
    m_world.form->onEnterTicketComments(11);
    // While the first page is read, a comment is written.
    QTRY_VERIFY(m_api->isParsing());
    QVERIFY(m_world.service.socketEmit("new_issue_comment",
                                       QJsonObject{{"id_comment", 2501}, {"id_issue", 11}}));
    QTRY_COMPARE(m_world.service.received("GET", "/comments/2501").size(), 1);
    QTRY_VERIFY(m_comments->indexOf(2501) >= 0);
    hold->release();
    QVERIFY(QTest::qWaitFor([&] { return pageShown(); }, scaledMs(20000)));
    QCOMPARE(pagesAsked(), QStringList({"1", "2", "3"}));
    for (const auto &r : m_world.service.received("GET", "/comments/index"))
        QCOMPARE(r.query.queryItemValue("per-page"), QString("1000"));
    QCOMPARE(commentIds(), idRange(1, 2501));

    CommentsModel *model = m_world.form->m_commentsModel;
    CommentsView *view = ui->commentsView;
    QVERIFY(QTest::qWaitFor([&] { return !model->isBuilding(); }, scaledMs(30000)));
    QList<int> shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        const CommentItem item = model->index(row).data(Qt::UserRole).value<CommentItem>();
        if (item.type == CommentItem::Text)
            shown.append(item.comment->id());
    }
    QCOMPARE(shown, idRange(1, 2501));
    // The last comment is painted where the list ends.
    const int last = rowOf(2501);
    QCOMPARE(last, model->rowCount() - 2);
    QScrollBar *bar = view->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    QTRY_VERIFY(view->viewport()->rect().contains(view->visualRect(model->index(last))));
    QTRY_VERIFY(m_world.form->m_commentsDelegate->hasCachedPicture(last));

    QVERIFY(m_world.service.socketEmit("new_issue_comment",
                                       QJsonObject{{"id_comment", 2502}, {"id_issue", 11}}));
    QTRY_COMPARE(rowOf(2502), model->rowCount() - 2);
    QCOMPARE(commentIds(), idRange(1, 2502));
    QCOMPARE(listRequests(), 3);
}

void CommentsReadingTest::readingStopsWhereTheServiceLies_data()
{
    QTest::addColumn<QString>("lie");
    QTest::addColumn<int>("pageLimit");
    QTest::addColumn<int>("commentLimit");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QList<int>>("shown");

    const int all = CommentsAPI::maxComments;
    QTest::newRow("more pages named, an empty one sent")
        << "empty page" << 500 << all << QStringList{"1", "2"} << QList<int>{1, 2};
    QTest::newRow("the page number does not move on")
        << "same page" << 500 << all << QStringList{"1", "2"} << QList<int>{1, 2};
    QTest::newRow("a page without paging headers")
        << "no headers" << 500 << all << QStringList{"1", "2"} << QList<int>{1, 2};
    // A service that names a million pages.
    QTest::newRow("pages without end, the page limit")
        << "endless" << 4 << all << QStringList{"1", "2", "3", "4"} << idRange(1, 8);
    QTest::newRow("pages without end, the comment limit")
        << "endless" << 500 << 5 << QStringList{"1", "2", "3"} << idRange(1, 6);
}

// A service that names more pages than it has: the reading stops, and the comments read
// show.
void CommentsReadingTest::readingStopsWhereTheServiceLies()
{
    QFETCH(QString, lie);
    QFETCH(int, pageLimit);
    QFETCH(int, commentLimit);
    QFETCH(QStringList, asked);
    QFETCH(QList<int>, shown);
    QList<Reply> pages{listPage(comments(11, {1, 2}), 1, 5)};
    if (lie == "empty page")
        pages << listPage({}, 2, 5);
    else if (lie == "same page")
        pages << listPage(comments(11, {1, 2}), 1, 5);
    else if (lie == "no headers")
        pages << Reply::withJson(200, QJsonObject{{"comments", comments(11, {3, 4})}});
    pages.last().times = 1;
    for (int p = 2; lie == "endless" && p <= 6; ++p)
        pages << listPage(commentRange(11, 2 * p - 1, 2 * p), p, 1000000);
    for (const Reply &reply : qAsConst(pages))
        QVERIFY(m_world.service.script("GET", "/comments/index", reply));
    // Whatever the client asks for after those: an empty page.
    QVERIFY(m_world.service.script("GET", "/comments/index",
                                   Reply::withJson(200, QJsonObject{{"comments", QJsonArray{}}})));
    m_api->setReadLimits(pageLimit, commentLimit);
    m_world.form->onEnterTicketComments(11);
    QVERIFY(QTest::qWaitFor([&] { return pageShown(); }, scaledMs(10000)));
    QCOMPARE(commentIds(), shown);
    QTRY_VERIFY(!m_world.form->m_commentsModel->isBuilding());
    QVERIFY(rowOf(shown.last()) > 0);
    QVERIFY(!m_api->isBusy());
    QVERIFY(!m_api->awaitsNextPage());
    // Nothing more is asked for.
    QTest::qWait(300);
    QCOMPARE(pagesAsked(), asked);
}

void CommentsReadingTest::failedPageLeavesThePagesRead_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("logged");
    QTest::newRow("status 500") << "500"
                                << "status code  500";
    QTest::newRow("not JSON") << "not json"
                              << "does not parse";
    QTest::newRow("connection dropped") << "dropped"
                                        << "CommentsAPI Error code";
}

// The second of three pages fails: the first page's comments show as the list, the third
// is not asked for, and the failure is logged as a failed list is.
void CommentsReadingTest::failedPageLeavesThePagesRead()
{
    QFETCH(QString, failure);
    QFETCH(QString, logged);
    Reply second = Reply::withBody(200, "<html>not json</html>");
    second.times = 1;
    if (failure == "500") {
        second = Reply::withJson(500, QJsonObject{{"name", "Internal Server Error"}});
        second.times = 1;
    } else if (failure == "dropped") {
        second.destroy = true;
        // The network layer sends a request again on a dropped connection, a few times.
        second.times = 10;
    }
    MessageCapture::clear();
    QVERIFY(m_world.service.script("GET", "/comments/index", listPage(comments(11, {1, 2}), 1, 3)));
    QVERIFY(m_world.service.script("GET", "/comments/index", second));
    QVERIFY(m_world.service.script("GET", "/comments/index", listPage(comments(11, {5, 6}), 3, 3)));
    m_world.form->onEnterTicketComments(11);
    QVERIFY(QTest::qWaitFor([&] { return pageShown(); }, scaledMs(10000)));
    QCOMPARE(commentIds(), QList<int>({1, 2}));
    QTRY_VERIFY(!m_world.form->m_commentsModel->isBuilding());
    QVERIFY(rowOf(2) > rowOf(1) && rowOf(1) > 0);
    QVERIFY(ui->commentsView->updatesEnabled());
    QVERIFY2(MessageCapture::count(logged) > 0, qPrintable(logged));
    QTest::qWait(300);
    const QStringList asked = pagesAsked();
    QCOMPARE(asked.mid(0, 2), QStringList({"1", "2"}));
    QVERIFY2(!asked.contains("3"), qPrintable(asked.join(',')));
    QVERIFY(!m_api->isBusy());
    QCOMPARE(m_api->pagesRead(), 0);
}

void CommentsReadingTest::laterPageOfATicketLeftLandsNowhere_data()
{
    QTest::addColumn<bool>("beingRead"); // else still on its way
    QTest::addColumn<bool>("openAnother");
    QTest::newRow("on its way, left for the ticket list") << false << false;
    QTest::newRow("on its way, another ticket opened") << false << true;
    QTest::newRow("being read, left for the ticket list") << true << false;
    QTest::newRow("being read, another ticket opened") << true << true;
}

// Ticket 101's second page is on its way, or being read, when the user leaves it (or
// opens ticket 102): none of 101's comments land, under 102 or anywhere.
void CommentsReadingTest::laterPageOfATicketLeftLandsNowhere()
{
    QFETCH(bool, beingRead);
    QFETCH(bool, openAnother);
    QVERIFY(m_world.service.script("GET", "/comments/index", listPage(comments(11, {1, 2}), 1, 2)));
    Reply second = listPage(comments(11, {3, 4}), 2, 2);
    second.silent = !beingRead;
    QVERIFY(m_world.service.script("GET", "/comments/index", second));
    QVERIFY(m_world.service.script(
        "GET", "/comments/index",
        Reply::withJson(200, QJsonObject{{"comments", comments(12, {7, 8})}})));
    QList<QList<int>> lists;
    QObject::connect(m_comments, &EntityCollection::allUpdated, this,
                     [&] { lists.append(commentIds()); });
    // The second page's reading waits once the first page is read and the second asked.
    std::unique_ptr<PoolHold> hold;
    if (beingRead) {
        QObject::connect(m_api, &BaseAPI::finished, this, [&] {
            if (!hold)
                hold = std::make_unique<PoolHold>(m_api->threadPool());
        });
    }
    m_world.form->onEnterTicketComments(11);
    QTRY_COMPARE(pagesAsked(), QStringList({"1", "2"}));
    if (beingRead)
        QTRY_VERIFY(m_api->isParsing());
    QVERIFY(!pageShown());
    if (openAnother)
        m_world.form->onEnterTicketComments(12);
    else
        m_world.form->onLeaveTicketComments();
    if (hold)
        hold->release();
    if (openAnother) {
        QVERIFY(QTest::qWaitFor([&] { return pageShown(); }, scaledMs(10000)));
        QCOMPARE(commentIds(), QList<int>({7, 8}));
    }
    m_api->threadPool()->waitForDone();
    QTest::qWait(300);
    QVERIFY(!m_api->isBusy());
    QCOMPARE(m_api->pagesRead(), 0);
    QCOMPARE(lists, openAnother ? QList<QList<int>>({{7, 8}}) : QList<QList<int>>());
    QCOMPARE(commentIds(), openAnother ? QList<int>({7, 8}) : QList<int>());
    QCOMPARE(pagesAsked(), openAnother ? QStringList({"1", "2", "1"}) : QStringList({"1", "2"}));
    QObject::disconnect(m_api, &BaseAPI::finished, this, nullptr);
    m_comments->disconnect(this);
}

void CommentsReadingTest::listMovingBetweenPagesShowsEachCommentOnce_data()
{
    QTest::addColumn<QList<QList<int>>>("pages");
    QTest::addColumn<QList<int>>("shown");
    // Each comment shows where its last copy came; its text is the last copy's.
    QTest::newRow("a reply pushed the last of a page onto the next")
        << QList<QList<int>>{{1, 2, 3}, {3, 4, 5}, {5, 6}} << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("a page repeated under the next number")
        << QList<QList<int>>{{1, 2}, {1, 2}, {3, 4}} << QList<int>{1, 2, 3, 4};
    QTest::newRow("a comment moved to a later page")
        << QList<QList<int>>{{1, 2, 3}, {4, 2, 5}} << QList<int>{1, 3, 4, 2, 5};
    QTest::newRow("a comment listed twice on one page")
        << QList<QList<int>>{{1, 2, 1}, {3}} << QList<int>{2, 1, 3};
    // What moved onto a page already read is not sent again: the rest shows once.
    QTest::newRow("one comment skipped, another repeated")
        << QList<QList<int>>{{1, 2, 3}, {3, 5, 6}, {6, 7}} << QList<int>{1, 2, 3, 5, 6, 7};
}

// The service's list moves while its pages are read, so pages repeat, skip or reorder
// comments: the list's rows show each comment sent once, in the order of its last copy,
// and its starred sections count once.
void CommentsReadingTest::listMovingBetweenPagesShowsEachCommentOnce()
{
    QFETCH(QList<QList<int>>, pages);
    QFETCH(QList<int>, shown);
    for (int p = 0; p < pages.size(); ++p) {
        QJsonArray list;
        for (int id : pages.at(p))
            list.append(commentOnPage(id, p + 1));
        QVERIFY(m_world.service.script("GET", "/comments/index",
                                       listPage(list, p + 1, pages.size(), 3)));
    }
    QVERIFY(m_world.service.script("GET", "/comments/index",
                                   Reply::withJson(200, QJsonObject{{"comments", QJsonArray{}}})));
    m_world.form->onEnterTicketComments(11);
    QVERIFY(QTest::qWaitFor([&] { return pageShown(); }, scaledMs(10000)));
    QCOMPARE(commentIds(), shown);
    QTRY_VERIFY(!m_world.form->m_commentsModel->isBuilding());
    QCOMPARE(shownIds(), shown);
    for (int id : qAsConst(shown)) {
        int lastPage = 0;
        for (int p = 0; p < pages.size(); ++p)
            lastPage = pages.at(p).contains(id) ? p + 1 : lastPage;
        const CommentItem item =
            m_world.form->m_commentsModel->index(rowOf(id)).data(Qt::UserRole).value<CommentItem>();
        QVERIFY2(item.html.contains(QStringLiteral("comment %1 on page %2").arg(id).arg(lastPage)),
                 qPrintable(item.html));
    }
    QCOMPARE(m_world.form->m_starredSectionCount, shown.contains(3) ? 1 : 0);
    QCOMPARE(pagesAsked().size(), pages.size());
}

// A ticket of 2,100 comments read by pages of 1,000: once the first page is in, another
// client places a reply under comment 5, and the service tells of it over the socket.
// The next pages come from the list moved down a place, so comments 1,000 and 2,000 come
// again at the head of pages 2 and 3: every comment shows once, in order, and the reply
// once.
void CommentsReadingTest::replyPlacedWhileTheListIsReadShowsEachCommentOnce()
{
    const int reply = 5001;
    QVERIFY(m_world.service.script("GET", "/comments/index",
                                   Reply::pagedList("comments", commentRange(11, 1, 2100))));
    QJsonObject placed = comment(reply, 11);
    placed.insert("depth", 2);
    placed.insert("id_parent", 5);
    QVERIFY(m_world.service.script("GET", QStringLiteral("/comments/%1").arg(reply),
                                   Reply::withJson(200, QJsonObject{{"comment", placed}})));
    std::unique_ptr<PoolHold> hold = std::make_unique<PoolHold>(m_api->threadPool());
    m_world.form->onEnterTicketComments(11);
    // Page 1 is in and being read; page 2 is not asked for yet.
    QTRY_VERIFY(m_api->isParsing());
    QCOMPARE(pagesAsked(), QStringList({"1"}));
    QCOMPARE(m_world.service.insertUnder("GET", "/comments/index", 5, placed), 1);
    QVERIFY(m_world.service.socketEmit("new_issue_comment",
                                       QJsonObject{{"id_comment", reply}, {"id_issue", 11}}));
    QTRY_VERIFY(m_comments->indexOf(reply) >= 0);
    hold->release();
    QVERIFY(QTest::qWaitFor([&] { return pageShown(); }, scaledMs(20000)));
    QCOMPARE(pagesAsked(), QStringList({"1", "2", "3"}));
    const QList<int> expected = idRange(1, 2100) << reply;
    QCOMPARE(commentIds(), expected);
    QVERIFY(QTest::qWaitFor([&] { return !m_world.form->m_commentsModel->isBuilding(); },
                            scaledMs(30000)));
    QCOMPARE(shownIds(), expected);
}

void CommentsReadingTest::serviceThatAlwaysNamesOneMorePageShowsEachCommentOnce_data()
{
    QTest::addColumn<int>("pageLimit");
    QTest::newRow("read to a bound of 8 pages") << 8;
    QTest::newRow("read to the bound of 500 pages") << int(CommentsAPI::maxPages);
}

// A ticket of 2,500 comments from a service that names one more page each time and
// answers a page past the end with the last one: the reading stops at its bound, and the
// last page's comments show once.
void CommentsReadingTest::serviceThatAlwaysNamesOneMorePageShowsEachCommentOnce()
{
    QFETCH(int, pageLimit);
    QVERIFY(
        m_world.service.script("GET", "/comments/index",
                               Reply::pagedWithoutEndList("comments", commentRange(11, 1, 2500))));
    m_api->setReadLimits(pageLimit, CommentsAPI::maxComments);
    m_world.form->onEnterTicketComments(11);
    QVERIFY(QTest::qWaitFor([&] { return pageShown(); }, scaledMs(20000 + 100 * pageLimit)));
    QCOMPARE(pagesAsked().size(), pageLimit);
    QCOMPARE(pagesAsked().last(), QString::number(pageLimit));
    QCOMPARE(commentIds(), idRange(1, 2500));
    QVERIFY(QTest::qWaitFor([&] { return !m_world.form->m_commentsModel->isBuilding(); },
                            scaledMs(30000)));
    QCOMPARE(shownIds(), idRange(1, 2500));
}

TAVO_TEST_MAIN(CommentsReadingTest)
#include "tst_commentsreading.moc"

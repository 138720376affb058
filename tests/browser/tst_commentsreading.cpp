// A ticket's comment list is read off the GUI thread: on a real main page against the
// stand-in over TLS, with the reading held back, a list read for a ticket left or
// replaced changes nothing, and comments that changed while a list was read are fetched
// during it stay.
#include "commentspageworld.h"
#include "testmain.h"

#include "api/commentsapi.h"
#include "browser/mainformui.h"
#include "comments/commentitem.h"
#include "comments/commentsmodel.h"
#include "model/comment.h"
#include "model/entitycollection.h"
#include "taskbar/currenttaskbar.h"
#include "tracking/task.h"

#include <QRunnable>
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

private:
    QList<int> commentIds() const;
    int listRequests();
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

TAVO_TEST_MAIN(CommentsReadingTest)
#include "tst_commentsreading.moc"

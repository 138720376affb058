// The comments page of a real main page under the test X server: the stand-in
// service over TLS (test CA trusted in this process only) and its socket.io server.
#include "commentspageworld.h"
#include "mainformtestsupport.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"
#include "testca.h"
#include "testhome.h"

#include "api/appinitapi.h"
#include "api/neweventapi.h"
#include "api/socketio.h"
#include "api/ticketsapi.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "comments/commentaudiolabel.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "comments/linkifier.h"
#include "editors/commenteditor.h"
#include "editors/commenttextedit.h"
#include "editors/taglabel.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/comment.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/clickablelabel.h"
#include "widgets/combobox.h"
#include "widgets/eventfilters.h"
#include "widgets/hoveringlistview.h"
#include "widgets/pixmaputils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;

namespace {

bool logged(const QString &needle)
{
    return MessageCapture::count(needle) > 0;
}

QJsonObject ticketJson(int id, int number, const QString &name, int weight, bool starred = false,
                       const QString &tag = QString())
{
    return QJsonObject{
        {"id", id},         {"id_project", 1}, {"number", number},          {"name", name},
        {"status", "open"}, {"is_open", true}, {"priority_weight", weight}, {"is_starred", starred},
        {"is_bug", false},  {"tag1", tag},     {"unread_events", 0}};
}

// The list as the service pages it: one page of 20.
Reply listReply(const QJsonArray &issues)
{
    return Reply::withJson(200, QJsonObject{{"issues", issues}},
                           {{"X-Pagination-Current-Page", "1"},
                            {"X-Pagination-Page-Count", "1"},
                            {"X-Pagination-Per-Page", "20"},
                            {"X-Pagination-Total-Count", QByteArray::number(issues.size())}});
}

QJsonObject userJson(const QString &role)
{
    return QJsonObject{{"id", 1}, {"name", "Ann"}, {"email", "ann@tavo.test"}, {"role", role}};
}

QImage bugIcon(bool isBug, qreal ratio)
{
    const QColor color = isBug ? QColor(196, 69, 18) : QColor(0xc8, 0xc9, 0xc9);
    return PixmapUtils::rotatedBugIcon(QChar(0xE801), QSize(uiMetric(20), uiMetric(20)), color, 0,
                                       0, ratio)
        .toImage();
}

QImage priorityIcon(int index, qreal ratio)
{
    return PixmapUtils::svgIcon(QStringLiteral(":/assets/images/priorities/%1.svg").arg(index),
                                QSize(uiMetric(20), uiMetric(20)), 0, ratio)
        .toImage();
}

// Counts the key presses that reach the watched widget.
class KeySpy : public QObject
{
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() != Qt::Key_Alt)
            ++presses;
        return false;
    }
};

} // namespace

class CommentsPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // First: the engine belongs to the process.
    void linkEngineIsReadyBeforeATicketOpens();
    void enteringAsksCommentsAndFillsHeader_data();
    void enteringAsksCommentsAndFillsHeader();
    void unknownTicketOrOfflineOpensNothing();
    void singleEscShowsHintAndDoubleEscLeaves();
    void doubleEscWorksAtEveryVisit();
    void pageKeysWhateverHasTheFocus_data();
    void pageKeysWhateverHasTheFocus();
    void leavingRestoresReplacedFilter();
    void socketComment_data();
    void socketComment();
    void commentRowsOnThePage();
    void manyCommentsOpenAtTheirEnd_data();
    void manyCommentsOpenAtTheirEnd();
    void lateRepliesAfterLeavingAreDropped();
    void priorityKeys_data();
    void priorityKeys();
    void starFollowsTheService();
    void lateStarAnswerLeavesOtherTicket();
    void bugFollowsTheService();
    void categoriesOfTheTicketsProject();
    void returnFromManageCategories();
    void commentLinks_data();
    void commentLinks();

private:
    MainFormUi *ui() const { return m_form->ui; }
    bool enter(int ticketId);
    bool connectSocket() { return m_world.connectSocket(); }
    QStringList openedLinks() const { return MainFormTestSupport::openedLinks(m_openLog); }
    int requestCount(const QByteArray &method, const QString &path);
    // Where a real key press goes.
    QWidget *focused() const { return m_form->focusWidget(); }

    CommentsPageWorld m_world;
    StandInService &m_service = m_world.service;
    std::unique_ptr<SocketIO> &m_socket = m_world.socket;
    std::unique_ptr<MainForm> &m_form = m_world.form;
    QString &m_openLog = m_world.openLog;
};

void CommentsPageTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    const QString error = m_world.setUp(userJson("owner"), QRect(0, 0, 1200, 900));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void CommentsPageTest::init()
{
    QVERIFY(m_service.reset());
    QFile::remove(m_openLog);
    Globals *g = Globals::instance();
    g->options()->user()->fromJson(userJson("owner"));
    const QJsonArray listed{ticketJson(11, 101, "Fix the login", 24, false, "ui"),
                            ticketJson(12, 102, "Write docs", 27, true)};
    g->tickets()->setFromJson(listed);
    // Leaving the page queries the list again: the service lists the same tickets.
    QVERIFY(m_service.script("GET", "/issues", listReply(listed)));
    QVERIFY(connectSocket());
    MessageCapture::clear();
}

void CommentsPageTest::cleanup()
{
    if (m_form && m_form->m_openedTicketId != -1)
        m_form->onLeaveTicketComments();
    if (m_form) {
        m_form->m_replacedTicketFilter = -1;
        m_form->m_ticketToOpen = -1;
        // Leaving queries the list again; its answer must not land in the next case.
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 5000);
    }
}

void CommentsPageTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool CommentsPageTest::enter(int ticketId)
{
    m_form->onEnterTicketComments(ticketId);
    return QTest::qWaitFor(
        [&] { return ui()->ticketsStackedWidget->currentWidget() == ui()->ticketCommentsPage; },
        5000);
}

int CommentsPageTest::requestCount(const QByteArray &method, const QString &path)
{
    return m_service.received(method, path).size();
}

void CommentsPageTest::enteringAsksCommentsAndFillsHeader_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<bool>("warned");

    QTest::newRow("owner") << "owner" << 24 << 3 << false;
    QTest::newRow("member") << "member" << 29 << 8 << false;
    QTest::newRow("weight below the scale") << "owner" << 21 << 1 << true;
    QTest::newRow("weight above the scale") << "owner" << 35 << 8 << true;
}

void CommentsPageTest::enteringAsksCommentsAndFillsHeader()
{
    QFETCH(QString, role);
    QFETCH(int, weight);
    QFETCH(int, shownIndex);
    QFETCH(bool, warned);
    Globals::instance()->options()->user()->fromJson(userJson(role));
    Globals::instance()->tickets()->setFromJson(
        QJsonArray{ticketJson(11, 101, "Fix the login", weight, false, "ui")});
    QVERIFY(m_service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", QJsonArray{}}})));

    QVERIFY(enter(11));
    const auto asked = m_service.received("GET", "/comments/index");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().query.queryItemValue("number"), QStringLiteral("101"));
    QCOMPARE(m_form->openedTicketId(), 11);

    QCOMPARE(ui()->number->text(), QStringLiteral("101"));
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Fix the login"));
    QVERIFY(Globals::instance()->ticketById(11));
    QCOMPARE(ui()->tag->text(), Globals::instance()->ticketById(11)->tag1());
    QVERIFY(!ui()->tag->text().isEmpty());
    QVERIFY(ui()->tag->isVisible());
    QVERIFY(ui()->projectLogo->isVisible());
    QCOMPARE(ui()->star->text(), QString(QChar(0xE814)));
    QCOMPARE(m_form->m_priorityRow, 8 - shownIndex);
    QCOMPARE(ui()->priorityLabel->normalPixmap().toImage(),
             priorityIcon(shownIndex, m_form->devicePixelRatioF()));
    QCOMPARE(logged("something is off with ticket 101 priority"), warned);

    const bool owner = role == "owner";
    QCOMPARE(ui()->priorityLabel->isEnabled(), owner);
    QCOMPARE(ui()->bug->isEnabled(), owner);
    QCOMPARE(ui()->tag->isEnabled(), owner);
    QCOMPARE(ui()->ticketNameLabel->isReadOnly(), !owner);
    QVERIFY(ui()->star->isEnabled());
}

void CommentsPageTest::unknownTicketOrOfflineOpensNothing()
{
    m_form->onEnterTicketComments(999);
    m_form->onEnterTicketComments(-5);
    m_form->onEnterTicketComments(static_cast<const Ticket *>(nullptr));
    QCOMPARE(m_form->openedTicketId(), -1);

    QSignalSpy closed(m_socket.get(), &SocketIO::socketClosed);
    m_socket->disconnect();
    QVERIFY(!m_socket->isConnected());
    m_form->onEnterTicketComments(12);
    // The header shows the ticket, but without the socket the page stays closed.
    QCOMPARE(ui()->number->text(), QStringLiteral("102"));
    QCOMPARE(m_form->openedTicketId(), -1);
    QTest::qWait(200);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
    QCOMPARE(requestCount("GET", "/comments/index"), 0);
    QVERIFY(connectSocket());
}

void CommentsPageTest::singleEscShowsHintAndDoubleEscLeaves()
{
    QVERIFY(enter(11));
    QLabel *frame = m_form->findChild<QLabel *>("commentEditorStatusFrame");
    QVERIFY(frame);
    QVERIFY(!frame->isVisible());

    // The composer's input holds the focus; the page's keys still reach the page.
    QCOMPARE(m_form->focusWidget(), ui()->commentEditor->textEdit());
    QElapsedTimer shown;
    QTest::keyClick(focused(), Qt::Key_Escape);
    shown.start();
    QVERIFY(frame->isVisible());
    QCOMPARE(m_form->m_statusLabel->text(), QStringLiteral("Double-ESC to exit"));
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);
    const QRect viewport(ui()->commentsView->viewport()->mapTo(ui()->ticketCommentsPage, QPoint()),
                         ui()->commentsView->viewport()->size());
    QVERIFY(viewport.contains(frame->geometry()));
    QCOMPARE(frame->geometry().bottom(), viewport.bottom());

    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 3000);
    QVERIFY(shown.elapsed() >= 700);
    QCOMPARE(m_form->m_statusLabel->text(), QString());
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);

    QTest::keyClick(focused(), Qt::Key_Escape);
    QTest::keyClick(focused(), Qt::Key_Escape);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
    QCOMPARE(m_form->openedTicketId(), -1);
    QVERIFY(logged("Double Esc on ticketsComment"));
}

void CommentsPageTest::doubleEscWorksAtEveryVisit()
{
    QLabel *frame = m_form->findChild<QLabel *>("commentEditorStatusFrame");
    QVERIFY(frame);
    for (int visit = 1; visit <= 3; ++visit) {
        QVERIFY(enter(11));
        QVERIFY2(!frame->isVisible(), qPrintable(QString("visit %1").arg(visit)));
        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(frame->isVisible());
        QCOMPARE(m_form->m_statusLabel->text(), QStringLiteral("Double-ESC to exit"));
        QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);
        QTest::keyClick(focused(), Qt::Key_Escape);
        QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
        QVERIFY(!frame->isVisible());
        QCOMPARE(m_form->m_statusLabel->text(), QString());
        QTRY_VERIFY(!m_form->m_ticketsApi->isBusy());
    }

    // Left another way while armed: the next visit starts unarmed, without the hint.
    QVERIFY(enter(11));
    QTest::keyClick(focused(), Qt::Key_Escape);
    QVERIFY(frame->isVisible());
    m_form->onLeaveTicketComments();
    QVERIFY(!frame->isVisible());
    QTRY_VERIFY(!m_form->m_ticketsApi->isBusy());
    QVERIFY(enter(11));
    QTest::keyClick(focused(), Qt::Key_Escape);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);
    QVERIFY(frame->isVisible());
}

void CommentsPageTest::pageKeysWhateverHasTheFocus_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("composer") << "composer";
    QTest::newRow("comment list, clicked") << "list";
    QTest::newRow("ticket name field") << "name";
}

void CommentsPageTest::pageKeysWhateverHasTheFocus()
{
    QFETCH(QString, focus);
    QVERIFY(enter(11));
    QWidget *target = ui()->commentEditor->textEdit();
    if (focus == "list") {
        QWidget *viewport = ui()->commentsView->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->rect().center());
        target = ui()->commentsView;
    } else if (focus == "name") {
        ui()->ticketNameLabel->setFocus();
        target = ui()->ticketNameLabel;
    }
    QTRY_COMPARE(m_form->focusWidget(), target);
    QLabel *frame = m_form->findChild<QLabel *>("commentEditorStatusFrame");

    // The keys go where a real press goes: to the widget with the focus.
    QTest::keyClick(target, Qt::Key_5, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/priority"), 1, 5000);
    QCOMPARE(m_service.received("PUT", "/issues/priority")
                 .first()
                 .json()
                 .value("priority_weight")
                 .toInt(),
             26);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(frame->isVisible());
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);
    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
    QVERIFY(!frame->isVisible());
    QCOMPARE(MessageCapture::count("Double Esc on ticketsComment"), 1);
}

void CommentsPageTest::leavingRestoresReplacedFilter()
{
    // A look-up by number switched "Open" to "Closed" to find the ticket.
    ui()->ticketFilter->setCurrentIndex(2);
    m_form->m_replacedTicketFilter = 1;
    QVERIFY(enter(11));
    QSignalSpy changed(ui()->ticketFilter, &ComboBox::currentIndexChanged);
    m_form->onLeaveTicketComments();
    QCOMPARE(ui()->ticketFilter->currentIndex(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_form->m_replacedTicketFilter, -1);
    QVERIFY(logged("onLeaveTicketComments::changeStatusOnLeave:"));

    // Nothing replaced, or a ticket waiting to be opened: the filter stays.
    ui()->ticketFilter->setCurrentIndex(2);
    QVERIFY(enter(11));
    m_form->onLeaveTicketComments();
    QCOMPARE(ui()->ticketFilter->currentIndex(), 2);
    // The list asked for on leaving has answered; the ticket to open waits for the next.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 5000);
    m_form->m_replacedTicketFilter = 1;
    m_form->m_ticketToOpen = 12;
    QVERIFY(enter(11));
    m_form->onLeaveTicketComments();
    QCOMPARE(ui()->ticketFilter->currentIndex(), 2);
    QCOMPARE(m_form->m_replacedTicketFilter, 1);
    ui()->ticketFilter->setCurrentIndex(1);
}

void CommentsPageTest::socketComment_data()
{
    QTest::addColumn<QJsonObject>("event");
    QTest::addColumn<QString>("fetched"); // the comment path asked for, or empty

    QTest::newRow("open ticket") << QJsonObject{{"id_comment", 555}, {"id_issue", 11}}
                                 << "/comments/555";
    QTest::newRow("another listed ticket")
        << QJsonObject{{"id_comment", 556}, {"id_issue", 12}} << "";
    QTest::newRow("unknown ticket") << QJsonObject{{"id_comment", 557}, {"id_issue", 77}} << "";
    QTest::newRow("negative ticket") << QJsonObject{{"id_comment", 558}, {"id_issue", -1}} << "";
    QTest::newRow("ticket beyond int")
        << QJsonObject{{"id_comment", 559}, {"id_issue", 4294967307.0}} << "";
    QTest::newRow("negative comment") << QJsonObject{{"id_comment", -3}, {"id_issue", 11}} << "";
    QTest::newRow("no comment id") << QJsonObject{{"id_issue", 11}} << "";
}

void CommentsPageTest::socketComment()
{
    QFETCH(QJsonObject, event);
    QFETCH(QString, fetched);
    QVERIFY(enter(11));
    m_service.reset();
    // The comments read again after an added one.
    QVERIFY(m_service.script(
        "GET", "/comments/index",
        Reply::withJson(200, QJsonObject{{"comments", QJsonArray{QJsonObject{
                                                          {"id", 555}, {"id_issue", 11}}}}})));

    QVERIFY(m_service.socketEmit("new_issue_comment", event));
    // Every event re-reads the unread counts: the sign that it was handled.
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/issues/with-unread-events") == 1, 5000);
    if (!fetched.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", fetched) == 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_form->m_comments->indexOf(555) >= 0, 5000);
    } else {
        QTest::qWait(200);
    }
    // A comment added to the shown ticket makes its own rows: the list is not read again.
    QTest::qWait(300);
    int commentRequests = 0;
    for (const auto &r : m_service.received()) {
        if (r.apiPath.startsWith("/comments/"))
            ++commentRequests;
    }
    QCOMPARE(commentRequests, fetched.isEmpty() ? 0 : 1);
    QCOMPARE(requestCount("GET", "/comments/index"), 0);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);
}

namespace {
QJsonObject pageComment(int id, const QString &text, const QJsonArray &files = {})
{
    return QJsonObject{{"id", id},
                       {"id_issue", 11},
                       {"id_user", 5},
                       {"depth", 1},
                       {"is_read", true},
                       {"is_active", true},
                       {"author_name", "Ada"},
                       {"text", text},
                       {"comment_files", files}};
}

int rowWith(QAbstractItemModel *model, const QString &text, int type = CommentItem::Text)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        const CommentItem item = model->index(row, 0).data(Qt::UserRole).value<CommentItem>();
        if (item.type == type && item.html.contains(text))
            return row;
    }
    return -1;
}
} // namespace

void CommentsPageTest::commentRowsOnThePage()
{
    const QJsonArray voice{QJsonObject{
        {"id", 7},
        {"is_audio", true},
        {"duration", 4000},
        {"info", QJsonObject{{"file", QJsonObject{{"url", "https://127.0.0.1:9/v.ogg"}}}}}}};
    const QJsonArray first{pageComment(1, "<div>hello page</div>"),
                           pageComment(2, "<div class=\"bu-file\" data-id=\"7\"></div>", voice)};
    QVERIFY(m_service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", first}})));
    QVERIFY(enter(11));
    CommentsView *view = ui()->commentsView;
    CommentsModel *model = m_form->m_commentsModel;
    CommentItemCacheDelegate *delegate = m_form->m_commentsDelegate;
    QCOMPARE(view->model(), model);
    QCOMPARE(view->itemDelegate(), delegate);
    // The rows are built a few at a time from the event loop once the reply is in.
    int text = -1;
    int voiceRow = -1;
    QTRY_VERIFY_WITH_TIMEOUT((text = rowWith(model, "hello page")) > 0 &&
                                 (voiceRow = rowWith(model, QString(), CommentItem::Voice)) > 0,
                             5000);
    // The rows are painted: the text row's picture is kept, the voice row has its player.
    QTRY_VERIFY_WITH_TIMEOUT(delegate->hasCachedPicture(text), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CommentAudioLabel *>(delegate->player(voiceRow)), 5000);
    QVERIFY(delegate->player(voiceRow)->isVisible());

    // A comment arriving over the socket makes only its own rows: the others stay.
    QJsonArray second = first;
    second.append(pageComment(555, "<div>from the socket</div>"));
    QVERIFY(m_service.script("GET", "/comments/555",
                             Reply::withJson(200, QJsonObject{{"comment", second.last()}})));
    QVERIFY(m_service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", second}})));
    QSignalSpy rebuilds(model, &CommentsModel::parsingFinished);
    QSignalSpy inserted(model, &CommentsModel::rowsInserted);
    QVERIFY(m_service.socketEmit("new_issue_comment",
                                 QJsonObject{{"id_comment", 555}, {"id_issue", 11}}));
    QTRY_VERIFY_WITH_TIMEOUT(rowWith(model, "from the socket") > 0, 5000);
    QTest::qWait(200);
    QCOMPARE(rebuilds.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QVERIFY(delegate->hasCachedPicture(text));
    QVERIFY(qobject_cast<CommentAudioLabel *>(delegate->player(voiceRow)));
    QVERIFY(view->updatesEnabled());
    const int added = rowWith(model, "from the socket");
    QTRY_VERIFY_WITH_TIMEOUT(delegate->hasCachedPicture(added), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(delegate->player(rowWith(model, QString(), CommentItem::Voice)), 5000);

    // Entering another ticket leaves no player of this one.
    view->resetSelection();
    m_form->onEnterTicketComments(12);
    QCOMPARE(delegate->playerCount(), 0);
    QCOMPARE(view->viewport()->findChildren<CommentAudioLabel *>().size(), 0);
    QVERIFY(Globals::instance()->commentLinks().isEmpty());
}

void CommentsPageTest::manyCommentsOpenAtTheirEnd_data()
{
    QTest::addColumn<int>("scrolledUp");
    QTest::newRow("at the end") << 0;
    QTest::newRow("scrolled up") << 150;
}

void CommentsPageTest::manyCommentsOpenAtTheirEnd()
{
    // Many comments of one to a few lines: more than the first screen takes.
    QFETCH(int, scrolledUp);
    QJsonArray comments;
    for (int i = 0; i < 300; ++i)
        comments.append(pageComment(i + 1, QStringLiteral("<div>comment %1 %2</div>")
                                               .arg(i)
                                               .arg(QString("word ").repeated(5 + (i * 37) % 60))));
    QVERIFY(m_service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", comments}})));
    CommentsView *view = ui()->commentsView;
    CommentsModel *model = m_form->m_commentsModel;
    CommentItemCacheDelegate *delegate = m_form->m_commentsDelegate;
    QScrollBar *bar = view->verticalScrollBar();
    const auto rowOf = [&](int commentId) {
        for (int row = 0; row < model->rowCount(); ++row) {
            const CommentItem item = model->index(row, 0).data(Qt::UserRole).value<CommentItem>();
            if (item.type == CommentItem::Text && item.comment->id() == commentId)
                return row;
        }
        return -1;
    };
    const int column = view->commentColumn().center().x();
    // Once the first screen's rows are shown, before the rows above them come in, the
    // reader may scroll up a little; the comment at the top of the view is noted.
    int topComment = -1;
    int topY = 0;
    int shownRows = 0;
    bool endShown = false;
    QMetaObject::Connection shown = connect(
        model, &CommentsModel::parsingFinished, this,
        [&] {
            shownRows = model->rowCount();
            view->doItemsLayout();
            endShown = bar->value() == bar->maximum() && bar->maximum() > 0;
            bar->setValue(bar->value() - scrolledUp);
            const QModelIndex top = view->indexAt(QPoint(column, 0));
            const CommentItem item = top.data(Qt::UserRole).value<CommentItem>();
            topComment = item.comment ? int(item.comment->id()) : -1;
            topY = view->visualRect(top).top();
        },
        Qt::QueuedConnection);
    QVERIFY(enter(11));
    QVERIFY(QTest::qWaitFor([&] { return topComment > 0; }, 10000));
    disconnect(shown);
    QVERIFY(endShown);
    QVERIFY(shownRows < 100);
    QVERIFY(topComment > 300 - CommentsModel::firstScreenComments);
    QVERIFY(QTest::qWaitFor([&] { return !model->isBuilding(); }, 20000));
    QVERIFY(model->rowCount() > 300);
    // The rows above came in without moving what the reader sees; the rows far from the
    // view are measured meanwhile, and the view still does not move.
    const auto inPlace = [&] {
        const int row = rowOf(topComment);
        return scrolledUp == 0 ? bar->value() == bar->maximum()
                               : row >= 0 && view->visualRect(model->index(row, 0)).top() == topY;
    };
    QVERIFY(inPlace());
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (delegate->isEstimated(row))
                    return false;
            }
            return true;
        },
        20000));
    QTest::qWait(400);
    QVERIFY(inPlace());
    // Every row is laid out at its measured height, and the kept pictures of the rows on
    // screen are as high as their rows.
    QStyleOptionViewItem option;
    option.initFrom(view);
    for (int row = 2; row < model->rowCount() - 2; ++row) {
        const QModelIndex index = model->index(row, 0);
        QCOMPARE(view->visualRect(index).height(), delegate->sizeHint(option, index).height());
    }
    view->viewport()->repaint();
    int kept = 0;
    for (int row = 2; row < model->rowCount() - 2; ++row) {
        const QRect r = view->visualRect(model->index(row, 0));
        const QPixmap *picture = delegate->pictureCache().find(row);
        if (!picture || !r.intersects(view->viewport()->rect()))
            continue;
        ++kept;
        QCOMPARE(qRound(picture->height() / picture->devicePixelRatioF()), r.height());
    }
    QVERIFY(kept > 5);
}

void CommentsPageTest::lateRepliesAfterLeavingAreDropped()
{
    // A comment asked over the socket answers after the page was left.
    QVERIFY(enter(11));
    QVERIFY(m_service.script("GET", "/comments/600", [] {
        Reply r = Reply::withJson(
            200, QJsonObject{{"comment", QJsonObject{{"id", 600}, {"id_issue", 11}}}});
        r.delayMs = 400;
        return r;
    }()));
    QVERIFY(m_service.socketEmit("new_issue_comment",
                                 QJsonObject{{"id_comment", 600}, {"id_issue", 11}}));
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/comments/600") == 1, 5000);
    m_form->onLeaveTicketComments();
    QTest::qWait(700);
    QCOMPARE(m_form->m_comments->indexOf(600), -1);

    // The ticket's comments answer after the page was left: the list stays.
    Reply slow = Reply::withJson(
        200, QJsonObject{{"comments", QJsonArray{QJsonObject{{"id", 601}, {"id_issue", 11}}}}});
    slow.delayMs = 400;
    QVERIFY(m_service.script("GET", "/comments/index", slow));
    m_form->onEnterTicketComments(11);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/comments/index") >= 2, 5000);
    m_form->onLeaveTicketComments();
    QTest::qWait(700);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
    QCOMPARE(m_form->m_comments->indexOf(601), -1);

    // Another ticket entered before the first answered: only its page opens.
    m_form->onEnterTicketComments(11);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/comments/index") >= 3, 5000);
    QVERIFY(m_service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", QJsonArray{}}})));
    QVERIFY(enter(12));
    QCOMPARE(m_form->openedTicketId(), 12);
    QCOMPARE(ui()->number->text(), QStringLiteral("102"));
    QTest::qWait(500);
    QCOMPARE(m_form->m_comments->indexOf(601), -1);
}

void CommentsPageTest::priorityKeys_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("weight"); // sent, or 0 for nothing
    QTest::addColumn<int>("index");  // shown afterwards

    QTest::newRow("Alt+1") << "owner" << int(Qt::Key_1) << 22 << 1;
    QTest::newRow("Alt+5") << "owner" << int(Qt::Key_5) << 26 << 5;
    QTest::newRow("Alt+8") << "owner" << int(Qt::Key_8) << 29 << 8;
    QTest::newRow("Alt+9") << "owner" << int(Qt::Key_9) << 0 << 3;
    QTest::newRow("Alt+0") << "owner" << int(Qt::Key_0) << 0 << 3;
    QTest::newRow("member Alt+1") << "member" << int(Qt::Key_1) << 0 << 3;
}

void CommentsPageTest::priorityKeys()
{
    QFETCH(QString, role);
    QFETCH(int, key);
    QFETCH(int, weight);
    QFETCH(int, index);
    Globals::instance()->options()->user()->fromJson(userJson(role));
    QVERIFY(enter(11));
    const int listed = requestCount("GET", "/issues");
    // A handled key never reaches the widget with the focus.
    KeySpy spy;
    QWidget *target = focused();
    target->installEventFilter(&spy);

    QTest::keyClick(target, Qt::Key(key), Qt::AltModifier);
    target->removeEventFilter(&spy);
    QCOMPARE(spy.presses, weight ? 0 : 1);
    if (weight) {
        QTRY_VERIFY_WITH_TIMEOUT(requestCount("PUT", "/issues/priority") == 1, 5000);
        const auto sent = m_service.received("PUT", "/issues/priority").first();
        QCOMPARE(sent.query.queryItemValue("id"), QStringLiteral("11"));
        QCOMPARE(sent.json().value("priority_weight").toInt(), weight);
        QTRY_COMPARE_WITH_TIMEOUT(m_form->m_priorityRow, 8 - index, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ui()->priorityLabel->normalPixmap().toImage(),
                                  priorityIcon(index, m_form->devicePixelRatioF()), 5000);
        // The page stays: no list query, no second entry.
        QTest::qWait(300);
        QCOMPARE(requestCount("GET", "/issues"), listed);
        QCOMPARE(requestCount("GET", "/comments/index"), 1);
        QCOMPARE(m_form->m_ticketToOpen, -1);
        QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);
        QCOMPARE(m_form->openedTicketId(), 11);
        QCOMPARE(m_form->m_priorityRow, 8 - index);
    } else {
        QTest::qWait(200);
        QCOMPARE(requestCount("PUT", "/issues/priority"), 0);
        QCOMPARE(m_form->m_priorityRow, 8 - index);
    }
}

void CommentsPageTest::starFollowsTheService()
{
    // Anyone may star, and the star shows what the service answered.
    Globals::instance()->options()->user()->fromJson(userJson("member"));
    QVERIFY(enter(11));
    // Once starred, the service lists the ticket starred; the page is opened again
    // from that list.
    QVERIFY(m_service.script("GET", "/issues",
                             listReply({ticketJson(11, 101, "Fix the login", 24, true, "ui"),
                                        ticketJson(12, 102, "Write docs", 27, true)})));
    QTest::mouseClick(ui()->star, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("PUT", "/issues/starred") == 1, 5000);
    auto sent = m_service.received("PUT", "/issues/starred").first();
    QCOMPARE(sent.query.queryItemValue("id"), QStringLiteral("11"));
    QCOMPARE(sent.json().value("is_starred"), QJsonValue(true));
    QTRY_COMPARE_WITH_TIMEOUT(ui()->star->text(), QString(QChar(0xE811)), 5000);
    QCOMPARE(ui()->star->textColor(), QColor(196, 69, 18));
    QVERIFY(Globals::instance()->ticketById(11)->isStarred());
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/issues") == 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_ticketToOpen, -1, 5000);
    QCOMPARE(m_form->openedTicketId(), 11);
    QCOMPARE(ui()->star->text(), QString(QChar(0xE811)));

    // The service refuses to unstar: the star stays.
    QVERIFY(m_service.script(
        "PUT", "/issues/starred",
        Reply::withJson(200,
                        QJsonObject{{"issue", ticketJson(11, 101, "Fix the login", 24, true)}})));
    QTest::mouseClick(ui()->star, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("PUT", "/issues/starred") == 2, 5000);
    QCOMPARE(m_service.received("PUT", "/issues/starred").last().json().value("is_starred"),
             QJsonValue(false));
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/issues") == 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_ticketToOpen, -1, 5000);
    QTest::qWait(200);
    QCOMPARE(ui()->star->text(), QString(QChar(0xE811)));
}

void CommentsPageTest::lateStarAnswerLeavesOtherTicket()
{
    QVERIFY(enter(11));
    Reply slow = Reply::withJson(
        200, QJsonObject{{"issue", ticketJson(11, 101, "Fix the login", 24, true)}});
    slow.delayMs = 400;
    QVERIFY(m_service.script("PUT", "/issues/starred", slow));
    QTest::mouseClick(ui()->star, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("PUT", "/issues/starred") == 1, 5000);
    Globals::instance()->tickets()->at(1)->fromJson(ticketJson(12, 102, "Write docs", 27, false));
    QVERIFY(enter(12));
    QTest::qWait(700);
    QCOMPARE(ui()->star->text(), QString(QChar(0xE814)));
    QVERIFY(Globals::instance()->ticketById(11)->isStarred());
}

void CommentsPageTest::bugFollowsTheService()
{
    QVERIFY(enter(11));
    const qreal ratio = m_form->devicePixelRatioF();
    QCOMPARE(ui()->bug->normalPixmap().toImage(), bugIcon(false, ratio));
    QJsonObject bug = ticketJson(11, 101, "Fix the login", 24);
    bug.insert("is_bug", true);
    QVERIFY(
        m_service.script("PUT", "/issues/11", Reply::withJson(200, QJsonObject{{"issue", bug}})));
    QTest::mouseClick(ui()->bug, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("PUT", "/issues/11") == 1, 5000);
    QCOMPARE(m_service.received("PUT", "/issues/11").first().json().value("is_bug").toInt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ui()->bug->normalPixmap().toImage(), bugIcon(true, ratio), 5000);
    QVERIFY(Globals::instance()->ticketById(11)->isBug());

    // A member cannot reach it.
    Globals::instance()->options()->user()->fromJson(userJson("member"));
    QVERIFY(enter(12));
    QTest::mouseClick(ui()->bug, Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(requestCount("PUT", "/issues/12"), 0);
}

void CommentsPageTest::categoriesOfTheTicketsProject()
{
    const QJsonArray categories{QJsonObject{{"id", 5}, {"name", "Ui"}, {"cnt_use", 3}},
                                QJsonObject{{"id", 6}, {"name", "Api"}, {"cnt_use", 0}}};
    QVERIFY(m_service.script("GET", "/categories",
                             Reply::withJson(200, QJsonObject{{"categories", categories}})));
    // Under "All projects" the ticket's own project gives the categories.
    m_form->m_currentProjectId = -2;
    QVERIFY(enter(11));
    QTRY_VERIFY_WITH_TIMEOUT(m_form->m_categoryIds == QList<int>({5, 6}), 5000);
    const auto asked = m_service.received("GET", "/categories");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().query.queryItemValue("filters[id_project]"), QStringLiteral("1"));
    QCOMPARE(asked.first().query.queryItemValue("filters[is_auto]"), QStringLiteral("0"));
    QCOMPARE(m_form->m_categoryNames, QStringList({"Ui", "Api"}));
    QCOMPARE(m_form->m_categoryUseCounts, QList<int>({3, 0}));

    // An answer for a project no longer asked for changes nothing.
    Reply slow = Reply::withJson(200, QJsonObject{{"categories", QJsonArray{}}});
    slow.delayMs = 300;
    QVERIFY(m_service.script("GET", "/categories", slow));
    m_form->onUpdateCategory(0);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/categories") == 2, 5000);
    m_form->m_currentProjectId = 4;
    QTest::qWait(600);
    QCOMPARE(m_form->m_categoryIds, QList<int>({5, 6}));

    // No project at all: nothing is asked.
    m_form->m_currentProjectId = -2;
    m_form->onLeaveTicketComments();
    m_form->onUpdateCategory(0);
    QTest::qWait(200);
    QCOMPARE(requestCount("GET", "/categories"), 2);
}

void CommentsPageTest::returnFromManageCategories()
{
    QVERIFY(enter(11));
    m_form->onManageCategories();
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->manageCategoriesPage);
    m_form->onReturnFromManageCategories(1);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
    QCOMPARE(m_form->openedTicketId(), -1);
    // Back on the list, the list is asked for again.
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/issues") == 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 5000);

    // The current project pressed again while a later page is shown: back to page one.
    m_form->m_currentProjectId = 1;
    m_form->m_ticketsApi->setCurrentPage(3);
    m_form->onReturnFromManageCategories(1);
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/issues") == 2, 5000);
    QCOMPARE(m_service.received("GET", "/issues").last().query.queryItemValue("page"),
             QStringLiteral("1"));
    // On page one already, pressing it again reads nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 5000);
    m_form->onReturnFromManageCategories(1);
    QTest::qWait(200);
    QCOMPARE(requestCount("GET", "/issues"), 2);
    m_form->m_currentProjectId = -2;
}

void CommentsPageTest::commentLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");

    QTest::newRow("https") << "https://tavo.test/a?b=1" << true;
    QTest::newRow("http") << "http://tavo.test/" << true;
    QTest::newRow("mailto") << "mailto:ann@tavo.test" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("no scheme") << "/etc/passwd" << false;
}

void CommentsPageTest::commentLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    m_form->openCommentLink(link);
    // A good link after it shows when the opener has run.
    const QString sentinel = QStringLiteral("https://tavo.test/sentinel");
    m_form->openCommentLink(sentinel);
    QTRY_VERIFY_WITH_TIMEOUT(openedLinks().contains(sentinel), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(openedLinks().size(), opened ? 2 : 1, 5000);
    if (opened)
        QVERIFY(openedLinks().contains(link));
}

void CommentsPageTest::linkEngineIsReadyBeforeATicketOpens()
{
    // The shown main page makes the link script's engine and runs it once while nobody
    // waits on it: opening a ticket makes none (tens of milliseconds on the GUI thread).
    Linkifier *linkifier = Globals::instance()->linkifier();
    QVERIFY(linkifier);
    QTRY_VERIFY_WITH_TIMEOUT(linkifier->isPrepared() && linkifier->isWarmedUp(), scaledMs(5000));
    // The rows of the first ticket opened have their links.
    const QJsonArray comments{pageComment(1, "<div>see https://tavo.test/a?b=1 now</div>")};
    QVERIFY(m_service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", comments}})));
    QVERIFY(enter(11));
    CommentsModel *model = m_form->m_commentsModel;
    int row = -1;
    QTRY_VERIFY_WITH_TIMEOUT((row = rowWith(model, "see ")) > 0, 5000);
    const CommentItem item = model->index(row, 0).data(Qt::UserRole).value<CommentItem>();
    QVERIFY2(item.html.contains("<a href=\"https://tavo.test/a?b=1\">https://tavo.test/a?b=1</a>"),
             qPrintable(item.html));
}

TAVO_TEST_MAIN(CommentsPageTest)
#include "tst_commentspage.moc"

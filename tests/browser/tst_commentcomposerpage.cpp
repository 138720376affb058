// The comment composer on the comments page of a real main page: the stand-in service
// over TLS and its socket.io server, under the test X server.
#include "commentspageworld.h"
#include "processrunner.h"
#include "testmain.h"

#include "api/ticketsapi.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "editors/commenteditor.h"
#include "editors/commenttextedit.h"
#include "model/comment.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "settings/settings.h"
#include "widgets/clickablelabel.h"
#include "widgets/combobox.h"
#include "widgets/dropcustom.h"
#include "widgets/elidedlabel.h"
#include "widgets/propertylabel.h"
#include "widgets/sendbuttontooltip.h"
#include "widgets/tooltipwidget.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

using Reply = StandInService::Reply;

namespace {

constexpr int ownId = 1;
constexpr int otherId = 5;

QJsonObject ticketJson(int id, int number)
{
    return QJsonObject{
        {"id", id},         {"id_project", 1},   {"number", number},      {"name", "Ticket"},
        {"status", "open"}, {"is_open", true},   {"priority_weight", 24}, {"is_starred", false},
        {"is_bug", false},  {"unread_events", 0}};
}

QJsonObject comment(int id, int ticketId, const QString &author, const QString &text,
                    const QJsonArray &files = {})
{
    return QJsonObject{{"id", id},
                       {"id_issue", ticketId},
                       {"id_user", otherId},
                       {"depth", 1},
                       {"is_read", true},
                       {"is_active", true},
                       {"author_name", author},
                       {"text", text},
                       {"comment_files", files},
                       {"sections", QJsonArray{}}};
}

QJsonObject pictureFile(int id, const QString &url)
{
    const QJsonObject sizes{{"w", 320}, {"h", 200}};
    return QJsonObject{
        {"id", id},
        {"file_name", "holiday.png"},
        {"info", QJsonObject{{"file", QJsonObject{{"url", url}, {"sizes", sizes}}},
                             {"medium", QJsonObject{{"url", url}, {"sizes", sizes}}}}}};
}

// Paint events of the list whose region holds a given rectangle.
class PaintLog : public QObject
{
public:
    QRect watched;
    int hits = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint &&
            static_cast<QPaintEvent *>(event)->region().intersects(watched))
            ++hits;
        return false;
    }
};

// The "typing" events the client sent through the socket.
QJsonArray typingSent(StandInService &service)
{
    QJsonArray out;
    for (const QJsonValue &event : service.socketLog().value("events").toArray()) {
        if (event.toObject().value("event").toString() == "typing")
            out.append(event);
    }
    return out;
}

QJsonObject typingEvent(const QJsonValue &ticketId, const QString &name)
{
    return QJsonObject{{"user", QJsonObject{{"id", otherId}, {"name", name}}},
                       {"id_issue", ticketId},
                       {"type", "comment"}};
}

QByteArray pngBytes()
{
    QImage image(QSize(320, 200), QImage::Format_RGB32);
    image.fill(QColor(20, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Reply commentsReply(const QJsonArray &comments)
{
    return Reply::withJson(200, QJsonObject{{"comments", comments}});
}

// Starts when the watched widget is shown, not when a poll first notices it.
class ShownClock : public QObject
{
public:
    QElapsedTimer timer;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            timer.start();
        return false;
    }
};

} // namespace

class CommentComposerPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void composerIsRegisteredAndFloats();
    void commentGoesOutAndComesBackInTheList();
    void sendKeyChosenOnTheSendCard();
    void replyToPictureRow();
    void secondReplyDropsTheFirstDraft();
    void replyToHostileRowShowsPlainText();
    void failedCommentKeepsTheDraft();
    void statusLineSitsAtTheListBottom();
    void heightFollowsTheTextAndTheListMakesRoom();
    void enteringAnotherTicketClearsTheDraft();
    void growingReplyKeepsItsAnchorInView();
    void uploadEndingAfterLeavingTheTicketIsDropped();
    void commentAnsweredAfterLeavingKeepsTheNextDraft();
    void typingIsAnnouncedEveryTwoSeconds();
    void othersTypingShowsOnTheTicketsList_data();
    void othersTypingShowsOnTheTicketsList();
    void typingFloodKeepsOneBoundedNotice();
    void resolvedTicketIsLookedUpInTheClosedList();

private:
    MainFormUi *ui() const { return m_form->ui; }
    CommentEditor *editor() const { return ui()->commentEditor; }
    CommentTextEdit *input() const { return editor()->textEdit(); }
    CommentsView *view() const { return ui()->commentsView; }
    bool open(int ticketId, const QJsonArray &comments);
    int rowOf(int commentId, int type) const;
    CommentItem itemAt(int row) const;
    // Where the composer stands: in the list's last row, below its top margin.
    int roomTop() const
    {
        const int rows = view()->model()->rowCount();
        const QRect last = view()->visualRect(view()->model()->index(rows - 1, 0));
        return view()->viewport()->mapTo(ui()->ticketCommentsPage, last.topLeft()).y() +
               uiMetric(10);
    }
    int requestCount(const QByteArray &method, const QString &path)
    {
        return m_service.received(method, path).size();
    }
    QLabel *statusFrame() const
    {
        return m_form->findChild<QLabel *>(QStringLiteral("commentEditorStatusFrame"));
    }

    CommentsPageWorld m_world;
    StandInService &m_service = m_world.service;
    std::unique_ptr<MainForm> &m_form = m_world.form;
};

void CommentComposerPageTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    const QString error = m_world.setUp(
        QJsonObject{{"id", ownId}, {"name", "Me"}, {"role", "owner"}}, QRect(0, 0, 1200, 960));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_form->activateWindow();
}

void CommentComposerPageTest::init()
{
    QVERIFY(m_service.reset());
    const QJsonArray listed{ticketJson(11, 101), ticketJson(12, 102)};
    Globals::instance()->tickets()->setFromJson(listed);
    QVERIFY(
        m_service.script("GET", "/issues", Reply::withJson(200, QJsonObject{{"issues", listed}})));
    QVERIFY(m_world.connectSocket());
    MessageCapture::clear();
}

void CommentComposerPageTest::cleanup()
{
    if (m_form->m_openedTicketId != -1)
        m_form->onLeaveTicketComments();
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->isSending(), 5000);
    // Each case starts with a real typing clock.
    const auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    editor()->setTypingClock([clock] { return clock->elapsed() + BaseEditor::typingIntervalMs; },
                             [clock] { clock->restart(); });
}

void CommentComposerPageTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool CommentComposerPageTest::open(int ticketId, const QJsonArray &comments)
{
    if (!m_service.script("GET", "/comments/index", commentsReply(comments)))
        return false;
    m_form->onEnterTicketComments(ticketId);
    if (!QTest::qWaitFor(
            [&] { return ui()->ticketsStackedWidget->currentWidget() == ui()->ticketCommentsPage; },
            5000))
        return false;
    QTest::qWait(scaledMs(100));
    // From another ticket the page is already shown: the new ticket's rows come later.
    return QTest::qWaitFor(
        [&] { return editor()->ticketId() == ticketId && view()->model()->rowCount() >= 2; },
        scaledMs(5000));
}

int CommentComposerPageTest::rowOf(int commentId, int type) const
{
    for (int row = 0; row < view()->model()->rowCount(); ++row) {
        const CommentItem item = itemAt(row);
        if (item.comment && item.comment->id() == commentId && item.type == type)
            return row;
    }
    return -1;
}

CommentItem CommentComposerPageTest::itemAt(int row) const
{
    return view()->model()->index(row, 0).data(Qt::UserRole).value<CommentItem>();
}

void CommentComposerPageTest::composerIsRegisteredAndFloats()
{
    QCOMPARE(Globals::instance()->commentEditor(), static_cast<QObject *>(editor()));
    QCOMPARE(editor()->width(), contentWidth);
    QVERIFY(editor()->height() >= editor()->minimumComposerHeight());
    QCOMPARE(editor()->parentWidget(), ui()->ticketCommentsPage);
    // It floats: the page's layout does not place it.
    QCOMPARE(ui()->verticalLayout_3->indexOf(editor()), -1);

    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    QCOMPARE(editor()->ticketId(), 12);
    QCOMPARE(m_form->focusWidget(), input());
    // In the room the list keeps under the last comment.
    QTRY_COMPARE(editor()->y(), roomTop());
    view()->verticalScrollBar()->setValue(0);
    QTRY_COMPARE(editor()->y(), roomTop());

    // The send-key card sits over Send.
    QEvent tip(QEvent::ToolTip);
    QApplication::sendEvent(editor()->sendButton(), &tip);
    QWidget *card = ui()->ticketCommentsPage->findChild<QWidget *>("sendButtonToolTip");
    QVERIFY(card);
    QVERIFY(card->isVisible());
}

void CommentComposerPageTest::commentGoesOutAndComesBackInTheList()
{
    Reply created = Reply::withJson(200, QJsonObject{{"comment", QJsonObject{{"id", 901}}}});
    created.delayMs = scaledMs(400);
    QVERIFY(m_service.script("POST", "/comments/create", created));
    QVERIFY(m_service.script(
        "GET", "/comments/901",
        Reply::withJson(200, QJsonObject{{"comment", comment(901, 12, "Me",
                                                             "<div>Hi &amp; &lt;b&gt;</div>")}})));
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    // A new comment makes the list read the ticket's comments again.
    QVERIFY(
        m_service.script("GET", "/comments/index",
                         commentsReply({comment(1, 12, "Ada", "<div>first</div>"),
                                        comment(901, 12, "Me", "<div>Hi &amp; &lt;b&gt;</div>")})));

    QTest::keyClicks(input(), "Hi & <b>");
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(editor()->isSending());
    // Pressed again before the answer: still one comment.
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(editor()->sendButton(), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(requestCount("GET", "/comments/901"), 1, scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(901, CommentItem::Text) > 0, scaledMs(5000));
    const auto posts = m_service.received("POST", "/comments/create");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().query.queryItemValue("id_issue"), QStringLiteral("12"));
    const QString text = posts.first().json().value("text").toString();
    QVERIFY2(text.contains("<div>Hi &amp; &lt;b&gt;</div>"), qPrintable(text));
    QVERIFY(input()->toPlainText().isEmpty());
    QVERIFY(!input()->isReadOnly());
    QTest::qWait(scaledMs(200));
    QCOMPARE(requestCount("POST", "/comments/create"), 1);
}

void CommentComposerPageTest::sendKeyChosenOnTheSendCard()
{
    QVERIFY(
        m_service.script("POST", "/comments/create",
                         Reply::withJson(200, QJsonObject{{"comment", QJsonObject{{"id", 903}}}})));
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    auto *card = editor()->sendButton()->findChild<SendButtonToolTip *>();
    QVERIFY(card);
    QEvent tip(QEvent::ToolTip);
    QApplication::sendEvent(editor()->sendButton(), &tip);
    QVERIFY(card->card()->isVisible());

    QTest::mouseClick(card->enterChoice(), Qt::LeftButton);
    QCOMPARE(Globals::instance()->settings()->sendCommentKeySequence(),
             QKeySequence::fromString("Enter"));
    QTest::keyClicks(input(), "by enter");
    QTest::keyClick(input(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("POST", "/comments/create"), 1, scaledMs(5000));

    // Back to the default: Enter makes a new line again.
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->isSending(), scaledMs(5000));
    QTest::mouseClick(card->ctrlEnterChoice(), Qt::LeftButton);
    QCOMPARE(Globals::instance()->settings()->sendCommentKeySequence(),
             QKeySequence::fromString("Ctrl+Enter"));
    QTest::keyClicks(input(), "two");
    QTest::keyClick(input(), Qt::Key_Return);
    QTest::keyClicks(input(), "lines");
    QTest::qWait(scaledMs(200));
    QCOMPARE(requestCount("POST", "/comments/create"), 1);
    QCOMPARE(input()->toPlainText(), QStringLiteral("two\nlines"));
}

void CommentComposerPageTest::replyToPictureRow()
{
    QVERIFY(m_service.script("GET", "/files/holiday.png",
                             Reply::withBody(200, pngBytes(), {{"Content-Type", "image/png"}})));
    QVERIFY(m_service.script("POST", "/comments/reply", Reply::withJson(200, QJsonObject())));
    QVERIFY(m_service.script("GET", "/comments/7", commentsReply({})));
    const QString url = m_service.apiBaseUrl() + "/files/holiday.png";
    const QString body =
        "<div>Look <b>at</b> this &lt;img src=x&gt;</div>"
        "<div class=\"bu-image-wrapper\" data-uid=\"sec-p\"><img class=\"bu-image\" "
        "data-id=\"8\" /></div>";
    QVERIFY(open(12, {comment(7, 12, "<b>Ada</b>", body, {pictureFile(8, url)})}));
    const int row = rowOf(7, CommentItem::Image);
    QVERIFY(row > 0);
    const CommentItem item = itemAt(row);

    emit m_form->m_commentsDelegate->commentReply(item);
    QVERIFY(editor()->isReplyMode());
    QVERIFY(editor()->replyFrame()->isVisible());
    QVERIFY(!editor()->propertyControlsRow()->isVisible());
    QCOMPARE(editor()->replyAuthorLabel()->text(), QStringLiteral("<b>Ada</b>"));
    QCOMPARE(editor()->replyAuthorLabel()->textFormat(), Qt::PlainText);
    QVERIFY(editor()->replyPictureLabel()->isVisible());
    QVERIFY(!editor()->replyPictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(m_form->focusWidget(), input());

    QTest::keyClicks(input(), "answer");
    QTest::mouseClick(editor()->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("POST", "/comments/reply"), 1, scaledMs(5000));
    const auto sent = m_service.received("POST", "/comments/reply").first();
    QCOMPARE(sent.query.queryItemValue("id_comment"), QStringLiteral("7"));
    QCOMPARE(sent.query.queryItemValue("uid_section"), QStringLiteral("sec-p"));
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->isReplyMode(), scaledMs(5000));
    QVERIFY(!editor()->replyFrame()->isVisible());
    QVERIFY(editor()->propertyControlsRow()->isVisible());
    QVERIFY(input()->toPlainText().isEmpty());
    // Back under the last comment.
    QTRY_COMPARE(editor()->y(), roomTop());
}

void CommentComposerPageTest::replyToHostileRowShowsPlainText()
{
    QVERIFY(m_service.script("GET", "/files/tracker.png",
                             Reply::withBody(200, pngBytes(), {{"Content-Type", "image/png"}})));
    const QString tracker = m_service.apiBaseUrl() + "/files/tracker.png";
    const QString body =
        QString("<div>Hi <img src=\"%1\"><a href=\"javascript:alert(1)\">there</a> "
                "&lt;script&gt;alert(1)&lt;/script&gt;</div>")
            .arg(tracker);
    const QString author = QString("<img src=\"%1\">Eve").arg(tracker);
    QVERIFY(open(12, {comment(9, 12, author, body)}));
    emit m_form->m_commentsDelegate->commentReply(itemAt(rowOf(9, CommentItem::Text)));
    QVERIFY(editor()->replyFrame()->isVisible());
    QCOMPARE(editor()->replyAuthorLabel()->text(), author);
    QCOMPARE(editor()->replyAuthorLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(editor()->replyTextLabel()->textFormat(), Qt::PlainText);
    const QString shown = editor()->replyTextLabel()->fullText();
    QVERIFY2(shown.startsWith("Hi ") && shown.contains("there <script>alert(1)</script>"),
             qPrintable(shown));
    QVERIFY(!editor()->replyPictureLabel()->isVisible());
    QTest::qWait(scaledMs(300));
    QCOMPARE(requestCount("GET", "/files/tracker.png"), 0);
}

void CommentComposerPageTest::secondReplyDropsTheFirstDraft()
{
    // The upload never answers in time: the chip stays.
    Reply slow = Reply::withJson(200, QJsonObject());
    slow.delayMs = scaledMs(20000);
    QVERIFY(m_service.script("POST", "/comments/create-attachments", slow));
    QVERIFY(open(
        12, {comment(7, 12, "Ada", "<div>one</div>"), comment(8, 12, "Bob", "<div>two</div>")}));
    emit m_form->m_commentsDelegate->commentReply(itemAt(rowOf(7, CommentItem::Text)));
    QTest::keyClicks(input(), "first draft");
    QTemporaryDir dir;
    QFile file(dir.filePath("report.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    editor()->attachFiles({file.fileName()}, false);
    QCOMPARE(editor()->attachments().size(), 1);
    QVERIFY(!editor()->sendButton()->isEnabled());

    emit m_form->m_commentsDelegate->commentReply(itemAt(rowOf(8, CommentItem::Text)));
    QCOMPARE(editor()->replyCommentId(), 8);
    QCOMPARE(editor()->replyAuthorLabel()->text(), QStringLiteral("Bob"));
    QVERIFY(input()->toPlainText().isEmpty());
    QVERIFY(editor()->attachments().isEmpty());
    QCOMPARE(editor()->uploadsRunning(), 0);
    QVERIFY(editor()->sendButton()->isEnabled());
}

void CommentComposerPageTest::failedCommentKeepsTheDraft()
{
    Reply failed = Reply::withJson(500, QJsonObject{{"message", "down"}});
    failed.delayMs = scaledMs(600);
    QVERIFY(m_service.script("POST", "/comments/create", failed));
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    QTest::keyClicks(input(), "keep me");
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    // Held back: the input takes no typing.
    QTest::keyClicks(input(), " more");
    QCOMPARE(input()->toPlainText(), QStringLiteral("keep me"));

    QLabel *frame = statusFrame();
    ShownClock shown;
    frame->installEventFilter(&shown);
    QTRY_VERIFY_WITH_TIMEOUT(frame->isVisible(), scaledMs(5000));
    QVERIFY(shown.timer.isValid());
    QCOMPARE(m_form->m_statusLabel->text(),
             QStringLiteral("Network connection failed. Try again later."));
    QCOMPARE(input()->toPlainText(), QStringLiteral("keep me"));
    QVERIFY(!input()->isReadOnly());
    QCOMPARE(requestCount("POST", "/comments/create"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->isVisible(), 4000 + scaledMs(3000));
    frame->removeEventFilter(&shown);
    QVERIFY2(shown.timer.elapsed() >= 3800, qPrintable(QString::number(shown.timer.elapsed())));
    QCOMPARE(m_form->m_statusLabel->text(), QString());
    QCOMPARE(input()->toPlainText(), QStringLiteral("keep me"));
}

void CommentComposerPageTest::statusLineSitsAtTheListBottom()
{
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    emit editor()->statusShowed(QStringLiteral("Sending <b>now</b>"));
    QLabel *frame = statusFrame();
    QVERIFY(frame->isVisible());
    QCOMPARE(m_form->m_statusLabel->text(), QStringLiteral("Sending <b>now</b>"));
    QCOMPARE(m_form->m_statusLabel->textFormat(), Qt::PlainText);
    QWidget *viewport = view()->viewport();
    const QPoint topLeft = viewport->mapTo(ui()->ticketCommentsPage, QPoint());
    QCOMPARE(frame->x(), topLeft.x());
    QCOMPARE(frame->geometry().bottom(), topLeft.y() + viewport->height() - 1);
    QCOMPARE(frame->geometry().right() + 1,
             view()->verticalScrollBar()->mapTo(ui()->ticketCommentsPage, QPoint()).x());
    emit editor()->statusCleared();
    QVERIFY(!frame->isVisible());
    QCOMPARE(m_form->m_statusLabel->text(), QString());
}

void CommentComposerPageTest::heightFollowsTheTextAndTheListMakesRoom()
{
    QJsonArray many;
    for (int i = 1; i <= 12; ++i)
        many.append(comment(i, 12, "Ada", QString("<div>comment %1</div>").arg(i)));
    QVERIFY(open(12, many));
    const int m = editor()->minimumComposerHeight();
    const int lastRow = view()->model()->rowCount() - 1;
    const auto room = [&] {
        return view()->visualRect(view()->model()->index(lastRow, 0)).height();
    };
    QCOMPARE(editor()->height(), m);
    // The last row holds the composer and its margins.
    const int margins = room() - editor()->height();
    QVERIFY(margins >= 0);

    for (int i = 0; i < 4; ++i)
        QTest::keyClick(input(), Qt::Key_Return);
    QCOMPARE(editor()->height(), m);
    QTest::keyClick(input(), Qt::Key_Return);
    QTRY_VERIFY(editor()->height() > m);
    const int oneLine = editor()->height() - m;
    QTest::keyClick(input(), Qt::Key_Return);
    QTRY_COMPARE(editor()->height(), m + 2 * oneLine);
    // The list keeps the composer's room and shows its end.
    QTRY_COMPARE(room(), editor()->height() + margins);
    QTRY_COMPARE(editor()->y(), roomTop());
    QScrollBar *bar = view()->verticalScrollBar();
    QTRY_COMPARE(bar->value(), bar->maximum());

    // In reply mode the text area is the composer without its property row.
    input()->clearAll();
    emit m_form->m_commentsDelegate->commentReply(itemAt(rowOf(3, CommentItem::Text)));
    QVERIFY(editor()->isReplyMode());
    QCOMPARE(editor()->textAreaHeight(),
             editor()->height() - editor()->propertyControlsRow()->height() - 2 * uiMetric(8));
    view()->update();
    QTRY_COMPARE(room(), uiMetric(180) + margins);
}

void CommentComposerPageTest::enteringAnotherTicketClearsTheDraft()
{
    QVERIFY(m_service.script("GET", "/comments/index", commentsReply({})));
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    QTest::keyClicks(input(), "for twelve");
    QVERIFY(open(11, {comment(2, 11, "Ada", "<div>other</div>")}));
    QVERIFY(input()->toPlainText().isEmpty());
    QCOMPARE(editor()->ticketId(), 11);
    m_form->onLeaveTicketComments();
    QVERIFY(input()->toPlainText().isEmpty());
}

void CommentComposerPageTest::typingIsAnnouncedEveryTwoSeconds()
{
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    const int before = typingSent(m_service).size();
    // Five seconds of typing, one key every 100 ms, on the editor's own clock.
    const auto now = std::make_shared<qint64>(100000);
    const auto last = std::make_shared<qint64>(0);
    editor()->setTypingClock([now, last] { return *now - *last; }, [now, last] { *last = *now; });
    for (int step = 0; step <= 50; ++step) {
        *now = 100000 + step * 100;
        QTest::keyClick(input(), Qt::Key_A);
    }
    QTRY_COMPARE_WITH_TIMEOUT(typingSent(m_service).size() - before, 3, scaledMs(5000));
    QTest::qWait(scaledMs(300));
    const QJsonArray sent = typingSent(m_service);
    QCOMPARE(sent.size() - before, 3);
    const QJsonObject data = sent.last().toObject().value("data").toObject();
    QCOMPARE(data.value("id_issue").toInt(), 12);
    QCOMPARE(data.value("type").toString(), QStringLiteral("comment"));
    QCOMPARE(data.value("user").toObject().value("name").toString(), QStringLiteral("Me"));
}

void CommentComposerPageTest::othersTypingShowsOnTheTicketsList_data()
{
    QTest::addColumn<QJsonValue>("ticket");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("this ticket") << QJsonValue(12) << "Ada"
                                 << "Ada typing...";
    QTest::newRow("markup in the name") << QJsonValue(12) << "<img src=x><b>Ada</b>"
                                        << "<img src=x><b>Ada</b> typing...";
    QTest::newRow("another ticket") << QJsonValue(11) << "Ada" << QString();
    QTest::newRow("unknown ticket") << QJsonValue(999) << "Ada" << QString();
    QTest::newRow("negative ticket") << QJsonValue(-12) << "Ada" << QString();
    QTest::newRow("no ticket") << QJsonValue() << "Ada" << QString();
}

void CommentComposerPageTest::othersTypingShowsOnTheTicketsList()
{
    QFETCH(QJsonValue, ticket);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QJsonArray rows;
    for (int i = 1; i <= 3; ++i)
        rows.append(comment(i, 12, "Ada", QString("<div>comment %1</div>").arg(i)));
    QVERIFY(open(12, rows));
    QTest::qWait(scaledMs(100));
    PaintLog paints;
    const int typingRow = view()->model()->rowCount() - 2;
    paints.watched = view()->visualRect(view()->model()->index(typingRow, 0));
    view()->viewport()->installEventFilter(&paints);
    QSignalSpy typed(editor(), &BaseEditor::userTyped);

    QVERIFY(m_service.socketEmit("typing", typingEvent(ticket, name)));
    if (shown.isEmpty()) {
        // A notice for this ticket afterwards proves the first one was handled.
        QVERIFY(m_service.socketEmit("typing", typingEvent(12, "Bob")));
        QTRY_COMPARE_WITH_TIMEOUT(editor()->typingText(), QStringLiteral("Bob typing..."),
                                  scaledMs(5000));
        QCOMPARE(typed.size(), 1);
        view()->viewport()->removeEventFilter(&paints);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(editor()->typingText(), shown, scaledMs(5000));
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY(paints.hits > 0);
    const int paintedWhileShown = paints.hits;
    QTRY_VERIFY_WITH_TIMEOUT(editor()->typingText().isEmpty(), 2000 + scaledMs(3000));
    QVERIFY2(since.elapsed() >= 1700, qPrintable(QString::number(since.elapsed())));
    // Cleared, the row is painted again without the notice.
    QTRY_VERIFY(paints.hits > paintedWhileShown);
    view()->viewport()->removeEventFilter(&paints);
}

void CommentComposerPageTest::typingFloodKeepsOneBoundedNotice()
{
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    const QString longName = QString(200000, QLatin1Char('x'));
    for (int i = 0; i < 40; ++i)
        QVERIFY(m_service.socketRaw(
            QStringLiteral("42[\"typing\",%1]")
                .arg(QString::fromUtf8(
                    QJsonDocument(typingEvent(12, i % 2 ? longName : QStringLiteral("Ada")))
                        .toJson(QJsonDocument::Compact)))));
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->typingText().isEmpty(), scaledMs(5000));
    QVERIFY(editor()->typingText().size() <= 120);
    // The notice still ends: it is not kept alive by the flood.
    QTRY_VERIFY_WITH_TIMEOUT(editor()->typingText().isEmpty(), 2000 + scaledMs(5000));
}

void CommentComposerPageTest::growingReplyKeepsItsAnchorInView()
{
    QJsonArray many;
    for (int i = 1; i <= 40; ++i)
        many.append(comment(i, 12, "Ada", QString("<div>comment %1</div>").arg(i)));
    QVERIFY(open(12, many));
    const int anchor = rowOf(32, CommentItem::Text);
    QVERIFY(anchor > 0);
    const QModelIndex anchorIndex = view()->model()->index(anchor, 0);
    emit m_form->m_commentsDelegate->commentReply(itemAt(anchor));
    // The row painter names the row under the pointer as the anchor.
    editor()->setAnchorRow(anchor);
    QVERIFY(!editor()->typingRowVisible());
    const auto below = [&] {
        return view()->viewport()->height() - view()->visualRect(anchorIndex).bottom();
    };
    QScrollBar *bar = view()->verticalScrollBar();
    // Rows are measured again with the reply's room.
    view()->doItemsLayout();
    view()->scrollToBottom();
    QTRY_COMPARE(bar->value(), bar->maximum());
    // Some room left under the row: three lines more than the composer takes.
    QVERIFY(below() > editor()->height() + 60);
    bar->setValue(bar->value() - (below() - editor()->height() - 60));
    const int room = below();
    const int before = bar->value();
    QVERIFY(room > editor()->height());

    // Taller than the room under its row: the list moves up by the difference.
    for (int i = 0; i < 60 && editor()->height() <= room; ++i) {
        QTest::keyClick(input(), Qt::Key_Return);
        QTest::qWait(20);
    }
    QVERIFY(editor()->height() > room);
    QTRY_VERIFY(bar->value() > before);
    QTRY_COMPARE(below(), editor()->height());
    QVERIFY(!editor()->typingRowVisible());
    QTRY_COMPARE(editor()->y(),
                 view()
                     ->viewport()
                     ->mapTo(ui()->ticketCommentsPage, view()->visualRect(anchorIndex).bottomLeft())
                     .y());

    // The list cannot move further: the typing row shows and the list goes to its end.
    for (int i = 0; i < 60 && !editor()->typingRowVisible(); ++i) {
        QTest::keyClick(input(), Qt::Key_Return);
        QTest::qWait(20);
    }
    QVERIFY(editor()->typingRowVisible());
    QTRY_COMPARE(bar->value(), bar->maximum());
}

void CommentComposerPageTest::uploadEndingAfterLeavingTheTicketIsDropped()
{
    const QJsonObject file{
        {"id", 61},
        {"is_image", false},
        {"is_video", false},
        {"mime_type", "application/pdf"},
        {"info", QJsonObject{{"file", QJsonObject{{"url", "https://f/r.pdf"}}}}}};
    Reply late = Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray{file}}});
    late.delayMs = scaledMs(800);
    QVERIFY(m_service.script("POST", "/comments/create-attachments", late));
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    QTemporaryDir dir;
    QFile pdf(dir.filePath("report.pdf"));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    editor()->attachFiles({pdf.fileName()}, false);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("POST", "/comments/create-attachments"), 1,
                              scaledMs(5000));
    m_form->onLeaveTicketComments();
    QVERIFY(editor()->attachments().isEmpty());
    QCOMPARE(editor()->uploadsRunning(), 0);

    QVERIFY(open(11, {comment(2, 11, "Ada", "<div>other</div>")}));
    QTest::keyClicks(input(), "for eleven");
    // The answer for the left ticket's draft arrives now and changes nothing.
    QTest::qWait(scaledMs(1200));
    QVERIFY(editor()->attachments().isEmpty());
    QCOMPARE(editor()->uploadsRunning(), 0);
    QVERIFY(editor()->sendButton()->isEnabled());
    QCOMPARE(input()->toPlainText(), QStringLiteral("for eleven"));
    QVERIFY(QFile::exists(pdf.fileName()));
}

void CommentComposerPageTest::commentAnsweredAfterLeavingKeepsTheNextDraft()
{
    Reply created = Reply::withJson(200, QJsonObject{{"comment", QJsonObject{{"id", 902}}}});
    created.delayMs = scaledMs(1000);
    QVERIFY(m_service.script("POST", "/comments/create", created));
    const QJsonObject file{
        {"id", 62},
        {"is_image", false},
        {"is_video", false},
        {"mime_type", "application/pdf"},
        {"info", QJsonObject{{"file", QJsonObject{{"url", "https://f/n.pdf"}}}}}};
    QVERIFY(
        m_service.script("POST", "/comments/create-attachments",
                         Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray{file}}})));
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    QTest::keyClicks(input(), "on twelve");
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(editor()->isSending());
    m_form->onLeaveTicketComments();

    // The next ticket's draft: a file attached while the first answer is due.
    QVERIFY(open(11, {comment(2, 11, "Ada", "<div>other</div>")}));
    QTemporaryDir dir;
    QFile pdf(dir.filePath("notes.pdf"));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    editor()->attachFiles({pdf.fileName()}, false);
    QTRY_VERIFY_WITH_TIMEOUT(!editor()->attachments().isEmpty() &&
                                 editor()->attachments().first().id == 62,
                             scaledMs(5000));
    QVERIFY(editor()->isSending());

    QTRY_VERIFY_WITH_TIMEOUT(!editor()->isSending(), scaledMs(5000));
    QCOMPARE(requestCount("POST", "/comments/create"), 1);
    QCOMPARE(editor()->attachments().size(), 1);
    QVERIFY(!input()->isReadOnly());
    QTest::keyClicks(input(), "on eleven");
    QCOMPARE(input()->toPlainText(), QStringLiteral("on eleven"));
}

void CommentComposerPageTest::resolvedTicketIsLookedUpInTheClosedList()
{
    QVERIFY(open(12, {comment(1, 12, "Ada", "<div>first</div>")}));
    m_form->ui->ticketFilter->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), scaledMs(5000));
    QJsonObject resolved = ticketJson(12, 102);
    resolved["status"] = "resolved";
    resolved["is_open"] = false;
    QVERIFY(m_service.script("PUT", "/issues/status",
                             Reply::withJson(200, QJsonObject{{"issue", resolved}})));
    const int listsBefore = requestCount("GET", "/issues");

    QTest::mouseClick(editor()->statusLabel(), Qt::LeftButton);
    QPointer<DropCustom> drop = editor()->statusDrop();
    QVERIFY(drop);
    QVERIFY(QTest::qWaitForWindowExposed(drop.data()));
    QListView *view = drop->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).center());

    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/issues/status"), 1, scaledMs(5000));
    // Resolved is not open: the list turns to the closed tickets and looks for this one.
    QTRY_COMPARE_WITH_TIMEOUT(m_form->ui->ticketFilter->currentIndex(), 2, scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(requestCount("GET", "/issues") > listsBefore, scaledMs(5000));
    // The list held it: the ticket is open again, and nothing is left to look for.
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_ticketToOpen, -1, scaledMs(5000));
    QCOMPARE(m_form->m_openedTicketId, 12);
}

TAVO_TEST_MAIN(CommentComposerPageTest)
#include "tst_commentcomposerpage.moc"

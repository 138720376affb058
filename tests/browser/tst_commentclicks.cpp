// The pointer over the comment rows of a real main page: xdotool moves and clicks on a
// private X server, the stand-in service answers over TLS (test CA trusted in this
// process only), the fake xdg-open writes down the links it gets.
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
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentselection.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "comments/commentvideolabel.h"
#include "gallery/displayimage.h"
#include "gallery/displayvideo.h"
#include "gallery/mediaplayer.h"
#include "model/comment.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/clickablelabel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QJsonArray>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;

namespace {

constexpr int ownId = 1;
constexpr int otherId = 5;

QJsonObject ticketJson(int id, int unread, bool starred = false)
{
    return QJsonObject{{"id", id},
                       {"id_project", 1},
                       {"number", 100 + id},
                       {"name", "Ticket"},
                       {"status", "open"},
                       {"is_open", true},
                       {"priority_weight", 24},
                       {"is_starred", starred},
                       {"is_bug", false},
                       {"unread_events", unread}};
}

QJsonObject comment(int id, int author, const QString &text, bool read = true,
                    const QJsonArray &files = {}, const QJsonArray &sections = {})
{
    return QJsonObject{{"id", id},
                       {"id_issue", 11},
                       {"id_user", author},
                       {"depth", 1},
                       {"is_read", read},
                       {"is_active", true},
                       {"author_name", author == ownId ? "Me" : "Ada"},
                       {"text", text},
                       {"comment_files", files},
                       {"sections", sections}};
}

QJsonObject mediaFile(int id, const QString &url, const QSize &size)
{
    const QJsonObject sizes{{"w", size.width()}, {"h", size.height()}};
    return QJsonObject{
        {"id", id},
        {"file_name", "holiday.png"},
        {"info", QJsonObject{{"file", QJsonObject{{"url", url}, {"sizes", sizes}}},
                             {"medium", QJsonObject{{"url", url}, {"sizes", sizes}}}}}};
}

QByteArray pngBytes(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Sees what reaches the list's viewport, so a test waits for its own pointer events.
class PointerLog : public QObject
{
public:
    QPoint lastMove{-1, -1};
    int releases = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            lastMove = static_cast<QMouseEvent *>(event)->localPos().toPoint();
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }
};

// Logs out like the main window does, counting.
class FakeWindow : public QWidget
{
    Q_OBJECT
public:
    int logouts = 0;
public slots:
    void onLogout() { ++logouts; }
    void disableTrackinAction() {}
};

} // namespace

class CommentClicksTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void clickMarksReadOnce();
    void readMarkOfTicketMissingFromList();
    void readMarkFailures_data();
    void readMarkFailures();
    void wrappedLinkReactsOnEachPiece();
    void unsafeLinksOpenNothing();
    void starFollowsFirstAndLastSection();
    void starAnswerAfterLeavingChangesNothing();
    void moveOntoNewRowOnlyHovers();
    void ownCommentsHaveNoButtons();
    void replyClickReadsFirst();
    void clickAfterRebuildActsOnCurrentRow();
    void pictureOpensViewer();
    void videoOpensFullScreenPlayer();
    void refusedMediaOpensNothing();
    void wheelQuietsThePointer();

private:
    MainFormUi *ui() const { return m_form->ui; }
    CommentsView *view() const { return ui()->commentsView; }
    CommentItemCacheDelegate *delegate() const { return m_form->m_commentsDelegate; }
    bool open(const QJsonArray &comments, int ticketId = 11);
    int rowOf(int commentId, int type = CommentItem::Text) const;
    CommentItem itemAt(int row) const;
    QRect rowRect(int row) const;
    QRect bubble(int row) const;
    QPoint starPoint(int row) const;
    QPoint replyPoint(int row) const;
    bool moveTo(const QPoint &viewportPoint);
    bool hoverAt(const QPoint &viewportPoint);
    bool click();
    int count(const QByteArray &method, const QString &path)
    {
        return m_service.received(method, path).size();
    }
    QStringList openedLinks() const { return MainFormTestSupport::openedLinks(m_openLog); }
    template <typename T> QList<T *> topLevels() const
    {
        QList<T *> out;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<T *>(w))
                out.append(t);
        }
        return out;
    }

    CommentsPageWorld m_world;
    StandInService &m_service = m_world.service;
    std::unique_ptr<MainForm> &m_form = m_world.form;
    QString &m_openLog = m_world.openLog;
    PointerLog m_pointer;
};

void CommentClicksTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    const QString error = m_world.setUp(
        QJsonObject{{"id", ownId}, {"name", "Me"}, {"role", "owner"}}, QRect(20, 20, 1200, 960));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    view()->viewport()->installEventFilter(&m_pointer);
}

void CommentClicksTest::init()
{
    QVERIFY(m_service.reset());
    QFile::remove(m_openLog);
    const QJsonArray listed{ticketJson(11, 3), ticketJson(12, 0)};
    Globals::instance()->tickets()->setFromJson(listed);
    QVERIFY(
        m_service.script("GET", "/issues", Reply::withJson(200, QJsonObject{{"issues", listed}})));
    // The pointer starts outside the window.
    QVERIFY(xdotool({"mousemove", "--sync", "1270", "1010"}));
    MessageCapture::clear();
}

void CommentClicksTest::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<FullScreenDisplayBase *>(w))
            w->close();
    }
    if (m_form->m_openedTicketId != -1)
        m_form->onLeaveTicketComments();
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 5000);
    Globals::instance()->setMainWindow(nullptr);
}

void CommentClicksTest::cleanupTestCase()
{
    if (m_form)
        view()->viewport()->removeEventFilter(&m_pointer);
    m_world.tearDown();
}

bool CommentClicksTest::open(const QJsonArray &comments, int ticketId)
{
    if (!m_service.script("GET", "/comments/index",
                          Reply::withJson(200, QJsonObject{{"comments", comments}})))
        return false;
    if (ticketId == 11)
        m_form->onEnterTicketComments(11);
    if (!QTest::qWaitFor(
            [&] { return ui()->ticketsStackedWidget->currentWidget() == ui()->ticketCommentsPage; },
            5000))
        return false;
    // Painted once, so media rows have their players.
    QTest::qWait(scaledMs(150));
    return view()->model()->rowCount() > 2;
}

int CommentClicksTest::rowOf(int commentId, int type) const
{
    for (int row = 0; row < view()->model()->rowCount(); ++row) {
        const CommentItem item = itemAt(row);
        if (item.comment && item.comment->id() == commentId && item.type == type)
            return row;
    }
    return -1;
}

CommentItem CommentClicksTest::itemAt(int row) const
{
    return view()->model()->index(row, 0).data(Qt::UserRole).value<CommentItem>();
}

QRect CommentClicksTest::rowRect(int row) const
{
    const QModelIndex index = view()->model()->index(row, 0);
    view()->scrollTo(index);
    return view()->visualRect(index);
}

QRect CommentClicksTest::bubble(int row) const
{
    return CommentRowGeometry::bubble(rowRect(row), 1, row, view()->model()->rowCount());
}

// Where the row painter puts the star and reply buttons.
QPoint CommentClicksTest::starPoint(int row) const
{
    const QRect k = CommentRowGeometry::content(rowRect(row));
    const int t = qMin(bubble(row).height(), view()->fontMetrics().height() + uiMetric(4));
    return QPoint(k.left() + uiMetric(10) + t / 2, k.bottom() - t / 2);
}

QPoint CommentClicksTest::replyPoint(int row) const
{
    const QRect u = bubble(row);
    const int s = view()->fontMetrics().height() + uiMetric(10);
    return QPoint(u.left() - uiMetric(10) - 2 * uiMetric(25) + s / 2, u.bottom() - s / 2);
}

bool CommentClicksTest::moveTo(const QPoint &p)
{
    const QPoint global = view()->viewport()->mapToGlobal(p);
    if (!xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())}))
        return false;
    return QTest::qWaitFor([&] { return m_pointer.lastMove == p; }, scaledMs(3000));
}

// Onto the row, then a second move: the row is hovered and its areas are known.
bool CommentClicksTest::hoverAt(const QPoint &p)
{
    return moveTo(p + QPoint(0, 1)) && moveTo(p);
}

bool CommentClicksTest::click()
{
    const int before = m_pointer.releases;
    if (!xdotool({"click", "1"}))
        return false;
    const bool seen = QTest::qWaitFor([&] { return m_pointer.releases > before; }, scaledMs(3000));
    QTest::qWait(scaledMs(50));
    return seen;
}

void CommentClicksTest::clickMarksReadOnce()
{
    QVERIFY(open({comment(1, otherId, "<div>Unread words here</div>", false),
                  comment(2, ownId, "<div>My own words</div>")}));
    const int row = rowOf(1);
    QVERIFY(row > 0);
    Comment *unread = itemAt(row).comment;
    QVERIFY(!unread->isRead());
    const QRect u = bubble(row);
    QVERIFY(moveTo(u.center()));
    QVERIFY(click());
    QTRY_VERIFY_WITH_TIMEOUT(unread->isRead(), 5000);
    const auto sent = m_service.received("PUT", "/events/read-by-comment");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, QStringLiteral("/v2/events/read-by-comment"));
    QCOMPARE(sent.first().json(), (QJsonObject{{"id_comment", "1"}}));
    QCOMPARE(Globals::instance()->ticketById(11)->unreadEvents(), 2);
    // The blue marks are gone from the repainted row (the pointer rests elsewhere).
    QVERIFY(moveTo(bubble(rowOf(2)).center()));
    QTest::qWait(scaledMs(100));
    const QImage shot = view()->viewport()->grab(rowRect(row)).toImage();
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            blue += shot.pixelColor(x, y) == QColor(0x69, 0xa2, 0xef) ? 1 : 0;
    QCOMPARE(blue, 0);
    // A read comment sends nothing more.
    QVERIFY(moveTo(u.center()));
    QVERIFY(click());
    QTest::qWait(scaledMs(200));
    QCOMPARE(count("PUT", "/events/read-by-comment"), 1);
}

void CommentClicksTest::readMarkOfTicketMissingFromList()
{
    // A ticket the list does not hold (opened from the task bar).
    auto *outside = new Ticket(m_form.get());
    outside->fromJson(ticketJson(11, 4));
    Globals::instance()->tickets()->setFromJson(QJsonArray{ticketJson(12, 1)});
    QVERIFY(m_service.script(
        "GET", "/comments/index",
        Reply::withJson(
            200,
            QJsonObject{{"comments", QJsonArray{comment(1, otherId, "<div>Far</div>", false)}}})));
    m_form->onEnterTicketComments(outside);
    QVERIFY(open({comment(1, otherId, "<div>Far</div>", false)}, 0));
    Comment *unread = itemAt(rowOf(1)).comment;
    QVERIFY(moveTo(bubble(rowOf(1)).center()));
    QVERIFY(click());
    QTRY_VERIFY_WITH_TIMEOUT(unread->isRead(), 5000);
    QCOMPARE(Globals::instance()->ticketById(12)->unreadEvents(), 1);
    QCOMPARE(outside->unreadEvents(), 4);
}

void CommentClicksTest::readMarkFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("leaveFirst");
    QTest::newRow("service error") << 500 << false;
    QTest::newRow("signed out") << 401 << false;
    QTest::newRow("answer after leaving") << 200 << true;
}

void CommentClicksTest::readMarkFailures()
{
    QFETCH(int, status);
    QFETCH(bool, leaveFirst);
    FakeWindow window;
    Globals::instance()->setMainWindow(&window);
    Reply reply = Reply::withJson(status, QJsonObject{});
    reply.delayMs = leaveFirst ? 400 : 0;
    QVERIFY(m_service.script("PUT", "/events/read-by-comment", reply));
    QVERIFY(open({comment(1, otherId, "<div>Unread</div>", false)}));
    QPointer<Comment> unread = itemAt(rowOf(1)).comment;
    QVERIFY(moveTo(bubble(rowOf(1)).center()));
    QVERIFY(click());
    QTRY_COMPARE_WITH_TIMEOUT(count("PUT", "/events/read-by-comment"), 1, 5000);
    if (leaveFirst)
        m_form->onLeaveTicketComments();
    QTest::qWait(scaledMs(700));
    QVERIFY(unread);
    QVERIFY(!unread->isRead());
    QCOMPARE(Globals::instance()->ticketById(11)->unreadEvents(), 3);
    QCOMPARE(window.logouts, status == 401 ? 1 : 0);
    Globals::instance()->setMainWindow(nullptr);
}

namespace {
// The middle of a letter of the link on every line it covers (in the row's text
// rectangle), and a point past the end of its first line, as Qt lays the row out.
bool linkPieces(const QString &html, int width, const QFont &font, const QString &url,
                QList<QPoint> *pieces, QPoint *afterFirstLine)
{
    std::unique_ptr<QTextDocument> doc(CommentSelection::rowDocument(html, width, font));
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            const qreal y = origin.y() + line.y() + line.height() / 2;
            for (int c = line.textStart(); c < line.textStart() + line.textLength(); ++c) {
                const QPointF at(origin.x() + (line.cursorToX(c) + line.cursorToX(c + 1)) / 2, y);
                if (!block.text().at(c).isSpace() && layout->anchorAt(at) == url) {
                    if (pieces->isEmpty())
                        *afterFirstLine =
                            QPointF(origin.x() + line.naturalTextWidth() + 6, y).toPoint();
                    pieces->append(at.toPoint());
                    break;
                }
            }
        }
    }
    return afterFirstLine->x() < width - 2;
}
} // namespace

void CommentClicksTest::wrappedLinkReactsOnEachPiece()
{
    const QString url = QStringLiteral("https://docs.tavo.test/guide");
    // Enough long words for exactly three lines, with room after the first line's end.
    const int width = CommentItemCacheDelegate::textWidth(1);
    QString html;
    QList<QPoint> pieces;
    QPoint after;
    for (int n = 2; n < 40 && pieces.size() != 3; ++n) {
        html = "<div>See <a href=\"" + url + "\">" +
               QString("extraordinarily ").repeated(n).trimmed() + "</a> now</div>";
        pieces.clear();
        if (!linkPieces(html, width, view()->font(), url, &pieces, &after))
            pieces.clear();
    }
    QCOMPARE(pieces.size(), 3);
    QVERIFY(open({comment(1, otherId, html)}));
    const int row = rowOf(1);
    const QRect u = bubble(row);
    QCOMPARE(u.width(), width);
    // Past the end of the first line: no hand, no link.
    QVERIFY(hoverAt(u.topLeft() + after));
    QVERIFY(!delegate()->hasHoverTarget());
    QCOMPARE(view()->viewport()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(click());
    for (const QPoint &p : pieces) {
        QVERIFY(hoverAt(u.topLeft() + p));
        QVERIFY(delegate()->hasHoverTarget());
        QCOMPARE(view()->viewport()->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(click());
    }
    QTRY_COMPARE_WITH_TIMEOUT(openedLinks().size(), 3, 5000);
    QTest::qWait(scaledMs(300));
    QCOMPARE(openedLinks(), (QStringList{url, url, url}));
}

void CommentClicksTest::unsafeLinksOpenNothing()
{
    QVERIFY(open({comment(1, otherId, "<div>x</div>")}));
    // Rows that skipped the sanitiser, shown by the same view and painter.
    const QStringList links{"javascript:alert(1)", "file:///etc/passwd", "data:text/html,hi",
                            "https://ok.tavo.test/"};
    QStandardItemModel raw;
    Comment *author = itemAt(rowOf(1)).comment;
    CommentItem top(author, CommentItem::Top);
    raw.appendRow(new QStandardItem);
    raw.setData(raw.index(0, 0), QVariant::fromValue(top), Qt::UserRole);
    Globals::instance()->commentLinks().clear();
    for (const QString &link : links) {
        CommentItem item(author, CommentItem::Text);
        item.html = "<div><a href=\"" + link + "\">open this</a></div>";
        item.lastOfComment = true;
        raw.appendRow(new QStandardItem);
        raw.setData(raw.index(raw.rowCount() - 1, 0), QVariant::fromValue(item), Qt::UserRole);
        Globals::instance()->parseLinks(item, raw.rowCount() - 1);
    }
    raw.appendRow(new QStandardItem);
    raw.setData(raw.index(raw.rowCount() - 1, 0),
                QVariant::fromValue(CommentItem(author, CommentItem::Bottom)), Qt::UserRole);
    delegate()->clearCaches();
    view()->setModel(&raw);
    QTest::qWait(scaledMs(100));
    for (int row = 1; row <= links.size(); ++row) {
        QVERIFY(hoverAt(bubble(row).topLeft() + QPoint(10, view()->fontMetrics().height() / 2)));
        QVERIFY(click());
    }
    QTRY_COMPARE_WITH_TIMEOUT(openedLinks().size(), 1, 5000);
    QTest::qWait(scaledMs(300));
    QCOMPARE(openedLinks(), QStringList{"https://ok.tavo.test/"});
    delegate()->clearCaches();
    view()->setModel(m_form->m_commentsModel);
}

void CommentClicksTest::starFollowsFirstAndLastSection()
{
    QVERIFY(open({comment(1, otherId, "<div data-uid=\"sec-1\">Star this part</div>")}));
    const int row = rowOf(1);
    Comment *starred = itemAt(row).comment;
    QCOMPARE(m_form->m_starredSectionCount, 0);
    QVERIFY(!Globals::instance()->ticketById(11)->isStarred());
    QVERIFY(hoverAt(starPoint(row)));
    QVERIFY(delegate()->hasHoverTarget());
    QCOMPARE(view()->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(click());
    QTRY_VERIFY_WITH_TIMEOUT(starred->hasSection("sec-1"), 5000);
    auto sent = m_service.received("PUT", "/comments/starred-section");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().query.queryItemValue("id"), QStringLiteral("1"));
    QCOMPARE(sent.first().json(), (QJsonObject{{"is_starred", true}, {"uid_section", "sec-1"}}));
    QCOMPARE(m_form->m_starredSectionCount, 1);
    // The first starred section stars the ticket.
    QTRY_COMPARE_WITH_TIMEOUT(count("PUT", "/issues/starred"), 1, 5000);
    auto ticketStar = m_service.received("PUT", "/issues/starred");
    QCOMPARE(ticketStar.first().query.queryItemValue("id"), QStringLiteral("11"));
    QCOMPARE(ticketStar.first().json(), (QJsonObject{{"is_starred", true}}));
    QTRY_VERIFY_WITH_TIMEOUT(Globals::instance()->ticketById(11)->isStarred(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ui()->star->text(), QString(QChar(0xE811)), 5000);

    // Unstarring the last one unstars the ticket.
    QVERIFY(hoverAt(starPoint(row)));
    QVERIFY(click());
    QTRY_VERIFY_WITH_TIMEOUT(!starred->hasSection("sec-1"), 5000);
    sent = m_service.received("PUT", "/comments/starred-section");
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.last().json(), (QJsonObject{{"is_starred", false}, {"uid_section", "sec-1"}}));
    QCOMPARE(m_form->m_starredSectionCount, 0);
    QTRY_COMPARE_WITH_TIMEOUT(count("PUT", "/issues/starred"), 2, 5000);
    QCOMPARE(m_service.received("PUT", "/issues/starred").last().json(),
             (QJsonObject{{"is_starred", false}}));
    QTRY_COMPARE_WITH_TIMEOUT(ui()->star->text(), QString(QChar(0xE814)), 5000);
}

void CommentClicksTest::starAnswerAfterLeavingChangesNothing()
{
    Reply slow = Reply::withJson(200, QJsonObject{});
    slow.delayMs = 400;
    QVERIFY(m_service.script("PUT", "/comments/starred-section", slow));
    QVERIFY(open({comment(1, otherId, "<div data-uid=\"sec-1\">Star this part</div>")}));
    QPointer<Comment> starred = itemAt(rowOf(1)).comment;
    QVERIFY(hoverAt(starPoint(rowOf(1))));
    QVERIFY(click());
    QTRY_COMPARE_WITH_TIMEOUT(count("PUT", "/comments/starred-section"), 1, 5000);
    m_form->onLeaveTicketComments();
    QTest::qWait(scaledMs(700));
    QVERIFY(!starred || !starred->hasSection("sec-1"));
    QCOMPARE(count("PUT", "/issues/starred"), 0);
    QVERIFY(!Globals::instance()->ticketById(11)->isStarred());
}

void CommentClicksTest::moveOntoNewRowOnlyHovers()
{
    QVERIFY(open({comment(1, otherId, "<div data-uid=\"a\">First words</div>"),
                  comment(2, ownId, "<div>Mine</div>"),
                  comment(3, otherId, "<div data-uid=\"b\">Second words</div>")}));
    const int first = rowOf(1);
    const int third = rowOf(3);
    // Inside the reply button, clear of its glyph and rounded corners.
    const int side = view()->fontMetrics().height() + uiMetric(10);
    const QPoint replyFill = replyPoint(third) - QPoint(side / 2 - 5, side / 2 - 5);
    auto replyColour = [&] {
        QApplication::processEvents();
        return view()->viewport()->grab(QRect(replyFill, QSize(1, 1))).toImage().pixelColor(0, 0);
    };
    QVERIFY(hoverAt(bubble(first).center()));
    QCOMPARE(delegate()->hoverIndex().row(), first);
    QCOMPARE(replyColour(), QColor(Qt::white));
    // Straight onto the star of another row: it becomes the hovered row, nothing more.
    QVERIFY(moveTo(starPoint(third)));
    QCOMPARE(delegate()->hoverIndex().row(), third);
    QVERIFY(!delegate()->hasHoverTarget());
    QCOMPARE(view()->viewport()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(replyColour(), QColor(0xec, 0xec, 0xec));
    QVERIFY(moveTo(starPoint(third) + QPoint(1, 0)));
    QVERIFY(delegate()->hasHoverTarget());
    QCOMPARE(view()->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // Over the reply button it darkens.
    QVERIFY(hoverAt(replyPoint(third)));
    QCOMPARE(replyColour(), QColor(0xe0, 0xe0, 0xe0));
}

void CommentClicksTest::ownCommentsHaveNoButtons()
{
    const QString url = QStringLiteral("https://own.tavo.test/");
    QVERIFY(open(
        {comment(1, ownId, "<div data-uid=\"m\">Mine <a href=\"" + url + "\">link</a></div>")}));
    const int row = rowOf(1);
    QSignalSpy replies(delegate(), &CommentItemCacheDelegate::commentReply);
    QSignalSpy stars(delegate(), &CommentItemCacheDelegate::commentStar);
    for (const QPoint &p : {starPoint(row), replyPoint(row)}) {
        QVERIFY(hoverAt(p));
        QVERIFY(!delegate()->hasHoverTarget());
        QVERIFY(click());
    }
    QCOMPARE(replies.size(), 0);
    QCOMPARE(stars.size(), 0);
    QCOMPARE(count("PUT", "/comments/starred-section"), 0);
    // Its link still opens.
    QVERIFY(
        hoverAt(bubble(row).topLeft() + QPoint(view()->fontMetrics().horizontalAdvance("Mine l"),
                                               view()->fontMetrics().height() / 2)));
    QVERIFY(click());
    QTRY_COMPARE_WITH_TIMEOUT(openedLinks(), QStringList{url}, 5000);
}

void CommentClicksTest::replyClickReadsFirst()
{
    QVERIFY(open({comment(1, otherId, "<div data-uid=\"r\">Answer me</div>", false)}));
    const int row = rowOf(1);
    QStringList order;
    connect(delegate(), &CommentItemCacheDelegate::commentRead, this,
            [&order](CommentItem item) { order << QString("read %1").arg(item.comment->id()); });
    connect(delegate(), &CommentItemCacheDelegate::commentReply, this,
            [&order](CommentItem item) { order << QString("reply %1").arg(item.comment->id()); });
    QVERIFY(hoverAt(replyPoint(row)));
    QVERIFY(delegate()->hasHoverTarget());
    QVERIFY(click());
    disconnect(delegate(), nullptr, this, nullptr);
    QCOMPARE(order, (QStringList{"read 1", "reply 1"}));
}

void CommentClicksTest::clickAfterRebuildActsOnCurrentRow()
{
    const QJsonArray before{comment(1, otherId, "<div data-uid=\"a\">First words</div>"),
                            comment(2, otherId, "<div data-uid=\"b\">Second words</div>")};
    QVERIFY(open(before));
    const int row = rowOf(2);
    QVERIFY(hoverAt(starPoint(row)));
    QVERIFY(delegate()->hasHoverTarget());
    // The rows are rebuilt under the resting pointer: another comment lies there now.
    m_form->m_comments->setFromJson(QJsonArray{before.at(1), before.at(0)});
    QTest::qWait(scaledMs(100));
    QVERIFY(click());
    QTest::qWait(scaledMs(300));
    QCOMPARE(count("PUT", "/comments/starred-section"), 0);
    // The next move hovers the current row; its star reacts.
    QVERIFY(hoverAt(starPoint(row)));
    QVERIFY(click());
    QTRY_COMPARE_WITH_TIMEOUT(count("PUT", "/comments/starred-section"), 1, 5000);
    QCOMPARE(
        m_service.received("PUT", "/comments/starred-section").first().query.queryItemValue("id"),
        QString::number(itemAt(row).comment->id()));
}

void CommentClicksTest::pictureOpensViewer()
{
    const QSize size(320, 200);
    QVERIFY(
        m_service.script("GET", "/files/holiday.png",
                         Reply::withBody(200, pngBytes(size), {{"Content-Type", "image/png"}})));
    const QString url = m_service.apiBaseUrl() + "/files/holiday.png";
    QVERIFY(open({comment(1, otherId,
                          "<div class=\"bu-image-wrapper\" data-uid=\"p\"><img class=\"bu-image\" "
                          "data-id=\"8\" /></div>",
                          true, {mediaFile(8, url, size)})}));
    const int row = rowOf(1, CommentItem::Image);
    QVERIFY(row > 0);
    const QPoint onPicture = bubble(row).topLeft() + QPoint(bubble(row).width() / 2, 30);
    QVERIFY(hoverAt(onPicture));
    QVERIFY(delegate()->hasHoverTarget());
    QVERIFY(click());
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<DisplayImage>().size(), 1, 5000);
    DisplayImage *viewer = topLevels<DisplayImage>().first();
    QCOMPARE(viewer->url(), url);
    QCOMPARE(viewer->fileName(), QStringLiteral("holiday"));
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->pixmap().isNull(), 5000);
    QCOMPARE(viewer->pixmap().size(), size);
    QCOMPARE(viewer->pixmap().toImage().pixelColor(5, 5), QColor(20, 160, 90));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isVisible(), 5000);
}

void CommentClicksTest::videoOpensFullScreenPlayer()
{
    const QString url = m_service.apiBaseUrl() + "/files/clip.mp4";
    QVERIFY(
        open({comment(1, otherId,
                      "<div class=\"bu-video-wrapper\" data-uid=\"v\"><video class=\"bu-video\" "
                      "data-id=\"9\"></video></div>",
                      true, {mediaFile(9, url, QSize(320, 180))})}));
    const int row = rowOf(1, CommentItem::Video);
    QVERIFY(row > 0);
    QTRY_VERIFY_WITH_TIMEOUT(delegate()->player(row), 5000);
    const QPoint onVideo = delegate()->player(row)->geometry().center();
    QVERIFY(hoverAt(onVideo));
    QVERIFY(delegate()->hasHoverTarget());
    // The row's player widget takes the click itself (it plays in place); what the
    // painter's click asks for opens the full-screen player.
    emit delegate()->commentItemContentActivate(itemAt(row));
    QTRY_VERIFY_WITH_TIMEOUT(!topLevels<DisplayVideo>().isEmpty(), 5000);
    QPointer<CommentVideoLabel> label;
    for (CommentVideoLabel *l : topLevels<CommentVideoLabel>()) {
        if (l->url() == url)
            label = l;
    }
    QVERIFY(label);
    QVERIFY(!label->isVisible());
    QCOMPARE(label->authorId(), qint64(otherId));
    // Closing the viewer takes the hidden label with it.
    for (DisplayVideo *v : topLevels<DisplayVideo>())
        v->close();
    QTRY_VERIFY_WITH_TIMEOUT(!label, 5000);
}

void CommentClicksTest::refusedMediaOpensNothing()
{
    QVERIFY(open({comment(1, otherId,
                          "<div class=\"bu-image-wrapper\" data-uid=\"p\"><img class=\"bu-image\" "
                          "data-id=\"8\" /></div>",
                          true, {mediaFile(8, "file:///etc/hosts", QSize(320, 200))})}));
    const int row = rowOf(1, CommentItem::Image);
    QVERIFY(hoverAt(bubble(row).topLeft() + QPoint(bubble(row).width() / 2, 30)));
    QVERIFY(click());
    QTest::qWait(scaledMs(300));
    QVERIFY(topLevels<FullScreenDisplayBase>().isEmpty());
    QVERIFY(MessageCapture::count("media source refused, scheme: file") > 0);
}

void CommentClicksTest::wheelQuietsThePointer()
{
    QVERIFY(open({comment(1, otherId, "<div data-uid=\"a\">Words to star</div>"),
                  comment(2, ownId, "<div>Mine</div>")}));
    const int row = rowOf(1);
    QVERIFY(hoverAt(starPoint(row)));
    QVERIFY(delegate()->hasHoverTarget());
    QVERIFY(xdotool({"click", "5"}));
    QTRY_VERIFY_WITH_TIMEOUT(view()->isWheelScrolling(), 5000);
    // The quiet time stands still until the test ends it.
    view()->wheelTimer()->stop();
    QVERIFY(hoverAt(starPoint(row)));
    QCOMPARE(view()->viewport()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!delegate()->hoverIndex().isValid());
    QVERIFY(click());
    QTest::qWait(scaledMs(300));
    QCOMPARE(count("PUT", "/comments/starred-section"), 0);
    view()->wheelTimer()->start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!view()->isWheelScrolling(), 5000);
    QVERIFY(hoverAt(starPoint(row)));
    QVERIFY(click());
    QTRY_COMPARE_WITH_TIMEOUT(count("PUT", "/comments/starred-section"), 1, 5000);
}

TAVO_TEST_MAIN(CommentClicksTest)
#include "tst_commentclicks.moc"

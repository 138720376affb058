// The comments page of a ticket without comments, on a real main page against the stand-in
// over TLS, on a private X server: whatever ticket was open before (a long one scrolled to
// its end, a short one) and however the ticket is opened (its row, the look-up by number),
// the header stands at the list's top and the reply box under it, and the screen shows
// the same page each time.
#include "commentspageworld.h"
#include "processrunner.h"
#include "testmain.h"

#include "api/ticketsapi.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "browser/ticketitemdelegate.h"
#include "browser/ticketsmodel.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "editors/commenteditor.h"
#include "model/entitycollection.h"
#include "taskbar/currenttaskbar.h"
#include "widgets/hoveringlistview.h"

#include <QCursor>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>

using Reply = StandInService::Reply;

namespace {

QJsonObject ticketJson(int id, int number, const QString &name)
{
    return QJsonObject{{"id", id},        {"id_project", 1},       {"number", number},
                       {"name", name},    {"status", "open"},      {"is_open", true},
                       {"is_bug", false}, {"priority_weight", 24}, {"unread_events", 0}};
}

QJsonArray commentsOf(int ticketId, int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(
            QJsonObject{{"id", ticketId * 1000 + i},
                        {"id_issue", ticketId},
                        {"id_user", 5 + i % 2},
                        {"depth", 1},
                        {"is_read", true},
                        {"is_active", true},
                        {"type", "simple"},
                        {"author_name", "Ada"},
                        {"text", QStringLiteral("<div>comment %1 of a ticket</div>").arg(i)}});
    return list;
}

// How many pixels differ, and where. Glyph edges may be smoothed a few levels apart from
// one drawing to the next: a pixel counts when a channel moved more than that.
int differing(const QImage &a, const QImage &b, QRect *where = nullptr)
{
    const auto apart = [](QRgb p, QRgb q) {
        return qAbs(qRed(p) - qRed(q)) > 16 || qAbs(qGreen(p) - qGreen(q)) > 16 ||
               qAbs(qBlue(p) - qBlue(q)) > 16;
    };
    if (a.size() != b.size())
        return qMax(a.width() * a.height(), b.width() * b.height());
    int n = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (apart(a.pixel(x, y), b.pixel(x, y))) {
                ++n;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (where)
        *where = box;
    return n;
}

const int longTicket = 11;
const int shortTicket = 12;
const int emptyTicket = 13;

} // namespace

class EmptyTicketPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void headerAndReplyBoxAtTheListsTop_data();
    void headerAndReplyBoxAtTheListsTop();

private:
    // Clicks the ticket's row in the ticket list, as a user opens a ticket.
    bool clickRow(int ticketId);
    bool lookUp(int ticketId);
    bool pageShown() const
    {
        return ui->ticketsStackedWidget->currentWidget() == ui->ticketCommentsPage;
    }
    // Opens the ticket (its comments scripted first) and waits until its rows are made.
    bool open(int ticketId, bool byNumber);
    void leaveByDoubleEsc();
    // The page as the X server shows it, once two looks 300 ms apart agree.
    QImage settledScreen();
    // Where the header and the box belong on an empty ticket's page.
    void checkPlaces();

    CommentsPageWorld m_world;
    MainFormUi *ui = nullptr;
    QImage m_reference;
    QRect m_headerAtTop;
};

void EmptyTicketPageTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    // A steady text cursor: screenshots of the focused box agree.
    QApplication::setCursorFlashTime(0);
    const QString error = m_world.setUp(CommentsPageWorld::owner(), QRect(0, 0, 1200, 900));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    ui = m_world.form->ui;
    const QJsonArray tickets{ticketJson(longTicket, 101, "Long"),
                             ticketJson(shortTicket, 102, "Short"),
                             ticketJson(emptyTicket, 103, "Empty")};
    Globals::instance()->tickets()->setFromJson(tickets);
    QVERIFY(m_world.service.script("GET", "/issues",
                                   Reply::withJson(200, QJsonObject{{"issues", tickets}})));
    QVERIFY(m_world.service.script(
        "GET", "/issues/view",
        Reply::withJson(200, QJsonObject{{"issue", ticketJson(emptyTicket, 103, "Empty")}})));
    m_world.form->activateWindow();

    // Where the header stands over a list with rows, at its top.
    QVERIFY(open(shortTicket, false));
    QTRY_VERIFY(ui->commentsView->viewport()->rect().contains(
        ui->commentsView->visualRect(m_world.form->m_commentsModel->index(0, 0))));
    QTest::qWait(200);
    m_headerAtTop = ui->commentsControlBarWidget->geometry();
    leaveByDoubleEsc();

    // The empty ticket opened first: the page every later opening must show.
    QVERIFY(open(emptyTicket, false));
    checkPlaces();
    m_reference = settledScreen();
    QVERIFY(!m_reference.isNull());
    leaveByDoubleEsc();
}

void EmptyTicketPageTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool EmptyTicketPageTest::clickRow(int ticketId)
{
    HoveringListView *list = ui->ticketsListView;
    const int index = Globals::instance()->tickets()->indexOf(ticketId);
    if (index < 0)
        return false;
    const QModelIndex row = list->model()->index(index + TicketsModel::fixedRows, 0);
    list->scrollTo(row);
    const QRect rect = list->visualRect(row);
    const QRect band = TicketItemDelegate::rowBand(rect);
    // The card's upper half opens the ticket.
    const QPoint at(band.left() + 200, rect.top() + uiMetric(8) + 10);
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

bool EmptyTicketPageTest::lookUp(int ticketId)
{
    // The stand-in knows the empty ticket by its number.
    if (ticketId != emptyTicket)
        return false;
    emit m_world.form->currentTaskBar()->searchTicket(103);
    return true;
}

bool EmptyTicketPageTest::open(int ticketId, bool byNumber)
{
    const int count = ticketId == longTicket ? 200 : ticketId == shortTicket ? 2 : 0;
    if (!m_world.service.script(
            "GET", "/comments/index",
            Reply::withJson(200, QJsonObject{{"comments", commentsOf(ticketId, count)}})))
        return false;
    if (!(byNumber ? lookUp(ticketId) : clickRow(ticketId)))
        return false;
    CommentsModel *model = m_world.form->m_commentsModel;
    return QTest::qWaitFor(
        [&] {
            return pageShown() && m_world.form->openedTicketId() == ticketId &&
                   m_world.form->m_comments->count() == count && !model->isBuilding() &&
                   ui->commentsView->updatesEnabled();
        },
        scaledMs(20000));
}

void EmptyTicketPageTest::leaveByDoubleEsc()
{
    QWidget *focused = m_world.form->focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, Qt::Key_Escape);
    QTest::keyClick(focused, Qt::Key_Escape);
    QCOMPARE(ui->ticketsStackedWidget->currentWidget(), ui->ticketsListPage);
    // The list asked for on leaving is in before the next ticket opens.
    QTRY_VERIFY_WITH_TIMEOUT(!m_world.form->m_ticketsApi->isBusy(), scaledMs(10000));
}

QImage EmptyTicketPageTest::settledScreen()
{
    QWidget *page = ui->ticketCommentsPage;
    const QPoint at = page->mapTo(m_world.form.get(), QPoint(0, 0));
    // The pointer away from the window: no hover effect in the picture.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    QImage last;
    QImage now;
    const bool settled = QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            now = QGuiApplication::primaryScreen()
                      ->grabWindow(m_world.form->winId(), at.x(), at.y(), page->width(),
                                   page->height())
                      .toImage()
                      .convertToFormat(QImage::Format_RGB32);
            const bool same = !last.isNull() && differing(now, last) == 0;
            last = now;
            if (!same)
                QTest::qWait(300);
            return same;
        },
        scaledMs(10000));
    return settled ? now : QImage();
}

void EmptyTicketPageTest::checkPlaces()
{
    QWidget *page = ui->ticketCommentsPage;
    QWidget *header = ui->commentsControlBarWidget;
    CommentEditor *editor = ui->commentEditor;
    QCOMPARE(m_world.form->m_commentsModel->rowCount(), 0);
    const QPoint listTop = ui->commentsView->viewport()->mapTo(page, QPoint(0, 0));
    // As over the first row of a list.
    QTRY_COMPARE(header->geometry(), m_headerAtTop);
    QVERIFY(header->isVisible());
    QTRY_COMPARE(editor->pos(),
                 QPoint(header->x(), header->geometry().bottom() + 1 + uiMetric(10)));
    QVERIFY(editor->isVisible());
    // Both lie inside the list, nothing of them cut off above it.
    const QRect list(listTop, ui->commentsView->viewport()->size());
    QVERIFY(list.contains(header->geometry()));
    QVERIFY(list.contains(QRect(editor->x(), editor->y(), editor->width(), uiMetric(100))));
}

void EmptyTicketPageTest::headerAndReplyBoxAtTheListsTop_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("byNumber");
    QTest::newRow("after a long ticket at its end, from its row") << longTicket << false;
    QTest::newRow("after a long ticket at its end, by its number") << longTicket << true;
    QTest::newRow("after a short ticket, from its row") << shortTicket << false;
}

void EmptyTicketPageTest::headerAndReplyBoxAtTheListsTop()
{
    QFETCH(int, before);
    QFETCH(bool, byNumber);
    QVERIFY(open(before, false));
    CommentsView *view = ui->commentsView;
    if (before == longTicket) {
        view->scrollToBottom();
        QScrollBar *bar = view->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        // The header has gone up with the list's first row.
        QTRY_VERIFY(ui->commentsControlBarWidget->geometry().bottom() < 0);
    }
    QTest::qWait(200);
    leaveByDoubleEsc();

    QVERIFY(open(emptyTicket, byNumber));
    checkPlaces();
    const QImage screen = settledScreen();
    QVERIFY(!screen.isNull());
    QRect where;
    const int changed = differing(screen, m_reference, &where);
    if (changed != 0) {
        screen.save(QDir::temp().filePath("tavo-empty-ticket-page.png"));
        m_reference.save(QDir::temp().filePath("tavo-empty-ticket-page-expected.png"));
    }
    QVERIFY2(changed == 0, qPrintable(QString("%1 pixels differ in (%2,%3 %4x%5)")
                                          .arg(changed)
                                          .arg(where.x())
                                          .arg(where.y())
                                          .arg(where.width())
                                          .arg(where.height())));
    leaveByDoubleEsc();
}

TAVO_TEST_MAIN(EmptyTicketPageTest)
#include "tst_emptyticketpage.moc"

// Ticket changes made from the header of a real comments page whose success replies
// carry no ticket: the ticket the list and the header share stays as it was, and so
// does what the header shows.
#include "commentspageworld.h"
#include "processrunner.h"
#include "testmain.h"

#include "api/putapi.h"
#include "api/ticketsapi.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "editors/taglabel.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "widgets/clickablelabel.h"
#include "widgets/dropproperty.h"
#include "widgets/pixmaputils.h"

#include <QListView>
#include <QPointer>
#include <QStackedWidget>

using Reply = StandInService::Reply;

namespace {

QJsonObject ticketJson(int id, int number, const QString &name, int weight, const QString &tag)
{
    return QJsonObject{
        {"id", id},         {"id_project", 1}, {"number", number},          {"name", name},
        {"status", "open"}, {"is_open", true}, {"priority_weight", weight}, {"is_starred", false},
        {"is_bug", false},  {"tag1", tag},     {"unread_events", 0}};
}

Reply listReply(const QJsonArray &issues)
{
    return Reply::withJson(200, QJsonObject{{"issues", issues}},
                           {{"X-Pagination-Current-Page", "1"},
                            {"X-Pagination-Page-Count", "1"},
                            {"X-Pagination-Per-Page", "20"},
                            {"X-Pagination-Total-Count", QByteArray::number(issues.size())}});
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

} // namespace

class TicketChangeRepliesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void replyWithoutTheTicket_data();
    void replyWithoutTheTicket();

private:
    MainFormUi *ui() const { return m_world.form->ui; }
    MainForm *form() const { return m_world.form.get(); }
    bool enter(int ticketId);
    // Makes the change the way a user does; the path it is sent to.
    QString change(const QString &what);

    CommentsPageWorld m_world;
};

void TicketChangeRepliesTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    const QString error = m_world.setUp(CommentsPageWorld::owner(), QRect(0, 0, 1200, 900));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TicketChangeRepliesTest::init()
{
    QVERIFY(m_world.service.reset());
    const QJsonArray listed{ticketJson(11, 101, "Fix the login", 24, "ui"),
                            ticketJson(12, 102, "Write docs", 27, QString())};
    Globals::instance()->tickets()->setFromJson(listed);
    QVERIFY(m_world.service.script("GET", "/issues", listReply(listed)));
    QVERIFY(m_world.connectSocket());
}

void TicketChangeRepliesTest::cleanup()
{
    if (form()->m_priorityDrop)
        form()->m_priorityDrop->close();
    if (form()->m_openedTicketId != -1)
        form()->onLeaveTicketComments();
    form()->m_replacedTicketFilter = -1;
    form()->m_ticketToOpen = -1;
    QTRY_VERIFY_WITH_TIMEOUT(!form()->m_ticketsApi->isBusy(), 5000);
}

void TicketChangeRepliesTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool TicketChangeRepliesTest::enter(int ticketId)
{
    form()->onEnterTicketComments(ticketId);
    if (!QTest::qWaitFor(
            [&] { return ui()->ticketsStackedWidget->currentWidget() == ui()->ticketCommentsPage; },
            scaledMs(5000)))
        return false;
    form()->activateWindow();
    return QTest::qWaitForWindowActive(form(), scaledMs(5000));
}

QString TicketChangeRepliesTest::change(const QString &what)
{
    if (what == "name") {
        TicketNameEditCompleter *name = ui()->ticketNameLabel;
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "Renamed");
        QTest::keyClick(name, Qt::Key_Return);
        return "/issues/11";
    }
    if (what == "tag") {
        QTest::mouseClick(ui()->tag, Qt::LeftButton);
        return "/issues/11";
    }
    if (what == "bug") {
        QTest::mouseClick(ui()->bug, Qt::LeftButton);
        return "/issues/11";
    }
    if (what == "priority key") {
        QTest::keyClick(form()->focusWidget(), Qt::Key_5, Qt::AltModifier);
        return "/issues/priority";
    }
    // The priority drop-down, row "ALT+5".
    QTest::mouseClick(ui()->priorityLabel, Qt::LeftButton);
    QPointer<DropProperty> drop = form()->priorityDrop();
    if (!drop || !QTest::qWaitForWindowExposed(drop))
        return QString();
    QListView *view = drop->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(3, 0)).center());
    return "/issues/priority";
}

void TicketChangeRepliesTest::replyWithoutTheTicket_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("body");
    const QList<QPair<const char *, QByteArray>> bodies{
        {"empty", "{}"},
        {"success only", R"({"success":true})"},
        {"issue null", R"({"success":true,"issue":null})"},
        {"issue a string", R"({"success":true,"issue":"Fix the login"})"}};
    for (const char *what : {"name", "tag", "priority key", "priority list", "bug"}) {
        for (const auto &body : bodies)
            QTest::addRow("%s, %s", what, body.first) << QString(what) << body.second;
    }
}

void TicketChangeRepliesTest::replyWithoutTheTicket()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, body);
    QVERIFY(enter(11));
    const qreal ratio = form()->devicePixelRatioF();
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Fix the login"));
    QVERIFY(ui()->tag->isVisible());
    QVERIFY(m_world.service.script("PUT", "/issues/11", Reply::withBody(200, body)));
    QVERIFY(m_world.service.script("PUT", "/issues/priority", Reply::withBody(200, body)));

    const QString path = change(what);
    QVERIFY(!path.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_world.service.received("PUT", path).size(), 1, 5000);
    // The reply has been handled once its request object is gone.
    QTRY_VERIFY_WITH_TIMEOUT(form()->findChildren<PutAPI *>().isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!form()->m_ticketsApi->isBusy(), 5000);
    QTest::qWait(100);

    // The ticket the list and the header share.
    const Ticket *ticket = Globals::instance()->ticketById(11);
    QVERIFY2(ticket, "the list lost ticket 11");
    QCOMPARE(ticket->number(), 101);
    QCOMPARE(ticket->name(), QStringLiteral("Fix the login"));
    QCOMPARE(ticket->tag1(), QStringLiteral("Ui"));
    QCOMPARE(ticket->priorityWeight(), 24);
    QVERIFY(!ticket->isBug());
    QCOMPARE(Globals::instance()->tickets()->count(), 2);

    // The header still shows it.
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);
    QCOMPARE(form()->openedTicketId(), 11);
    QCOMPARE(ui()->number->text(), QStringLiteral("101"));
    QCOMPARE(ui()->ticketNameLabel->text(), QStringLiteral("Fix the login"));
    QVERIFY(ui()->tag->isVisible());
    QCOMPARE(ui()->tag->text(), QStringLiteral("Ui"));
    QCOMPARE(form()->m_priorityRow, 8 - 3);
    QCOMPARE(ui()->priorityLabel->normalPixmap().toImage(), priorityIcon(3, ratio));
    QCOMPARE(ui()->bug->normalPixmap().toImage(), bugIcon(false, ratio));
}

TAVO_TEST_MAIN(TicketChangeRepliesTest)
#include "tst_ticketchangereplies.moc"

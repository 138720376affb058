// The real pointer over the ticket list on the test run's X server, moved and
// clicked with xdotool, against pages and star replies of the stand-in service.
#include "browserviews.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/entitycollection.h"
#include "model/ticket.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {
bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

bool pointerToGlobal(QPoint global)
{
    return xdotool(
        {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

bool click(int button)
{
    return xdotool({"click", QString::number(button)});
}

Reply page(int current, int pageCount)
{
    return Reply::withJson(200,
                           QJsonObject{{"issues", QJsonArray{ticketJson(current * 100),
                                                             ticketJson(current * 100 + 1)}}},
                           {{"X-Pagination-Page-Count", QByteArray::number(pageCount)},
                            {"X-Pagination-Current-Page", QByteArray::number(current)},
                            {"X-Pagination-Per-Page", "2"},
                            {"X-Pagination-Total-Count", QByteArray::number(pageCount * 2)}});
}
} // namespace

class TestTicketPointer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void starOneRequestAtATime_data();
    void starOneRequestAtATime();
    void pressOnCard_data();
    void pressOnCard();
    void pageButtons();
    void pagingHoverClearedOnCard();

private:
    bool load(int current, int pageCount);
    QRect rowRect(int row) const { return m_views->ticketRow(row); }
    // Moves the pointer to `local` in the list's viewport, in two steps so the view
    // shows the cursor of the second.
    bool pointerTo(QPoint local);

    TestHome m_home;
    StandInService m_service;
    QScopedPointer<BrowserViews> m_views;
};

void TestTicketPointer::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    BrowserViews::setUpApplication();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestTicketPointer::init()
{
    QVERIFY(pointerToGlobal(QPoint(1500, 1000)));
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    m_views.reset(new BrowserViews);
    QVERIFY(load(1, 3));
    m_views->ticketList->move(0, 0);
    m_views->ticketList->show();
    m_views->ticketList->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_views->ticketList.data()));
    m_views->ticketList->doItemsLayout();
    m_views->grabTickets();
}

void TestTicketPointer::cleanup()
{
    m_views.reset();
    Globals::instance()->setTimerActive(false);
}

void TestTicketPointer::cleanupTestCase()
{
    m_service.stop();
}

bool TestTicketPointer::load(int current, int pageCount)
{
    if (!m_service.script("GET", "/issues", page(current, pageCount)))
        return false;
    QSignalSpy arrived(Globals::instance()->tickets(), &EntityCollection::allUpdated);
    m_views->ticketsApi->setCurrentPage(current);
    enqueueApiRequest(m_views->ticketsApi.data(), QMap<QString, QString>(), QStringList());
    return QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 10000) && m_service.reset();
}

bool TestTicketPointer::pointerTo(QPoint local)
{
    QWidget *viewport = m_views->ticketList->viewport();
    if (!pointerToGlobal(viewport->mapToGlobal(local + QPoint(1, 0))))
        return false;
    // Let the first move arrive on its own: the platform merges queued moves.
    QTest::qWait(50);
    const bool moved = pointerToGlobal(viewport->mapToGlobal(local));
    QTest::qWait(50);
    return moved;
}

void TestTicketPointer::starOneRequestAtATime_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("replyDelayMs");
    QTest::newRow("double click") << 0 << 400;
    QTest::newRow("second click while the first is answered") << 700 << 1800;
}

void TestTicketPointer::starOneRequestAtATime()
{
    QFETCH(int, gapMs);
    QFETCH(int, replyDelayMs);
    Reply starred = Reply::withJson(
        200, QJsonObject{{"issue", ticketJson(100, {{"is_starred", true}, {"name", "Starred"}})}});
    starred.delayMs = replyDelayMs;
    QVERIFY(m_service.script("PUT", "/issues/starred", starred));

    const QRect band = TicketItemDelegate::rowBand(rowRect(3));
    const QPoint star(band.right() + 1 + uiMetric(10) + uiMetric(10),
                      band.top() + uiMetric(8) + uiMetric(3) + uiMetric(10));
    QVERIFY(pointerTo(star));
    if (gapMs == 0) {
        QVERIFY(xdotool({"click", "--repeat", "2", "--delay", "60", "1"}));
    } else {
        QVERIFY(click(1));
        QTRY_VERIFY(m_views->ticketDelegate->isStarRequestInFlight());
        QTest::qWait(gapMs);
        QVERIFY(click(1));
    }
    Ticket *ticket = Globals::instance()->ticketById(100);
    QVERIFY(ticket);
    QTRY_VERIFY_WITH_TIMEOUT(ticket->isStarred(), 10000);
    QTRY_VERIFY(!m_views->ticketDelegate->isStarRequestInFlight());
    QTest::qWait(300);
    const auto sent = m_service.received("PUT", "/issues/starred");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().query.queryItemValue("id"), QString("100"));
    QCOMPARE(sent.first().json().value("is_starred").toBool(), true);

    // The card is drawn again with the orange star.
    const QRect starArea(star - QPoint(uiMetric(10), uiMetric(10)),
                         QSize(uiMetric(20), uiMetric(20)));
    QTRY_VERIFY(countColour(m_views->grabTickets(), starArea, QColor(0xc4, 0x45, 0x12), 30) > 0);

    // Once answered, the next click sends again.
    QVERIFY(m_service.script("PUT", "/issues/starred",
                             Reply::withJson(200, QJsonObject{{"issue", ticketJson(100)}})));
    QTest::qWait(500); // no double click with the earlier press
    QVERIFY(click(1));
    QTRY_COMPARE(m_service.received("PUT", "/issues/starred").size(), 2);
    QTRY_VERIFY(!ticket->isStarred());
}

void TestTicketPointer::pressOnCard_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("timer");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("upper part") << true << false << false << 1 << true;
    QTest::newRow("upper part, right button") << true << false << false << 3 << false;
    QTest::newRow("lower part") << false << false << false << 1 << false;
    QTest::newRow("lower part of the current ticket") << false << true << false << 1 << false;
    QTest::newRow("lower part, current ticket, timer runs") << false << true << true << 1 << true;
    QTest::newRow("lower part, other ticket, timer runs") << false << false << true << 1 << false;
}

void TestTicketPointer::pressOnCard()
{
    QFETCH(bool, upper);
    QFETCH(bool, current);
    QFETCH(bool, timer);
    QFETCH(int, button);
    QFETCH(bool, opens);
    Globals::instance()->tickets()->setCurrentId(current ? 101 : 100);
    Globals::instance()->setTimerActive(timer);
    QSignalSpy enter(m_views->ticketDelegate, &TicketItemDelegate::enterTicket);
    const QRect row = rowRect(4);
    const QRect band = TicketItemDelegate::rowBand(row);
    const int cardBottom = row.bottom() - uiMetric(8);
    const QPoint at(band.left() + 200, upper ? row.top() + uiMetric(8) + 10 : cardBottom - 4);
    QVERIFY(pointerTo(at));
    QVERIFY(click(button));
    if (opens) {
        QTRY_COMPARE(enter.count(), 1);
        QCOMPARE(enter.first().at(0).toInt(), 101);
    } else {
        QTest::qWait(300);
        QCOMPARE(enter.count(), 0);
    }
}

void TestTicketPointer::pageButtons()
{
    QCOMPARE(m_views->ticketsModel->pagingState(), 1);
    QSignalSpy buttons(m_views->ticketDelegate, &TicketItemDelegate::hoverButtonChanged);
    const int pagingRow = m_views->ticketsModel->rowCount() - 1;
    const QRect row = rowRect(pagingRow);
    QCOMPARE(row.height(), uiMetric(100));
    const QRect band = TicketItemDelegate::rowBand(row);
    const QPoint next(band.right() - uiMetric(50), row.top() + row.height() / 2 + uiMetric(20));
    const QPoint previous = next - QPoint(uiMetric(100), 0);

    QVERIFY(pointerTo(previous));
    QTRY_VERIFY(!buttons.isEmpty());
    QCOMPARE(buttons.last().at(0).toInt(), 2);
    QVERIFY(m_views->ticketList->cursor().shape() != Qt::PointingHandCursor);
    QVERIFY(click(1));
    QTest::qWait(300);
    QCOMPARE(m_service.received("GET", "/issues").size(), 0);

    QVERIFY(m_service.script("GET", "/issues", page(2, 3)));
    QVERIFY(pointerTo(next));
    QTRY_COMPARE(buttons.last().at(0).toInt(), 1);
    QTRY_COMPARE(m_views->ticketList->cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy moveToEnd(m_views->ticketsModel, &TicketsModel::moveToEnd);
    QVERIFY(click(1));
    QTRY_COMPARE(m_service.received("GET", "/issues").size(), 1);
    QCOMPARE(m_service.received("GET", "/issues").first().query.queryItemValue("page"),
             QString("2"));
    QTRY_COMPARE(m_views->ticketsModel->pagingState(), 0);
    QCOMPARE(moveToEnd.count(), 1);
}

void TestTicketPointer::pagingHoverClearedOnCard()
{
    QSignalSpy buttons(m_views->ticketDelegate, &TicketItemDelegate::hoverButtonChanged);
    QSignalSpy hover(m_views->ticketDelegate, &TicketItemDelegate::hoverChanged);
    const int pagingRow = m_views->ticketsModel->rowCount() - 1;
    const QRect row = rowRect(pagingRow);
    const QRect band = TicketItemDelegate::rowBand(row);
    const QRect card = rowRect(3);
    // The cursor state is program-wide: start from a card, where it is 0.
    QVERIFY(pointerTo(QPoint(TicketItemDelegate::rowBand(card).left() + 150, card.top() + 30)));
    QVERIFY(pointerTo(QPoint(band.right() - uiMetric(50), row.top() + row.height() / 2 + 10)));
    QTRY_VERIFY2(!buttons.isEmpty() && buttons.last().at(0).toInt() == 1,
                 qPrintable(QString("%1 signals, last %2")
                                .arg(buttons.size())
                                .arg(buttons.isEmpty() ? -1 : buttons.last().at(0).toInt())));

    QVERIFY(pointerTo(QPoint(TicketItemDelegate::rowBand(card).left() + 100, card.top() + 30)));
    QTRY_COMPARE(buttons.last().at(0).toInt(), 0);
    QTRY_VERIFY(!hover.isEmpty() && hover.last().at(0).toBool());

    // The strip right of the card is no card.
    const QRect cardBand = TicketItemDelegate::rowBand(card);
    QVERIFY(pointerTo(QPoint(cardBand.right() + uiMetric(5), card.bottom() - 20)));
    QTRY_VERIFY(!hover.last().at(0).toBool());
}

TAVO_TEST_MAIN(TestTicketPointer)
#include "tst_ticketpointer.moc"

// The ticket list model over real pages of the stand-in service.
#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/enqueueapirequest.h"
#include "api/ticketsapi.h"
#include "app/globals.h"
#include "browser/ticketsmodel.h"
#include "model/entitycollection.h"
#include "model/ticket.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {
QJsonArray ticketsJson(int firstId, int count)
{
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(QJsonObject{{"id", firstId + i},
                             {"number", 500 + i},
                             {"name", QString("T%1").arg(firstId + i)},
                             {"description", "Body"}});
    return a;
}

Reply page(int current, int pageCount, int tickets = 2)
{
    return Reply::withJson(200, QJsonObject{{"issues", ticketsJson(current * 100, tickets)}},
                           {{"X-Pagination-Page-Count", QByteArray::number(pageCount)},
                            {"X-Pagination-Current-Page", QByteArray::number(current)},
                            {"X-Pagination-Per-Page", "20"},
                            {"X-Pagination-Total-Count", QByteArray::number(pageCount * 20)}});
}
} // namespace

class TestTicketsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pagingState_data();
    void pagingState();
    void pageTurns_data();
    void pageTurns();
    void noRequestPastTheEnds();
    void busyRequestIgnoresClicks();
    void rowsAndRoles();
    void ticketChangeRepaintsOwnRow();
    void appendedTicketsKeepPaging();

private:
    // Loads `current` of `pageCount` the way the main page does.
    bool load(int current, int pageCount, int tickets = 2);
    bool waitForPage(QSignalSpy &arrived);
    EntityCollection *tickets() { return Globals::instance()->tickets(); }

    TestHome m_home;
    StandInService m_service;
    QScopedPointer<TicketsAPI> m_api;
    QScopedPointer<TicketsModel> m_model;
};

void TestTicketsModel::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestTicketsModel::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    tickets()->clearAll();
    m_api.reset(new TicketsAPI(tickets()));
    m_api->setPaginated(true);
    m_model.reset(new TicketsModel(tickets(), m_api.data()));
}

void TestTicketsModel::cleanup()
{
    m_model.reset();
    m_api.reset();
}

void TestTicketsModel::cleanupTestCase()
{
    m_service.stop();
}

bool TestTicketsModel::waitForPage(QSignalSpy &arrived)
{
    return QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 10000);
}

bool TestTicketsModel::load(int current, int pageCount, int count)
{
    if (!m_service.script("GET", "/issues", page(current, pageCount, count)))
        return false;
    QSignalSpy arrived(tickets(), &EntityCollection::allUpdated);
    m_api->setCurrentPage(current);
    enqueueApiRequest(m_api.data(), QMap<QString, QString>(), QStringList());
    return waitForPage(arrived) && m_service.reset();
}

void TestTicketsModel::pagingState_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("state");
    QTest::newRow("no pages") << 1 << 0 << 3;
    QTest::newRow("page 1 of 1") << 1 << 1 << 3;
    QTest::newRow("page 1 of 4") << 1 << 4 << 1;
    QTest::newRow("page 4 of 4") << 4 << 4 << 2;
    QTest::newRow("page 2 of 4") << 2 << 4 << 0;
}

void TestTicketsModel::pagingState()
{
    QFETCH(int, current);
    QFETCH(int, pageCount);
    QFETCH(int, state);
    QCOMPARE(m_model->pagingState(), 3);
    QVERIFY(load(current, pageCount));
    const QModelIndex paging = m_model->index(m_model->rowCount() - 1);
    QCOMPARE(m_model->rowCount(), 2 + 4);
    QCOMPARE(paging.data(TicketsModel::PagingStateRole).toInt(), state);
    QCOMPARE(paging.data(TicketsModel::PageTextRole).toString(),
             QString("Page %1 of %2").arg(current).arg(pageCount));
    QVERIFY(!paging.data(TicketsModel::TicketRole).isValid());
}

void TestTicketsModel::pageTurns_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("moves");
    QTest::newRow("back 2 -> 1") << 2 << 1 << false;
    QTest::newRow("back 3 -> 2") << 3 << 2 << true;
    QTest::newRow("forward 1 -> 2") << 1 << 2 << true;
    QTest::newRow("forward 2 -> 3") << 2 << 3 << true;
}

void TestTicketsModel::pageTurns()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, moves);
    QVERIFY(load(from, 4));
    QSignalSpy moveToEnd(m_model.data(), &TicketsModel::moveToEnd);
    QSignalSpy arrived(tickets(), &EntityCollection::allUpdated);
    QVERIFY(m_service.script("GET", "/issues", page(to, 4)));
    if (to < from)
        m_model->previousPage();
    else
        m_model->nextPage();
    QVERIFY(waitForPage(arrived));
    const auto sent = m_service.received("GET", "/issues");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().query.queryItemValue("page"), QString::number(to));
    QCOMPARE(moveToEnd.count(), moves ? 1 : 0);
    QCOMPARE(tickets()->idAt(0), to * 100);

    // The mark belongs to that turn: a later reload of the same page does not scroll.
    QVERIFY(load(to, 4));
    QCOMPARE(moveToEnd.count(), moves ? 1 : 0);
}

void TestTicketsModel::noRequestPastTheEnds()
{
    QVERIFY(load(1, 4));
    m_model->previousPage();
    QVERIFY(load(4, 4));
    m_model->nextPage();
    QTest::qWait(200);
    QCOMPARE(m_service.received("GET", "/issues").size(), 0);

    // A plain reload after the ignored clicks does not scroll either.
    QSignalSpy moveToEnd(m_model.data(), &TicketsModel::moveToEnd);
    QVERIFY(load(4, 4));
    QCOMPARE(moveToEnd.count(), 0);
}

void TestTicketsModel::busyRequestIgnoresClicks()
{
    QVERIFY(load(1, 4));
    Reply slow = page(2, 4);
    slow.delayMs = 400;
    QVERIFY(m_service.script("GET", "/issues", slow));
    QSignalSpy arrived(tickets(), &EntityCollection::allUpdated);
    m_model->nextPage();
    QVERIFY(m_api->isBusy());
    m_model->nextPage();
    m_model->previousPage();
    QVERIFY(waitForPage(arrived));
    QTest::qWait(200);
    QCOMPARE(m_service.received("GET", "/issues").size(), 1);
    QCOMPARE(m_model->pagingState(), 0);
}

void TestTicketsModel::rowsAndRoles()
{
    QVERIFY(load(1, 1, 0));
    QCOMPARE(m_model->rowCount(), 4);
    QVERIFY(!m_model->canFetchMore(QModelIndex()));

    QVERIFY(load(1, 1, 2));
    m_model->setSearchText("needle");
    QCOMPARE(m_model->rowCount(), 6);
    for (int row = 0; row < 3; ++row) {
        for (int role : {0, 1, 256, 257, 258, 260, 261})
            QVERIFY(!m_model->index(row).data(role).isValid());
    }
    const QModelIndex first = m_model->index(3);
    auto *ticket = first.data(TicketsModel::TicketRole).value<Ticket *>();
    QVERIFY(ticket);
    QCOMPARE(ticket->id(), 100);
    QCOMPARE(m_model->index(4).data(TicketsModel::TicketRole).value<Ticket *>()->id(), 101);
    QCOMPARE(first.data(Qt::DisplayRole).toString(), QString("500: Body"));
    QCOMPARE(first.data(TicketsModel::CursorRole).toInt(), int(Qt::PointingHandCursor));
    QCOMPARE(first.data(TicketsModel::SearchTextRole).toString(), QString("needle"));
    QVERIFY(!first.data(TicketsModel::PagingStateRole).isValid());
    QVERIFY(!m_model->index(6).data(Qt::DisplayRole).isValid());
}

void TestTicketsModel::ticketChangeRepaintsOwnRow()
{
    QVERIFY(load(1, 1, 3));
    QSignalSpy changed(m_model.data(), &QAbstractItemModel::dataChanged);
    static_cast<Ticket *>(tickets()->at(1))->setUnreadEvents(4);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 4);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 4);
}

void TestTicketsModel::appendedTicketsKeepPaging()
{
    QVERIFY(load(1, 4, 2));
    QSignalSpy inserted(m_model.data(), &QAbstractItemModel::rowsInserted);
    tickets()->appendOneFromJson(QJsonObject{{"id", 9}, {"number", 9}});
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 5);
    QCOMPARE(m_model->rowCount(), 7);
    QCOMPARE(m_model->pagingState(), 1);
    QCOMPARE(m_model->index(6).data(TicketsModel::PageTextRole).toString(), QString("Page 1 of 4"));
}

TAVO_TEST_GUILESS_MAIN(TestTicketsModel)
#include "tst_ticketsmodel.moc"

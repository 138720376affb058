// The priority drop-down of the ticket header on a real main page, against the stand-in.
#include "commentspageworld.h"
#include "processrunner.h"
#include "testmain.h"

#include "api/ticketsapi.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "widgets/clickablelabel.h"
#include "widgets/comboboxpropertydelegate.h"
#include "widgets/dropproperty.h"
#include "widgets/pixmaputils.h"

#include <QListView>
#include <QStackedWidget>

using Reply = StandInService::Reply;

namespace {

QJsonObject ticketJson(int id, int weight)
{
    return QJsonObject{{"id", id},         {"id_project", 1},           {"number", 100 + id},
                       {"name", "Ticket"}, {"status", "open"},          {"is_open", true},
                       {"is_bug", false},  {"priority_weight", weight}, {"unread_events", 0}};
}

Reply listReply(const QJsonArray &issues)
{
    return Reply::withJson(200, QJsonObject{{"issues", issues}},
                           {{"X-Pagination-Current-Page", "1"},
                            {"X-Pagination-Page-Count", "1"},
                            {"X-Pagination-Per-Page", "20"},
                            {"X-Pagination-Total-Count", QByteArray::number(issues.size())}});
}

QImage priorityIcon(int index, qreal ratio)
{
    return PixmapUtils::svgIcon(QStringLiteral(":/assets/images/priorities/%1.svg").arg(index),
                                QSize(uiMetric(20), uiMetric(20)), 0, ratio)
        .toImage();
}

int shownDrops(const QWidget *form)
{
    int shown = 0;
    for (DropProperty *drop : form->findChildren<DropProperty *>())
        shown += drop->isVisible() ? 1 : 0;
    return shown;
}

} // namespace

class PriorityDropDownTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensUnderTheLabel();
    void keysInTheDropDown_data();
    void keysInTheDropDown();
    void clickedRowChangesThePriority();
    void secondClickCloses();
    void openedAndClosedManyTimes();

private:
    MainFormUi *ui() const { return m_world.form->ui; }
    bool enter(int ticketId);
    DropProperty *open();

    CommentsPageWorld m_world;
};

void PriorityDropDownTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    const QString error = m_world.setUp(CommentsPageWorld::owner(), QRect(0, 0, 1200, 900));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void PriorityDropDownTest::init()
{
    QVERIFY(m_world.service.reset());
    const QJsonArray listed{ticketJson(11, 24), ticketJson(12, 27)};
    Globals::instance()->tickets()->setFromJson(listed);
    QVERIFY(m_world.service.script("GET", "/issues", listReply(listed)));
    QVERIFY(m_world.connectSocket());
    MessageCapture::clear();
}

void PriorityDropDownTest::cleanup()
{
    MainForm *form = m_world.form.get();
    if (form->m_priorityDrop)
        form->m_priorityDrop->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (form->m_openedTicketId != -1)
        form->onLeaveTicketComments();
    form->m_replacedTicketFilter = -1;
    form->m_ticketToOpen = -1;
    QTRY_VERIFY_WITH_TIMEOUT(!form->m_ticketsApi->isBusy(), 5000);
}

void PriorityDropDownTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool PriorityDropDownTest::enter(int ticketId)
{
    m_world.form->onEnterTicketComments(ticketId);
    return QTest::qWaitFor(
        [&] { return ui()->ticketsStackedWidget->currentWidget() == ui()->ticketCommentsPage; },
        5000);
}

DropProperty *PriorityDropDownTest::open()
{
    QTest::mouseClick(ui()->priorityLabel, Qt::LeftButton);
    DropProperty *drop = m_world.form->priorityDrop();
    if (drop && !QTest::qWaitForWindowExposed(drop))
        return nullptr;
    return drop;
}

void PriorityDropDownTest::opensUnderTheLabel()
{
    QVERIFY(enter(12));
    DropProperty *drop = open();
    QVERIFY(drop);
    const QAbstractItemModel *model = drop->view()->model();
    QCOMPARE(model->rowCount(), 8);
    QCOMPARE(model->index(0, 0).data().toString(), QString("ALT+8"));
    QCOMPARE(model->index(7, 0).data().toString(), QString("ALT+1"));
    QCOMPARE(model->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().toImage(),
             PixmapUtils::svgIcon(":/assets/images/priorities/8.svg", QSize(-1, uiMetric(12)), 0,
                                  qApp->devicePixelRatio())
                 .toImage());
    // Weight 27 is index 6, row 2.
    QCOMPARE(drop->view()->currentIndex().row(), 2);
    QCOMPARE(drop->delegate()->itemHeight(), uiMetric(30));
    const QPoint corner = ui()->priorityLabel->mapToGlobal(
        QPoint(ui()->priorityLabel->width(), ui()->priorityLabel->height()));
    QCOMPARE(drop->geometry().right() + 1, corner.x() + uiMetric(17));
    QCOMPARE(drop->y(), corner.y() - uiMetric(17));
    QCOMPARE(drop->width(), drop->textWidth("________________________ALT+8") + uiMetric(32));
}

void PriorityDropDownTest::keysInTheDropDown_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("weight"); // 0: nothing happens
    QTest::newRow("Alt+3") << int(Qt::Key_3) << int(Qt::AltModifier) << 24;
    QTest::newRow("Alt+8") << int(Qt::Key_8) << int(Qt::AltModifier) << 29;
    QTest::newRow("Alt+9") << int(Qt::Key_9) << int(Qt::AltModifier) << 0;
    QTest::newRow("Ctrl+Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier | Qt::ControlModifier)
                                << 0;
    QTest::newRow("1") << int(Qt::Key_1) << int(Qt::NoModifier) << 0;
}

void PriorityDropDownTest::keysInTheDropDown()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, weight);
    QVERIFY(enter(12));
    QVERIFY(m_world.service.script(
        "PUT", "/issues/priority",
        Reply::withJson(200, QJsonObject{{"issue", ticketJson(12, weight ? weight : 27)}})));
    // The service lists the ticket with its new priority afterwards.
    if (weight)
        QVERIFY(m_world.service.script("GET", "/issues",
                                       listReply({ticketJson(11, 24), ticketJson(12, weight)})));
    QPointer<DropProperty> drop = open();
    QVERIFY(drop);
    const int listed = m_world.service.received("GET", "/issues").size();
    QTest::keyClick(drop->view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (!weight) {
        QTest::qWait(scaledMs(200));
        QVERIFY(drop && drop->isVisible());
        QCOMPARE(m_world.service.received("PUT", "/issues/priority").size(), 0);
        QCOMPARE(m_world.form->m_priorityRow, 2);
        return;
    }
    QTRY_VERIFY(drop.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(m_world.service.received("PUT", "/issues/priority").size(), 1,
                              scaledMs(5000));
    const auto sent = m_world.service.received("PUT", "/issues/priority").first();
    QCOMPARE(sent.query.queryItemValue("id"), QString("12"));
    QCOMPARE(sent.json(), QJsonObject({{"priority_weight", weight}}));
    const int index = weight - 21;
    QTRY_COMPARE_WITH_TIMEOUT(m_world.form->m_priorityRow, 8 - index, scaledMs(5000));
    QCOMPARE(ui()->priorityLabel->normalPixmap().toImage(),
             priorityIcon(index, m_world.form->devicePixelRatioF()));
    // The list is asked again, keeping the ticket open.
    QTRY_VERIFY_WITH_TIMEOUT(m_world.service.received("GET", "/issues").size() > listed,
                             scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_world.form->m_ticketsApi->isBusy(), scaledMs(5000));
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage);
    QCOMPARE(m_world.form->openedTicketId(), 12);
    QCOMPARE(m_world.form->m_priorityRow, 8 - index);
}

void PriorityDropDownTest::clickedRowChangesThePriority()
{
    QVERIFY(enter(11));
    QVERIFY(
        m_world.service.script("PUT", "/issues/priority",
                               Reply::withJson(200, QJsonObject{{"issue", ticketJson(11, 22)}})));
    QVERIFY(m_world.service.script("GET", "/issues",
                                   listReply({ticketJson(11, 22), ticketJson(12, 27)})));
    QPointer<DropProperty> drop = open();
    QVERIFY(drop);
    QListView *view = drop->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(7, 0)).center());
    QTRY_VERIFY(drop.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(m_world.service.received("PUT", "/issues/priority").size(), 1,
                              scaledMs(5000));
    QCOMPARE(m_world.service.received("PUT", "/issues/priority").first().json(),
             QJsonObject({{"priority_weight", 22}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_world.form->m_priorityRow, 7, scaledMs(5000));
}

void PriorityDropDownTest::secondClickCloses()
{
    QVERIFY(enter(11));
    QPointer<DropProperty> drop = open();
    QVERIFY(drop);
    QTest::mouseClick(ui()->priorityLabel, Qt::LeftButton);
    QTRY_VERIFY(drop.isNull());
    QCOMPARE(shownDrops(m_world.form.get()), 0);
    QVERIFY(open());
    QCOMPARE(shownDrops(m_world.form.get()), 1);
    QTest::qWait(scaledMs(100));
    QCOMPARE(m_world.service.received("PUT", "/issues/priority").size(), 0);
}

void PriorityDropDownTest::openedAndClosedManyTimes()
{
    QVERIFY(enter(11));
    for (int i = 0; i < 50; ++i) {
        QTest::mouseClick(ui()->priorityLabel, Qt::LeftButton);
        QCOMPARE(shownDrops(m_world.form.get()), i % 2 == 0 ? 1 : 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_world.form->findChildren<DropProperty *>().size(), 0);
    QCOMPARE(m_world.service.received("PUT", "/issues/priority").size(), 0);
}

TAVO_TEST_MAIN(PriorityDropDownTest)
#include "tst_prioritydropdown.moc"

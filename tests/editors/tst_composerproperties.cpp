// The composer's ticket property controls: what they show for the ticket on screen, the
// pop-ups, and what the stand-in receives and answers.
#include "composerpropertyworld.h"
#include "editortestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "editors/commenteditor.h"
#include "model/ticket.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/calendarwidget.h"
#include "widgets/comboboxassignmodel.h"
#include "widgets/digitlabel.h"
#include "widgets/dropcustom.h"
#include "widgets/dropwatchers.h"
#include "widgets/propertylabel.h"

#include "testmain.h"
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

using namespace EditorTestKit;
using Reply = StandInService::Reply;
using World = ComposerPropertyWorld;

namespace {

Reply issueReply(const QJsonObject &issue, int delayMs = 0)
{
    Reply reply = Reply::withJson(200, QJsonObject{{"issue", issue}});
    reply.delayMs = delayMs;
    return reply;
}

QJsonArray excludedJson(const QList<int> &ids)
{
    QJsonArray list;
    for (int id : ids)
        list.append(QJsonObject{{"id_user", id}});
    return list;
}

bool overdueLook(PropertyLabel *label)
{
    return label->styleSheet().contains(QLatin1String("#ffbb381d"));
}

QStringList rowsOf(DropBase *drop)
{
    QStringList texts;
    const QAbstractItemModel *model = drop->view()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, 0).data().toString();
    return texts;
}

// Pop-ups of a kind that are shown; closed ones wait for their deferred deletion.
template <typename T> int openPopups(const QWidget &window)
{
    int open = 0;
    for (T *popup : window.findChildren<T *>())
        open += popup->isVisible() ? 1 : 0;
    return open;
}

void setOwner(bool owner)
{
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{"id", 1}, {"name", "Me"}, {"role", owner ? "owner" : "coder"}});
}

} // namespace

class TestComposerProperties : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void statusReply_data();
    void statusReply();
    void statusFromTheTicket_data();
    void statusFromTheTicket();
    void assigneeFollowsTheAnswer();
    void failedAssignKeepsTheAssignee();
    void watchersCount_data();
    void watchersCount();
    void watcherToggleWaitsForTheAnswer();
    void failedWatcherToggleShowsWhy();
    void manyUsersScroll_data();
    void manyUsersScroll();
    void dueDateLook_data();
    void dueDateLook();
    void pickingADueDate();
    void lockMenu_data();
    void lockMenu();
    void lockHiddenForNonOwners();
    void lateRepliesForAnotherTicket();
    void repliesWithoutTheTicket_data();
    void repliesWithoutTheTicket();
    void clickBeforeTheUsersArrive();
    void namesArePlainText();
    void popupOpenedAndClosedManyTimes();

private:
    StandInService m_service;
};

void TestComposerProperties::initTestCase()
{
    qRegisterMetaType<Ticket *>();
    const QString error = setUp(m_service);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestComposerProperties::init()
{
    QVERIFY(resetForCase(m_service));
    setOwner(true);
}

void TestComposerProperties::cleanup()
{
    QLocale::setDefault(QLocale::c());
    // Deferred deletions of closed pop-ups run before the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestComposerProperties::cleanupTestCase()
{
    tearDown(m_service);
}

void TestComposerProperties::statusReply_data()
{
    QTest::addColumn<QJsonObject>("issue");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("dueVisible");
    QTest::addColumn<int>("statusChanged");
    QTest::newRow("resolved") << QJsonObject{{"id", 12}, {"status", "resolved"}} << "RESOLVED"
                              << false << 1;
    QTest::newRow("closed, any case")
        << QJsonObject{{"id", 12}, {"status", "ClOsEd"}} << "CLOSED" << false << 1;
    QTest::newRow("weird") << QJsonObject{{"id", 12}, {"status", "weird"}} << "OPEN" << true << 1;
    QTest::newRow("no issue") << QJsonObject() << "OPEN" << true << 0;
}

void TestComposerProperties::statusReply()
{
    QFETCH(QJsonObject, issue);
    QFETCH(QString, label);
    QFETCH(bool, dueVisible);
    QFETCH(int, statusChanged);
    World w(m_service);
    QVERIFY(w.setUsers(World::users(3)));
    w.setTickets({w.ticket(12)});
    QVERIFY(w.enter(12));
    CommentEditor *e = w.editor;
    QCOMPARE(e->statusLabel()->text(), QString("OPEN"));
    QVERIFY(e->dueDateLabel()->isVisibleTo(&w.window));
    QVERIFY(e->changeLockLabel()->isVisibleTo(&w.window));

    const QJsonObject reply = issue.isEmpty() ? QJsonObject() : QJsonObject{{"issue", issue}};
    QVERIFY(m_service.script("PUT", "/issues/status", Reply::withJson(200, reply)));
    QSignalSpy changed(e, &CommentEditor::statusChanged);
    w.click(e->statusLabel());
    QPointer<DropCustom> drop = e->statusDrop();
    QVERIFY(drop);
    QVERIFY(QTest::qWaitForWindowExposed(drop.data()));
    // Above its label, with the current status chosen.
    QCOMPARE(drop->geometry().bottom() + 1, globalTopLeft(e->statusLabel()).y() + uiMetric(1));
    QCOMPARE(rowsOf(drop), QStringList({"OPEN", "RESOLVED", "CLOSED"}));
    QCOMPARE(drop->view()->currentIndex().row(), 0);
    World::clickRow(drop, 1);
    QTRY_VERIFY(drop.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/issues/status").size(), 1,
                              scaledMs(5000));
    QCOMPARE(World::body("PUT", "/issues/status", m_service),
             QString(R"({"status":"resolved"} id=12)"));
    QTRY_COMPARE_WITH_TIMEOUT(e->statusLabel()->text(), label, scaledMs(5000));
    QTest::qWait(scaledMs(100));
    QCOMPARE(e->statusLabel()->text(), label);
    QCOMPARE(e->dueDateLabel()->isVisibleTo(&w.window), dueVisible);
    QCOMPARE(e->changeLockLabel()->isVisibleTo(&w.window), dueVisible);
    QCOMPARE(changed.size(), statusChanged);
    if (statusChanged)
        QCOMPARE(changed.first().value(0).value<Ticket *>()->id(), 12);
}

void TestComposerProperties::statusFromTheTicket_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("label");
    QTest::newRow("Resolved") << "open"
                              << "Resolved"
                              << "RESOLVED";
    QTest::newRow("CLOSED") << "open"
                            << "CLOSED"
                            << "CLOSED";
    QTest::newRow("weird keeps the label") << "resolved"
                                           << "weird"
                                           << "RESOLVED";
    QTest::newRow("empty keeps the label") << "closed"
                                           << ""
                                           << "CLOSED";
}

void TestComposerProperties::statusFromTheTicket()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, label);
    World w(m_service);
    QVERIFY(w.setUsers(World::users(2)));
    w.setTickets({w.ticket(12, {{"status", first}}), w.ticket(13, {{"status", second}})});
    QVERIFY(w.enter(12));
    QVERIFY(w.enter(13));
    QCOMPARE(w.editor->statusLabel()->text(), label);
    QCOMPARE(w.editor->dueDateLabel()->isVisibleTo(&w.window), label == "OPEN");
}

void TestComposerProperties::assigneeFollowsTheAnswer()
{
    World w(m_service);
    QVERIFY(w.setUsers(World::users(5)));
    w.setTickets(
        {w.ticket(12, {{"id_assigned_user", 4}}), w.ticket(13, {{"id_assigned_user", 0}})});
    CommentEditor *e = w.editor;
    // Unassigned: no "Nobody" row.
    QVERIFY(w.enter(13));
    QCOMPARE(e->assigneeLabel()->text(), QString("ASSIGN"));
    w.click(e->assigneeLabel());
    QVERIFY(e->assigneeDrop());
    QCOMPARE(rowsOf(e->assigneeDrop()),
             QStringList({"User 3", "User 4", "User 5", "User 6", "User 7"}));
    w.click(e->assigneeLabel());
    QTRY_VERIFY(!e->assigneeDrop());

    QVERIFY(w.enter(12));
    QCOMPARE(e->assigneeLabel()->text(), QString("ASSIGNED TO"));
    QVERIFY(e->hasAssignee());
    QCOMPARE(e->currentAssigneeRow(), 1);
    QVERIFY(m_service.script("PUT", "/issues/assign",
                             issueReply({{"id", 12}, {"id_assigned_user", 0}}, scaledMs(400))));
    w.click(e->assigneeLabel());
    QPointer<DropCustom> drop = e->assigneeDrop();
    QVERIFY(drop);
    QCOMPARE(rowsOf(drop).last(), QString("Nobody"));
    QCOMPARE(rowsOf(drop).size(), 6);
    QCOMPARE(drop->view()->currentIndex().row(), 1);
    World::clickRow(drop, 5);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/issues/assign").size(), 1,
                              scaledMs(5000));
    QCOMPARE(World::body("PUT", "/issues/assign", m_service),
             QString(R"({"id_assigned_user":0} id=12)"));
    // Until the answer the label keeps the assignee.
    QCOMPARE(e->assigneeLabel()->text(), QString("ASSIGNED TO"));
    QCOMPARE(e->currentAssigneeId(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(e->assigneeLabel()->text(), QString("ASSIGN"), scaledMs(5000));
    QVERIFY(!e->hasAssignee());
    QCOMPARE(e->currentAssigneeRow(), -1);
    QVERIFY(!e->assigneeLabel()->avatarLabel()->isVisibleTo(&w.window));
}

void TestComposerProperties::failedAssignKeepsTheAssignee()
{
    World w(m_service);
    QVERIFY(w.setUsers(World::users(5)));
    w.setTickets({w.ticket(12, {{"id_assigned_user", 4}})});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(12));
    QVERIFY(m_service.script("PUT", "/issues/assign",
                             Reply::withJson(500, QJsonObject{{"message", "down"}})));
    w.click(e->assigneeLabel());
    QPointer<DropCustom> drop = e->assigneeDrop();
    QVERIFY(drop);
    World::clickRow(drop, 5);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/issues/assign").size(), 1,
                              scaledMs(5000));
    QTest::qWait(scaledMs(300));
    QCOMPARE(e->assigneeLabel()->text(), QString("ASSIGNED TO"));
    QCOMPARE(e->currentAssigneeId(), 4);
    QCOMPARE(e->currentAssigneeRow(), 1);
    QTRY_VERIFY(drop.isNull());
    w.click(e->assigneeLabel());
    QVERIFY(e->assigneeDrop());
    QCOMPARE(e->assigneeDrop()->view()->currentIndex().row(), 1);
    QCOMPARE(rowsOf(e->assigneeDrop()).last(), QString("Nobody"));
}

void TestComposerProperties::watchersCount_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<QList<int>>("excluded");
    QTest::addColumn<int>("count");
    QTest::newRow("five users, two excluded") << 5 << QList<int>{4, 6} << 3;
    QTest::newRow("nobody excluded") << 5 << QList<int>() << 5;
    QTest::newRow("unknown, negative and repeated ids")
        << 5 << QList<int>{4, 4, -3, 999, 6, 0} << 3;
    QTest::newRow("everyone and more excluded") << 2 << QList<int>{3, 4, 5, 6} << 0;
    QTest::newRow("no users") << 0 << QList<int>{3} << 0;
    QTest::newRow("1000 users") << 1000 << QList<int>{3, 10, 2000} << 998;
}

void TestComposerProperties::watchersCount()
{
    QFETCH(int, users);
    QFETCH(QList<int>, excluded);
    QFETCH(int, count);
    World w(m_service);
    QVERIFY(w.setUsers(World::users(users)));
    w.setTickets({w.ticket(12, {{"watchersExclude", excludedJson(excluded)}})});
    QVERIFY(w.enter(12));
    QCOMPARE(w.editor->watchersCount(), count);
    DigitLabel *number = w.editor->watchersLabel()->digitLabel();
    QCOMPARE(number->number(), QString::number(count));
    QVERIFY(!number->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(number->numberFont().pixelSize(), uiMetric(14));
    QVERIFY(number->numberFont().bold());
}

void TestComposerProperties::watcherToggleWaitsForTheAnswer()
{
    World w(m_service);
    QVERIFY(w.setUsers(World::users(5)));
    w.setTickets({w.ticket(12, {{"watchersExclude", excludedJson({4, 6})}})});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(12));
    QVERIFY(m_service.script(
        "PUT", "/issues/watchers",
        issueReply({{"id", 12}, {"watchersExclude", excludedJson({3, 4, 6})}}, scaledMs(500))));
    w.click(e->watchersLabel());
    QPointer<DropWatchers> drop = e->watchersDrop();
    QVERIFY(drop);
    QVERIFY(QTest::qWaitForWindowExposed(drop.data()));
    QCOMPARE(rowsOf(drop).first(), QString("Watchers"));
    QCOMPARE(rowsOf(drop).size(), 6);
    QListView *view = drop->view();
    const auto press = [view](int row) {
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    };
    press(0); // the header
    press(1); // user 3 stops watching
    press(2); // ignored until the answer
    press(3);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/issues/watchers").size(), 1,
                              scaledMs(5000));
    QCOMPARE(World::body("PUT", "/issues/watchers", m_service),
             QString(R"({"id_watchers_exclude_add":[3]} id=12)"));
    QTRY_COMPARE_WITH_TIMEOUT(e->watchersCount(), 2, scaledMs(5000));
    QCOMPARE(e->watchersLabel()->digitLabel()->number(), QString("2"));
    QVERIFY(drop);
    QVERIFY(drop->isVisible());
    QVERIFY(!drop->isToggled());
    // The next press goes out: user 4 starts watching.
    press(2);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/issues/watchers").size(), 2,
                              scaledMs(5000));
    QCOMPARE(m_service.received("PUT", "/issues/watchers").last().json(),
             QJsonObject({{"id_watchers_exclude_del", QJsonArray{4}}}));
    drop->close();
}

void TestComposerProperties::failedWatcherToggleShowsWhy()
{
    World w(m_service);
    QVERIFY(w.setUsers(World::users(3)));
    w.setTickets({w.ticket(12, {{"watchersExclude", excludedJson({4})}})});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(12));
    QVERIFY(m_service.script("PUT", "/issues/watchers", Reply::withJson(500, QJsonObject())));
    w.click(e->watchersLabel());
    QPointer<DropWatchers> drop = e->watchersDrop();
    QVERIFY(drop);
    const QPoint at = drop->view()->visualRect(drop->view()->model()->index(2, 0)).center();
    QTest::mousePress(drop->view()->viewport(), Qt::LeftButton, {}, at); // user 4 starts
    QTRY_VERIFY_WITH_TIMEOUT(drop.isNull(), scaledMs(5000));
    QTRY_COMPARE(World::messages(), QStringList({"Connect error"}));
    QCOMPARE(e->watchersCount(), 2);
}

void TestComposerProperties::manyUsersScroll_data()
{
    QTest::addColumn<int>("users");
    QTest::newRow("20") << 20;
    QTest::newRow("1000") << 1000;
}

void TestComposerProperties::manyUsersScroll()
{
    QFETCH(int, users);
    World w(m_service);
    QVERIFY(w.setUsers(World::users(users)));
    w.setTickets({w.ticket(12)});
    QVERIFY(w.enter(12));
    w.click(w.editor->assigneeLabel());
    DropCustom *drop = w.editor->assigneeDrop();
    QVERIFY(drop);
    QVERIFY(QTest::qWaitForWindowExposed(drop));
    QCOMPARE(drop->view()->model()->rowCount(), users + 1);
    const int row = w.editor->assigneeLabel()->height();
    QVERIFY(drop->view()->viewport()->height() >= 16 * row);
    QVERIFY(drop->view()->viewport()->height() < 17 * row);
    QTRY_VERIFY(drop->view()->verticalScrollBar()->maximum() > 0);
    drop->close();
}

void TestComposerProperties::dueDateLook_data()
{
    QTest::addColumn<QString>("dueOn");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<int>("menu");
    QTest::newRow("yesterday") << "2026-03-09 23:30:00" << false << "DUE ON: 9 MAR" << true << 2;
    QTest::newRow("today") << "2026-03-10 00:00:00" << true << "DUE ON: 10 MAR" << false << 3;
    QTest::newRow("5 March") << "2026-03-05 00:00:00" << false << "DUE ON: 5 MAR" << true << 2;
    QTest::newRow("next year") << "2027-12-01 00:00:00" << false << "DUE ON: 1 DEC" << false << 2;
    QTest::newRow("none") << "" << false << "DUE ON" << false << 0;
    QTest::newRow("none, blocked") << "" << true << "DUE ON" << false << 1;
    QTest::newRow("zero date") << "0000-00-00 00:00:00" << false << "DUE ON" << false << 0;
    QTest::newRow("garbage") << "next tuesday" << true << "DUE ON" << false << 1;
}

void TestComposerProperties::dueDateLook()
{
    QFETCH(QString, dueOn);
    QFETCH(bool, blocked);
    QFETCH(QString, text);
    QFETCH(bool, overdue);
    QFETCH(int, menu);
    // The month's short name is English whatever the user's language.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    World w(m_service);
    w.editor->setTodaySource([] { return QDate(2026, 3, 10); });
    QVERIFY(w.setUsers(World::users(2)));
    // An earlier ticket with another look first: the refresh sets every part.
    w.setTickets(
        {w.ticket(11, {{"dta_due_on", "2020-01-01 00:00:00"}, {"is_block_due_on", !blocked}}),
         w.ticket(12, {{"dta_due_on", dueOn}, {"is_block_due_on", blocked}})});
    QVERIFY(w.enter(11));
    QVERIFY(w.enter(12));
    PropertyLabel *label = w.editor->dueDateLabel();
    QCOMPARE(label->text(), text);
    QCOMPARE(overdueLook(label), overdue);
    QCOMPARE(w.editor->changeLockMenu(), menu);
    QCOMPARE(label->digitLabel()->isVisibleTo(&w.window), blocked);
}

void TestComposerProperties::pickingADueDate()
{
    World w(m_service);
    w.editor->setTodaySource([] { return QDate(2026, 3, 1); });
    QVERIFY(w.setUsers(World::users(2)));
    w.setTickets(
        {w.ticket(12, {{"is_block_due_on", true}}), w.ticket(13, {{"id_assigned_user", 0}})});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(13));
    w.click(e->dueDateLabel());
    QPointer<CalendarWidget> calendar = e->dueCalendar();
    QVERIFY(calendar);
    QVERIFY(QTest::qWaitForWindowExposed(calendar.data()));
    QCOMPARE(calendar->geometry().bottom() + 1, globalTopLeft(e->dueDateLabel()).y());
    QCOMPARE(calendar->x(), globalTopLeft(e->dueDateLabel()).x());
    emit calendar->clicked(QDate(2026, 3, 5));
    QTRY_VERIFY(calendar.isNull());
    QTRY_COMPARE(World::messages(),
                 QStringList({"This ticket has not been assigned to anyone yet"}));
    QTest::qWait(scaledMs(200));
    QCOMPARE(m_service.received("PUT", "/issues/due-on").size(), 0);
    for (QWidget *m : QApplication::topLevelWidgets())
        if (m->isVisible() && m->windowType() == Qt::Popup)
            m->close();

    QVERIFY(w.enter(12));
    QCOMPARE(e->changeLockMenu(), 1);
    QVERIFY(m_service.script("PUT", "/issues/due-on",
                             issueReply({{"id", 12}, {"dta_due_on", "2026-03-05 00:00:00"}})));
    w.click(e->dueDateLabel());
    calendar = e->dueCalendar();
    QVERIFY(calendar);
    emit calendar->clicked(QDate(2026, 3, 5));
    QTRY_COMPARE_WITH_TIMEOUT(e->dueDateLabel()->text(), QString("DUE ON: 5 MAR"), scaledMs(5000));
    QCOMPARE(World::body("PUT", "/issues/due-on", m_service),
             QString(R"({"dta_due_on":"2026-03-05 00:00:00"} id=12)"));
    QCOMPARE(e->changeLockMenu(), 3);
    QVERIFY(!overdueLook(e->dueDateLabel()));
    // A second click on the label closes the calendar.
    w.click(e->dueDateLabel());
    QVERIFY(e->dueCalendar());
    QVERIFY(QTest::qWaitForWindowExposed(e->dueCalendar()));
    w.click(e->dueDateLabel());
    QTRY_VERIFY(!e->dueCalendar());
}

void TestComposerProperties::lockMenu_data()
{
    QTest::addColumn<QString>("dueOn");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("next");
    QTest::addColumn<QStringList>("nextEntries");
    QTest::addColumn<bool>("lockIcon");
    QTest::addColumn<QString>("dueText");
    const QString due = "2030-06-02 00:00:00";
    QTest::newRow("0: block") << "" << false << QStringList{"Block changes"} << 0
                              << "/issues/change-block-due-on"
                              << R"({"is_block_due_on":true})" << 1 << QStringList{"Enable changes"}
                              << true << "DUE ON";
    QTest::newRow("1: enable") << "" << true << QStringList{"Enable changes"} << 0
                               << "/issues/change-block-due-on"
                               << R"({"is_block_due_on":false})" << 0
                               << QStringList{"Block changes"} << false << "DUE ON";
    QTest::newRow("2: reset") << due << false << QStringList{"Reset deadline", "Block changes"} << 0
                              << "/issues/due-on"
                              << R"({"dta_due_on":null})" << 0 << QStringList{"Block changes"}
                              << false << "DUE ON";
    QTest::newRow("2: block") << due << false << QStringList{"Reset deadline", "Block changes"} << 1
                              << "/issues/change-block-due-on"
                              << R"({"is_block_due_on":true})" << 3
                              << QStringList{"Reset deadline", "Enable changes"} << true
                              << "DUE ON: 2 JUN";
    QTest::newRow("3: reset") << due << true << QStringList{"Reset deadline", "Enable changes"} << 0
                              << "/issues/due-on"
                              << R"({"dta_due_on":null})" << 1 << QStringList{"Enable changes"}
                              << true << "DUE ON";
    QTest::newRow("3: enable") << due << true << QStringList{"Reset deadline", "Enable changes"}
                               << 1 << "/issues/change-block-due-on"
                               << R"({"is_block_due_on":false})" << 2
                               << QStringList{"Reset deadline", "Block changes"} << false
                               << "DUE ON: 2 JUN";
}

void TestComposerProperties::lockMenu()
{
    QFETCH(QString, dueOn);
    QFETCH(bool, blocked);
    QFETCH(QStringList, entries);
    QFETCH(int, entry);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, next);
    QFETCH(QStringList, nextEntries);
    QFETCH(bool, lockIcon);
    QFETCH(QString, dueText);
    World w(m_service);
    QVERIFY(w.setUsers(World::users(2)));
    w.setTickets({w.ticket(12, {{"dta_due_on", dueOn}, {"is_block_due_on", blocked}})});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(12));
    QVERIFY(m_service.script("PUT", path, issueReply({{"id", 12}})));
    w.click(e->changeLockLabel());
    QPointer<DropCustom> drop = e->changeLockDrop();
    QVERIFY(drop);
    QCOMPARE(rowsOf(drop), entries);
    QCOMPARE(drop->currentRow(), -1);
    World::clickRow(drop, entry);
    QTRY_VERIFY(drop.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(e->changeLockMenu(), next, scaledMs(5000));
    QCOMPARE(World::body("PUT", path, m_service), body + " id=12");
    QCOMPARE(e->dueDateLabel()->digitLabel()->isVisibleTo(&w.window), lockIcon);
    QCOMPARE(e->dueDateLabel()->text(), dueText);
    w.click(e->changeLockLabel());
    QVERIFY(e->changeLockDrop());
    QCOMPARE(rowsOf(e->changeLockDrop()), nextEntries);
    e->changeLockDrop()->close();
}

void TestComposerProperties::lockHiddenForNonOwners()
{
    setOwner(false);
    World w(m_service);
    QVERIFY(w.setUsers(World::users(2)));
    w.setTickets({w.ticket(12)});
    QVERIFY(w.enter(12));
    QVERIFY(w.editor->dueDateLabel()->isVisibleTo(&w.window));
    QVERIFY(!w.editor->changeLockLabel()->isVisibleTo(&w.window));
}

void TestComposerProperties::lateRepliesForAnotherTicket()
{
    World w(m_service);
    QVERIFY(w.setUsers(World::users(5)));
    w.setTickets({w.ticket(12, {{"id_assigned_user", 3}}),
                  w.ticket(13, {{"id_assigned_user", 4}, {"status", "resolved"}})});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(12));
    const int held = scaledMs(1500);
    QVERIFY(m_service.script("PUT", "/issues/assign",
                             issueReply({{"id", 12}, {"id_assigned_user", 0}}, held)));
    QVERIFY(m_service.script("PUT", "/issues/status",
                             issueReply({{"id", 12}, {"status", "closed"}}, held)));
    QSignalSpy changed(e, &CommentEditor::statusChanged);
    w.click(e->assigneeLabel());
    QVERIFY(e->assigneeDrop());
    World::clickRow(e->assigneeDrop(), 5); // Nobody
    w.click(e->statusLabel());
    QTRY_VERIFY(e->statusDrop());
    World::clickRow(e->statusDrop(), 2); // CLOSED
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/issues/status").size(), 1,
                              scaledMs(5000));
    QVERIFY(w.enter(13));
    QCOMPARE(e->assigneeLabel()->text(), QString("ASSIGNED TO"));
    QCOMPARE(e->currentAssigneeId(), 4);
    QCOMPARE(e->statusLabel()->text(), QString("RESOLVED"));
    // Both answers come while ticket 13 is on screen: they change nothing.
    QTest::qWait(held + scaledMs(700));
    QCOMPARE(m_service.received("PUT", "/issues/assign").size(), 1);
    QCOMPARE(e->assigneeLabel()->text(), QString("ASSIGNED TO"));
    QCOMPARE(e->currentAssigneeId(), 4);
    QVERIFY(e->hasAssignee());
    QCOMPARE(e->statusLabel()->text(), QString("RESOLVED"));
    QCOMPARE(changed.size(), 0);
}

void TestComposerProperties::repliesWithoutTheTicket_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::newRow("empty object") << QJsonValue(QJsonObject());
    QTest::newRow("issue null") << QJsonValue(QJsonObject{{"issue", QJsonValue::Null}});
    QTest::newRow("issue a list") << QJsonValue(QJsonObject{{"issue", QJsonArray{1}}});
    QTest::newRow("not an object") << QJsonValue(QJsonArray{1, 2});
}

void TestComposerProperties::repliesWithoutTheTicket()
{
    QFETCH(QJsonValue, reply);
    World w(m_service);
    QVERIFY(w.setUsers(World::users(4)));
    w.setTickets({w.ticket(12, {{"id_assigned_user", 4}, {"watchersExclude", excludedJson({5})}})});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(12));
    QVERIFY(m_service.script("PUT", "/issues/assign", Reply::withJson(200, reply)));
    QVERIFY(m_service.script("PUT", "/issues/watchers", Reply::withJson(200, reply)));
    w.click(e->assigneeLabel());
    QVERIFY(e->assigneeDrop());
    World::clickRow(e->assigneeDrop(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/issues/assign").size(), 1,
                              scaledMs(5000));
    w.click(e->watchersLabel());
    QPointer<DropWatchers> drop = e->watchersDrop();
    QVERIFY(drop);
    QListView *view = drop->view();
    const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/issues/watchers").size(), 1,
                              scaledMs(5000));
    // The list takes the next press once the answer is in; nothing shown changed.
    QTRY_VERIFY_WITH_TIMEOUT(!drop->isToggled(), scaledMs(5000));
    QCOMPARE(e->assigneeLabel()->text(), QString("ASSIGNED TO"));
    QCOMPARE(e->currentAssigneeId(), 4);
    QCOMPARE(e->watchersCount(), 3);
    QCOMPARE(e->excludedWatchers(), QList<int>({5}));
    drop->close();
}

void TestComposerProperties::clickBeforeTheUsersArrive()
{
    World w(m_service);
    QVERIFY(w.setUsers(World::users(3)));
    w.setTickets({w.ticket(12)});
    Reply slow = Reply::withJson(200, QJsonObject{{"users", World::users(3)}});
    slow.delayMs = scaledMs(800);
    QVERIFY(m_service.script("GET", "/users/by-project", slow));
    CommentEditor *e = w.editor;
    e->setTicketId(12);
    QVERIFY(e->refreshPending());
    for (PropertyLabel *label :
         {e->statusLabel(), e->assigneeLabel(), e->watchersLabel(), e->changeLockLabel()})
        w.click(label);
    QVERIFY(!e->statusDrop() && !e->assigneeDrop() && !e->watchersDrop() && !e->changeLockDrop());
    w.click(e->dueDateLabel());
    QVERIFY(e->dueCalendar());
    e->dueCalendar()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!e->refreshPending(), scaledMs(5000));
    QCOMPARE(e->statusLabel()->text(), QString("OPEN"));
    w.click(e->statusLabel());
    QVERIFY(e->statusDrop());
    e->statusDrop()->close();
}

void TestComposerProperties::namesArePlainText()
{
    World w(m_service);
    const QString html = "<img src=x><b>Eve</b>";
    QJsonArray users = World::users(2);
    users.append(QJsonObject{{"id", 9}, {"id_company", 7}, {"name", html}, {"is_active", true}});
    users.append(QJsonObject{
        {"id", 10}, {"id_company", 7}, {"name", QString(500, 'N')}, {"is_active", true}});
    QVERIFY(w.setUsers(users));
    w.setTickets({w.ticket(12, {{"id_assigned_user", 9}})});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(12));
    QCOMPARE(e->assigneeLabel()->avatarLabel()->toolTip(),
             QString("<qt>%1</qt>").arg(html.toHtmlEscaped()));
    QCOMPARE(e->assigneeLabel()->text(), QString("ASSIGNED TO"));
    w.click(e->assigneeLabel());
    DropCustom *drop = e->assigneeDrop();
    QVERIFY(drop);
    QCOMPARE(rowsOf(drop).at(2), html);
    // The longest name sets the width; the window stays on the screen's scale.
    QVERIFY(drop->width() > 0);
    drop->close();
}

void TestComposerProperties::popupOpenedAndClosedManyTimes()
{
    World w(m_service);
    QVERIFY(w.setUsers(World::users(3)));
    w.setTickets({w.ticket(12)});
    CommentEditor *e = w.editor;
    QVERIFY(w.enter(12));
    for (PropertyLabel *label : {e->statusLabel(), e->assigneeLabel(), e->watchersLabel(),
                                 e->changeLockLabel(), e->dueDateLabel()}) {
        for (int i = 0; i < 50; ++i) {
            w.click(label);
            const int expected = i % 2 == 0 ? 1 : 0;
            if (label == e->dueDateLabel())
                QCOMPARE(openPopups<CalendarWidget>(w.window), expected);
            else
                QCOMPARE(openPopups<DropBase>(w.window), expected);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.window.findChildren<DropBase *>().size(), 0);
        QCOMPARE(w.window.findChildren<CalendarWidget *>().size(), 0);
    }
    QCOMPARE(m_service.received("PUT", "/issues/status").size(), 0);
}

TAVO_TEST_MAIN(TestComposerProperties)
#include "tst_composerproperties.moc"

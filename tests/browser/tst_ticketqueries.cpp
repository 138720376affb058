#include "apitestutil.h"
#include "mainformtestsupport.h"
#include "processrunner.h"
#include "standinservice.h"
#include "testca.h"
#include "testhome.h"

#include "api/appinitapi.h"
#include "api/neweventapi.h"
#include "api/ticketsapi.h"
#include "api/ticketspagefinderapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "browser/ticketsmodel.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/user.h"
#include "settings/options.h"
#include "taskbar/currenttaskbar.h"
#include "widgets/clickablelabel.h"
#include "widgets/combobox.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;
using Received = StandInService::Received;
using Items = QMap<QString, QString>;
Q_DECLARE_METATYPE(StandInService::Reply)

static void loadResources()
{
    Q_INIT_RESOURCE(tavo_assets);
}

namespace {

constexpr int projectId = 4;
constexpr int companyId = 1;
constexpr int userId = 9;
const QString sortValue = "-is_unread,-is_starred,-priority_weight,-dta_last_event";

QJsonObject queryTicketJson(int id, bool open = true, int project = projectId)
{
    return QJsonObject{{"id", id},
                       {"number", id},
                       {"id_project", project},
                       {"name", QString("Ticket %1").arg(id)},
                       {"is_open", open},
                       {"status", open ? "open" : "closed"},
                       {"priority_weight", 24}};
}

// A page of the ticket list with the service's paging headers.
Reply issuesPage(const QList<int> &ids, int page, int pageCount, int perPage, int times = 1)
{
    QJsonArray issues;
    for (int id : ids)
        issues.append(queryTicketJson(id));
    Reply r = Reply::withJson(200, QJsonObject{{"issues", issues}},
                              {{"X-Pagination-Current-Page", QByteArray::number(page)},
                               {"X-Pagination-Page-Count", QByteArray::number(pageCount)},
                               {"X-Pagination-Per-Page", QByteArray::number(perPage)},
                               {"X-Pagination-Total-Count", QByteArray::number(ids.size())}});
    r.times = times;
    return r;
}

QList<int> range(int first, int count)
{
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << first + i;
    return ids;
}

QMultiMap<QString, QString> itemsOf(const Received &r)
{
    QMultiMap<QString, QString> items;
    for (const auto &item : r.queryItems)
        items.insert(item.first, item.second);
    return items;
}

Items filtersOf(const Received &r)
{
    Items filters;
    for (const auto &item : r.queryItems)
        if (item.first.startsWith("filters["))
            filters.insert(filters.contains(item.first) ? item.first + " again" : item.first,
                           item.second);
    return filters;
}

} // namespace

// The ticket list queries of a real main page against the stand-in service over TLS.
class TicketQueriesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filterChoiceSendsItsQuery_data();
    void filterChoiceSendsItsQuery();
    void keywordBoxSearchesOrLooksUp_data();
    void keywordBoxSearchesOrLooksUp();
    void closedTicketIsBroughtOntoItsPage();
    void pageSearchEndsAfterOneRound_data();
    void pageSearchEndsAfterOneRound();
    void laterLookUpDropsTheEarlierPageSearch();
    void taskBarLookUp_data();
    void taskBarLookUp();
    void lateReplyKeepsTheKeyOfItsQuery();
    void equalQueryInFlightIsNotSentAgain_data();
    void equalQueryInFlightIsNotSentAgain();
    void onlyAChangedEventCountRequeries();
    void togglingAndConnectionErrors();
    void listMessageFollowsTheList();

private:
    QList<Received> issues() { return m_service.received("GET", "/issues"); }
    QList<Received> lookUps() { return m_service.received("GET", "/issues/view"); }
    bool waitForIssues(int count, int timeoutMs = 10000);
    void choose(ComboBox *box, int index);
    void enterKeywordMode();
    void typeAndReturn(const QString &text);
    void scriptLookUp(const QJsonObject &issue);

    TestHome m_home;
    TestCa m_ca;
    StandInService m_service;
    AppInitAPI *m_appInit = nullptr;
    NewEventAPI *m_newEvents = nullptr;
    MainForm *m_form = nullptr;
};

void TicketQueriesTest::initTestCase()
{
    loadResources();
    MainFormTestSupport::useProgramMetrics();
    QFont font = QApplication::font();
    font.setPixelSize(15);
    QApplication::setFont(font);
    QString error;
    QVERIFY2(MainFormTestSupport::startTlsService(m_ca, m_service, &error), qPrintable(error));
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{"id", userId}, {"email", "queries@example.test"}, {"name", "Q"}});
}

void TicketQueriesTest::init()
{
    QVERIFY(m_service.reset());
    Globals *globals = Globals::instance();
    globals->tickets()->clearAll();
    globals->tickets()->setCurrentId(-1);
    globals->projects()->setCurrentId(projectId);
    m_appInit = new AppInitAPI;
    m_newEvents = new NewEventAPI;
    m_form = new MainForm(m_appInit, m_newEvents);
    m_form->m_currentCompanyId = companyId;
    m_form->m_currentProjectId = projectId;
    // The defaults of a first start.
    m_form->ui->ticketFilter->setCurrentIndex(1);
    m_form->ui->assigneeFilter->setCurrentIndex(0);
    m_form->resize(1200, 900);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TicketQueriesTest::cleanup()
{
    // Hidden first: the page's scroll-bar filters still look at its widgets while
    // the base class hides the children during destruction.
    m_form->hide();
    delete m_form;
    m_form = nullptr;
    delete m_appInit;
    delete m_newEvents;
}

bool TicketQueriesTest::waitForIssues(int count, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (issues().size() >= count)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// A user's choice: the popup sets the index, then reports it.
void TicketQueriesTest::choose(ComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void TicketQueriesTest::enterKeywordMode()
{
    emit m_form->ui->keywordSearchLabel->clicked();
    QCOMPARE(m_form->ui->filtersStackedWidget->currentWidget(), m_form->ui->keywordSearchPage);
}

void TicketQueriesTest::typeAndReturn(const QString &text)
{
    m_form->ui->keywordLineEdit->setText(text);
    QTest::keyClick(m_form->ui->keywordLineEdit, Qt::Key_Return);
}

void TicketQueriesTest::scriptLookUp(const QJsonObject &issue)
{
    QVERIFY(m_service.script("GET", "/issues/view",
                             Reply::withJson(200, QJsonObject{{"issue", issue}})));
}

void TicketQueriesTest::filterChoiceSendsItsQuery_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("assignee");
    QTest::addColumn<int>("project");
    QTest::addColumn<Items>("filters");
    const QString p = QString::number(projectId);
    const QString me = QString::number(userId);
    QTest::newRow("open, all assignees")
        << 1 << 0 << projectId << Items{{"filters[is_open]", "1"}, {"filters[id_project]", p}};
    QTest::newRow("closed, mine") << 2 << 1 << projectId
                                  << Items{{"filters[is_open]", "0"},
                                           {"filters[id_assigned_user]", me},
                                           {"filters[id_project]", p}};
    QTest::newRow("all, all projects") << 0 << 0 << -1 << Items{};
    QTest::newRow("all, mine, project 0")
        << 0 << 1 << 0 << Items{{"filters[id_assigned_user]", me}, {"filters[id_project]", "0"}};
}

void TicketQueriesTest::filterChoiceSendsItsQuery()
{
    QFETCH(int, state);
    QFETCH(int, assignee);
    QFETCH(int, project);
    QFETCH(Items, filters);
    Globals::instance()->projects()->setCurrentId(project);
    m_form->ui->assigneeFilter->setCurrentIndex(assignee);
    choose(m_form->ui->ticketFilter, state);
    QVERIFY(waitForIssues(1));
    const Received r = issues().first();
    QCOMPARE(filtersOf(r), filters);
    const QMultiMap<QString, QString> items = itemsOf(r);
    QCOMPARE(items.values("sort"), QStringList{sortValue});
    QCOMPARE(items.values("per-page"), QStringList{"20"});
    QCOMPARE(items.values("page"), QStringList{"1"});
    Filters built;
    Sortings sortings;
    m_form->findPageTickets(built, sortings);
    QCOMPARE(built.size(), filters.size());
    QCOMPARE(sortings.join(','), sortValue);
}

void TicketQueriesTest::keywordBoxSearchesOrLooksUp_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keyword"); // null: a look-up by number
    QTest::addColumn<QString>("number");
    QString longText(5000, QLatin1Char('k'));
    longText.replace(100, 9, "C++ & %#?");
    QTest::newRow("digits look up") << "42" << QString() << "42";
    QTest::newRow("negative looks up") << "-5" << QString() << "-5";
    QTest::newRow("single quotes") << "'42'"
                                   << "42" << QString();
    QTest::newRow("double quotes") << "\"42\""
                                   << "42" << QString();
    QTest::newRow("beyond 32 bits") << "4294967296"
                                    << "4294967296" << QString();
    QTest::newRow("reserved characters") << "C++ & 50%/é"
                                         << "C++ & 50%/é" << QString();
    QTest::newRow("escapes stay text") << "%41#x=y+z"
                                       << "%41#x=y+z" << QString();
    QTest::newRow("lone quote") << "'"
                                << "'" << QString();
    QTest::newRow("mixed quotes") << "'42\""
                                  << "'42\"" << QString();
    QTest::newRow("5000 characters") << longText << longText << QString();
}

void TicketQueriesTest::keywordBoxSearchesOrLooksUp()
{
    QFETCH(QString, typed);
    QFETCH(QString, keyword);
    QFETCH(QString, number);
    QVERIFY(m_service.script("GET", "/issues/view",
                             Reply::withJson(404, QJsonObject{{"message", "Not found"}})));
    m_form->ui->assigneeFilter->setCurrentIndex(1); // keyword mode must not send it
    enterKeywordMode();
    QCOMPARE(issues().size(), 0);
    typeAndReturn(typed);
    if (keyword.isNull()) {
        QTRY_COMPARE_WITH_TIMEOUT(m_form->ui->messageLabel->text(),
                                  QString("Ticket with number %1 does not exist.").arg(number),
                                  10000);
        const QList<Received> asked = lookUps();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(itemsOf(asked.first()), (QMultiMap<QString, QString>{{"number", number}}));
        QCOMPARE(m_form->openedTicketId(), -2);
        QCOMPARE(issues().size(), 0);
        return;
    }
    QVERIFY(waitForIssues(1));
    const Received r = issues().first();
    QCOMPARE(filtersOf(r).value("filters[keyword]"), keyword);
    QCOMPARE(filtersOf(r), (Items{{"filters[keyword]", keyword},
                                  {"filters[id_project]", QString::number(projectId)}}));
    QCOMPARE(itemsOf(r).values("sort"), QStringList{sortValue});
    QCOMPARE(m_form->m_ticketsModel->searchText(), keyword);
    QCOMPARE(lookUps().size(), 0);
    // A keyword list is never stored under the key of a filter selection.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 10000);
    QCOMPARE(Globals::instance()->tickets()->cacheKey(), QString());
}

// Closed ticket 7 with 45 tickets before it, looked up while "Open" is chosen.
void TicketQueriesTest::closedTicketIsBroughtOntoItsPage()
{
    LogCapture log;
    scriptLookUp(queryTicketJson(7, false));
    QVERIFY(m_service.script("GET", "/issues", issuesPage(range(100, 20), 1, 3, 20)));
    QVERIFY(m_service.script("GET", "/issues", issuesPage(range(100, 45) << 7 << 300, 1, 1, 1000)));
    QVERIFY(m_service.script("GET", "/issues", issuesPage(range(140, 5) << 7, 3, 3, 20)));
    enterKeywordMode();
    typeAndReturn("7");
    QVERIFY(waitForIssues(3));
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_ticketToOpen, -1, 10000);
    QTest::qWait(300);

    QCOMPARE(m_form->ui->ticketFilter->currentText(), QString("Closed"));
    QCOMPARE(m_form->m_replacedTicketFilter, 1);
    QCOMPARE(m_form->m_searchMode, 0);
    QCOMPARE(m_form->ui->filtersStackedWidget->currentWidget(), m_form->ui->filtersPage);
    const QList<Received> asked = issues();
    QCOMPARE(asked.size(), 3);
    QList<QStringList> pages;
    for (const Received &r : asked) {
        QCOMPARE(filtersOf(r).value("filters[is_open]"), QString("0"));
        pages << QStringList{itemsOf(r).value("per-page"), itemsOf(r).value("page")};
    }
    QCOMPARE(pages, (QList<QStringList>{{"20", "1"}, {"1000", "1"}, {"20", "3"}}));
    QVERIFY(log.contains("TicketsPageFinderAPI::finded: page 3"));
    QVERIFY(!log.contains("is not on the page the search named"));
    QVERIFY(Globals::instance()->tickets()->entityById(7));
    QCOMPARE(m_form->m_ticketsApi->currentPage(), 3);
}

void TicketQueriesTest::pageSearchEndsAfterOneRound_data()
{
    QTest::addColumn<QList<Reply>>("replies"); // the list, then the finder's answers
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("no page holds it") << QList<Reply>{issuesPage(range(100, 20), 1, 3, 20),
                                                      issuesPage(range(100, 46), 1, 1, 1000)}
                                      << 2 << "TicketsPageFinderAPI::NoPage";
    QTest::newRow("the named page lacks it")
        << QList<Reply>{issuesPage(range(100, 20), 1, 3, 20),
                        issuesPage(range(100, 45) << 7, 1, 1, 1000),
                        issuesPage(range(140, 6), 3, 3, 20, -1)}
        << 3 << "is not on the page the search named";
    QTest::newRow("pages that never move on")
        << QList<Reply>{issuesPage(range(100, 20), 1, 2, 20, -1)} << 3
        << "TicketsPageFinderAPI::NoPage";
}

void TicketQueriesTest::pageSearchEndsAfterOneRound()
{
    QFETCH(QList<Reply>, replies);
    QFETCH(int, requests);
    QFETCH(QString, logLine);
    LogCapture log;
    scriptLookUp(queryTicketJson(7, true));
    for (const Reply &r : replies)
        QVERIFY(m_service.script("GET", "/issues", r));
    enterKeywordMode();
    typeAndReturn("7");
    QVERIFY(waitForIssues(requests));
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_ticketToOpen, -1, 10000);
    QTest::qWait(500);
    QCOMPARE(issues().size(), requests);
    QVERIFY(log.contains(logLine));
    QVERIFY(!m_form->m_pageFinder);
}

// Ticket 8 is looked up while the page search for ticket 7 is still waiting: the
// late answer for 7 moves nothing.
void TicketQueriesTest::laterLookUpDropsTheEarlierPageSearch()
{
    Reply first = Reply::withJson(200, QJsonObject{{"issue", queryTicketJson(7, true)}});
    first.times = 1;
    QVERIFY(m_service.script("GET", "/issues/view", first));
    QVERIFY(m_service.script("GET", "/issues/view",
                             Reply::withJson(200, QJsonObject{{"issue", queryTicketJson(8, true)}})));
    QVERIFY(m_service.script("GET", "/issues", issuesPage(range(100, 20), 1, 3, 20)));
    Reply slowFinder = issuesPage(range(100, 45) << 7, 1, 1, 1000);
    slowFinder.delayMs = scaledMs(800);
    QVERIFY(m_service.script("GET", "/issues", slowFinder));
    QVERIFY(m_service.script("GET", "/issues", issuesPage(range(100, 5) << 8, 1, 3, 20, -1)));
    emit m_form->currentTaskBar()->searchTicket(7);
    QVERIFY(waitForIssues(2));
    QCOMPARE(m_form->m_ticketToOpen, 7);
    emit m_form->currentTaskBar()->searchTicket(8);
    QVERIFY(waitForIssues(3));
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_ticketToOpen, -1, 10000);
    QTest::qWait(scaledMs(1200));
    const QList<Received> asked = issues();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(itemsOf(asked.at(2)).value("page"), QString("1"));
    QCOMPARE(m_form->m_ticketsApi->currentPage(), 1);
    QVERIFY(Globals::instance()->tickets()->entityById(8));
}

void TicketQueriesTest::taskBarLookUp_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("listQueries");
    QTest::addColumn<QString>("message");
    QTest::newRow("not found") << Reply::withJson(404, QJsonObject{{"message", "x"}}) << 0
                               << "Ticket with number 7 does not exist.";
    QTest::newRow("reply without a ticket")
        << Reply::withJson(200, QJsonObject{{"issue", QJsonObject{}}}) << 0
        << "Ticket with number 7 does not exist.";
    QTest::newRow("found") << Reply::withJson(200, QJsonObject{{"issue", queryTicketJson(7, true)}}) << 1
                           << "";
}

void TicketQueriesTest::taskBarLookUp()
{
    QFETCH(Reply, reply);
    QFETCH(int, listQueries);
    QFETCH(QString, message);
    QVERIFY(m_service.script("GET", "/issues/view", reply));
    QVERIFY(m_service.script("GET", "/issues", issuesPage(range(100, 3) << 7, 1, 1, 20, -1)));
    m_form->ui->messageLabel->setText("before");
    emit m_form->currentTaskBar()->searchTicket(7);
    QTRY_COMPARE_WITH_TIMEOUT(lookUps().size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_form->ui->messageLabel->text() != "before", 10000);
    QCOMPARE(itemsOf(lookUps().first()), (QMultiMap<QString, QString>{{"number", "7"}}));
    if (listQueries > 0) {
        QVERIFY(waitForIssues(listQueries));
        QTRY_COMPARE_WITH_TIMEOUT(m_form->m_ticketToOpen, -1, 10000);
    }
    QTest::qWait(200);
    QCOMPARE(m_form->ui->messageLabel->text(), message);
    QCOMPARE(issues().size(), listQueries);
    QCOMPARE(m_form->ui->ticketFilter->currentIndex(), 1);
}

// The first reply arrives after the user has chosen twice more: it is stored under
// the key of its own query, the list shows what is known of the selection chosen
// now, and only the newest choice was still sent.
void TicketQueriesTest::lateReplyKeepsTheKeyOfItsQuery()
{
    Reply slow = issuesPage(range(100, 2), 1, 1, 20);
    slow.delayMs = 800;
    QVERIFY(m_service.script("GET", "/issues", slow));
    QVERIFY(m_service.script("GET", "/issues", issuesPage(range(200, 3), 1, 1, 20, -1)));
    // Nothing known yet of the selections chosen later (earlier cases share the cache).
    for (const char *key : {"1|4|0|0", "1|4|2|0"})
        CacheStorage::instance()->save(6, Globals::instance()->tickets()->toVariant(), key);
    QStringList keys;
    QList<QList<int>> shown;
    connect(m_form, &MainForm::ticketsLoaded, this, [&keys, &shown] {
        const EntityCollection *tickets = Globals::instance()->tickets();
        keys << tickets->cacheKey();
        QList<int> ids;
        for (int i = 0; i < tickets->count(); ++i)
            ids << tickets->idAt(i);
        shown << ids;
    });
    choose(m_form->ui->ticketFilter, 1);
    QVERIFY(waitForIssues(1));
    choose(m_form->ui->ticketFilter, 2);
    choose(m_form->ui->ticketFilter, 0);
    QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 2, 10000);
    QTest::qWait(200);
    QCOMPARE(keys, (QStringList{"1|4|0|0", "1|4|0|0"}));
    QCOMPARE(shown, (QList<QList<int>>{{}, range(200, 3)}));
    const QList<Received> asked = issues();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(filtersOf(asked.at(0)).value("filters[is_open]"), QString("1"));
    QCOMPARE(filtersOf(asked.at(1)).value("filters[is_open]"), QString());

    auto cachedIds = [](const QString &key) {
        const QVariantMap stored = CacheStorage::instance()->getData(6, key).toMap();
        QList<int> ids;
        for (const QVariant &t : stored.value("list").toList())
            ids << t.toMap().value("id").toInt();
        return ids;
    };
    QCOMPARE(cachedIds("1|4|1|0"), range(100, 2));
    QCOMPARE(CacheStorage::instance()->getData(6, "1|4|1|0").toMap().value("cacheKey").toString(),
             QString("1|4|1|0"));
    QCOMPARE(cachedIds("1|4|2|0"), QList<int>());
    QCOMPARE(cachedIds("1|4|0|0"), range(200, 3));
}

void TicketQueriesTest::equalQueryInFlightIsNotSentAgain_data()
{
    QTest::addColumn<QList<int>>("choices"); // "ticketFilter" indexes chosen in turn
    QTest::addColumn<QStringList>("sent");   // the "is_open" filter of each query sent
    QTest::addColumn<QString>("key");        // the selection the list ends on
    QTest::addColumn<QList<int>>("shown");   // and the tickets it shows

    QTest::newRow("asked again") << QList<int>{1, 1, 1} << QStringList{"1"} << "1|4|1|0"
                                 << range(100, 2);
    QTest::newRow("another selection")
        << QList<int>{1, 2} << QStringList{"1", "0"} << "1|4|2|0" << range(200, 3);
    QTest::newRow("back to the one in flight")
        << QList<int>{1, 2, 1} << QStringList{"1"} << "1|4|1|0" << range(100, 2);
}

// A query asked while an equal one is in flight is answered by that one; a query that
// differs still goes, and an equal ask drops a different one still waiting.
void TicketQueriesTest::equalQueryInFlightIsNotSentAgain()
{
    QFETCH(QList<int>, choices);
    QFETCH(QStringList, sent);
    QFETCH(QString, key);
    QFETCH(QList<int>, shown);
    Reply slow = issuesPage(range(100, 2), 1, 1, 20);
    slow.delayMs = 800;
    QVERIFY(m_service.script("GET", "/issues", slow));
    QVERIFY(m_service.script("GET", "/issues", issuesPage(range(200, 3), 1, 1, 20, -1)));
    QSignalSpy loaded(m_form, &MainForm::ticketsLoaded);
    for (int index : choices)
        choose(m_form->ui->ticketFilter, index);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), sent.size(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 10000);
    QTest::qWait(300);
    QStringList asked;
    for (const Received &r : issues())
        asked << filtersOf(r).value("filters[is_open]");
    QCOMPARE(asked, sent);
    const EntityCollection *tickets = Globals::instance()->tickets();
    QCOMPARE(tickets->cacheKey(), key);
    QList<int> ids;
    for (int i = 0; i < tickets->count(); ++i)
        ids << tickets->idAt(i);
    QCOMPARE(ids, shown);
}

void TicketQueriesTest::onlyAChangedEventCountRequeries()
{
    m_form->updateCounts(1001);
    QVERIFY(waitForIssues(1));
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 10000);
    m_form->updateCounts(1001);
    QTest::qWait(300);
    QCOMPARE(issues().size(), 1);
    m_form->updateCounts(1002);
    QVERIFY(waitForIssues(2));
}

void TicketQueriesTest::togglingAndConnectionErrors()
{
    ClickableLabel *toggle = m_form->ui->keywordSearchLabel;
    const QImage magnifier = toggle->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(magnifier.size(), QSize(26, 26));
    enterKeywordMode();
    const QImage cross = toggle->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(cross.size(), QSize(26, 26));
    QVERIFY(cross != magnifier);
    QCOMPARE(m_form->focusWidget(), m_form->ui->keywordLineEdit);
    QCOMPARE(m_form->m_searchMode, 1);
    QTest::qWait(200);
    QCOMPARE(issues().size(), 0); // entering sends nothing
    m_form->ui->keywordLineEdit->setText("abc");
    emit m_form->ui->keywordSearchLabel->clicked();
    QCOMPARE(m_form->ui->filtersStackedWidget->currentWidget(), m_form->ui->filtersPage);
    QCOMPARE(m_form->ui->keywordLineEdit->text(), QString());
    QCOMPARE(m_form->m_ticketsModel->searchText(), QString());
    QVERIFY(waitForIssues(1));
    QCOMPARE(filtersOf(issues().first()),
             (Items{{"filters[is_open]", "1"}, {"filters[id_project]", "4"}}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 10000);

    // A lost connection during a keyword search leaves keyword mode; a refusal does not.
    QVERIFY(m_service.script("GET", "/issues", Reply::withJson(403, QJsonObject{})));
    enterKeywordMode();
    typeAndReturn("abc");
    QVERIFY(waitForIssues(2));
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 10000);
    QCOMPARE(m_form->m_searchMode, 1);
    QVERIFY(m_service.script("GET", "/issues", Reply::withJson(500, QJsonObject{})));
    typeAndReturn("abc");
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_searchMode, 0, 10000);
    QCOMPARE(m_form->ui->filtersStackedWidget->currentWidget(), m_form->ui->filtersPage);
}

void TicketQueriesTest::listMessageFollowsTheList()
{
    QVERIFY(m_service.script("GET", "/issues", issuesPage({}, 1, 0, 20)));
    m_form->updateTickets();
    QTRY_COMPARE_WITH_TIMEOUT(m_form->ui->messageLabel->text(), QString("No tickets found"), 10000);
    QVERIFY(m_service.script("GET", "/issues", issuesPage({5, 6}, 1, 1, 20)));
    m_form->updateTickets();
    QTRY_COMPARE_WITH_TIMEOUT(m_form->ui->messageLabel->text(), QString(), 10000);
    QCOMPARE(m_form->m_ticketsModel->rowCount(), 2 + 4);
}

TAVO_TEST_MAIN(TicketQueriesTest)
#include "tst_ticketqueries.moc"

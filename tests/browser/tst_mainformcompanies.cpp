// Company and project selection and the main page's cache: a real MainForm on the
// test run's X server against the stand-in service over TLS, with the user's real
// cache database in a private home.
#include "mainformtestsupport.h"
#include "processrunner.h"
#include "standinservice.h"
#include "testca.h"
#include "testhome.h"

#include "api/appinitapi.h"
#include "api/baseapi.h"
#include "api/enqueueapirequest.h"
#include "api/neweventapi.h"
#include "api/projectsapi.h"
#include "api/socketio.h"
#include "api/ticketsapi.h"
#include "app/appconfig.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "browser/projectsmodel.h"
#include "browser/projectsmodelproxy.h"
#include "mainwindow/joinprojectnotification.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/clickablelabel.h"
#include "widgets/combobox.h"
#include "widgets/dropmenu.h"
#include "widgets/hoveringlistview.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;

namespace {

const QString kEmail = QStringLiteral("member@example.test");

QJsonObject company(int id, bool mine)
{
    return {{"id", id},
            {"id_user", mine ? 1 : 50 + id},
            {"uid", QString("company-uid-%1").arg(id)},
            {"name", QString("Company %1").arg(id)},
            {"timezone", "UTC"},
            {"timezone_offset", 30 * id},
            {"screens_interval", 600},
            {"screens_quality", "hd"},
            {"is_my", mine}};
}

QJsonObject appInit(const QJsonArray &companies, const QJsonArray &hidden = {})
{
    return {{"user", QJsonObject{{"id", 1},
                                 {"id_company", 1},
                                 {"role", "user"},
                                 {"name", "Member"},
                                 {"email", kEmail},
                                 {"avatar_url", ""}}},
            {"user_settings", QJsonObject()},
            {"auth_items", QJsonObject{{"owner", false}, {"coder", true}}},
            {"user_settings_global", QJsonObject{{"client_settings", QJsonArray()}}},
            {"companies", companies},
            {"hidden_projects", hidden}};
}

// Projects as {id, position}.
Reply projects(const QList<QPair<int, int>> &list, int delayMs = 0)
{
    QJsonArray a;
    for (const auto &p : list)
        a.append(QJsonObject{{"id", p.first},
                             {"name", QString("Project %1").arg(p.first)},
                             {"position", p.second},
                             {"is_active", true}});
    Reply r = Reply::withJson(200, QJsonObject{{"projects", a}});
    r.delayMs = delayMs;
    return r;
}

Reply tickets(const QList<int> &ids, int projectId, int delayMs = 0)
{
    QJsonArray a;
    for (int id : ids)
        a.append(QJsonObject{{"id", id},
                             {"id_project", projectId},
                             {"number", id},
                             {"name", QString("Ticket %1").arg(id)},
                             {"is_open", true}});
    Reply r = Reply::withJson(200, QJsonObject{{"issues", a}},
                              {{"X-Pagination-Page-Count", "1"},
                               {"X-Pagination-Current-Page", "1"},
                               {"X-Pagination-Per-Page", "20"},
                               {"X-Pagination-Total-Count", QByteArray::number(ids.size())}});
    r.delayMs = delayMs;
    return r;
}

QList<int> idsOf(const EntityCollection *c, int from = 0)
{
    QList<int> ids;
    for (int i = from; i < c->count(); ++i)
        ids.append(c->idAt(i));
    return ids;
}

// The project of the view's current row, or -1.
int selectedProjectId(HoveringListView *view)
{
    const auto *project = view->currentIndex().data(ProjectsModel::ProjectRole).value<Project *>();
    return project ? project->id() : -1;
}

// The grey disc of the selected (or hovered) project row.
bool hasGreyDisc(HoveringListView *view, const QModelIndex &index)
{
    const QImage image = view->viewport()->grab(view->visualRect(index)).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(0xec, 0xec, 0xec))
                return true;
        }
    }
    return false;
}

} // namespace

class MainFormCompaniesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstStartPicksFirstSortedProject();
    void restartOfflineShowsTheCachedState();
    void companySwitchShowsCacheBeforeReplies();
    void companySwitchMovesTheSocket();
    void projectAsksJoinTheQueuedOne();
    void newProjectShowsAccessNoticeUntilAcknowledged();
    void twoCompaniesWithoutProjectsMoveOnce();
    void ticketReplyIsCachedUnderItsQuery();
    void unreadableCacheRowsGiveDefaults();
    void badProjectLists_data();
    void badProjectLists();

private:
    // Waits until no request of the page has run for 500 ms (at most 10 s).
    bool settle();
    void createForm(bool online);
    void destroyForm();
    bool connectSocket();
    // App-init with these companies; waits for the settled project (or the notice page).
    void runAppInit(const QJsonArray &companies, const QJsonArray &hidden = {});
    // (type, key) rows of the user's database, read with the sqlite3 program.
    QStringList cacheRows();
    QVariant cached(int type, const QString &key);
    void loadTickets(const QList<int> &ids, int projectId, int delayMs = 0);
    void clickCompany(const QString &name);
    int requestsTo(const QString &apiPath);

    std::unique_ptr<TestHome> m_home;
    TestCa m_ca;
    StandInService m_service;
    std::unique_ptr<SocketIO> m_socket;
    AppInitAPI *m_appInit = nullptr;
    NewEventAPI *m_newEvents = nullptr;
    MainForm *m_form = nullptr;
};

void MainFormCompaniesTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    MainFormTestSupport::useProgramMetrics();
    m_home = std::make_unique<TestHome>();
    // Replies scripted as slow grow with the slow-build time scale; the program's own request
    // timeout grows alike, so a slow reply still arrives instead of being cancelled and asked
    // again.
    BaseAPI::setDefaultTimeoutInterval(scaledMs(BaseAPI::defaultTimeoutMs));
    QString error;
    QVERIFY2(MainFormTestSupport::startTlsService(m_ca, m_service, &error), qPrintable(error));
}

void MainFormCompaniesTest::init()
{
    QVERIFY(m_service.reset());
    // Qt keeps the settings path of its first use: one home for the run, emptied here.
    QSettings().clear();
    QFile::remove(AppConfig::dataDir() + "/" + kEmail + ".db");
    Globals *g = Globals::instance();
    g->companies()->clearAll();
    g->companies()->setCurrentId(-1);
    g->projects()->clearAll();
    g->projects()->setCurrentId(-1);
    g->tickets()->clearAll();
    g->tickets()->setCurrentId(-1);
    g->hiddenProjects().clear();
    g->options()->setCompanyUid(QString());
    g->options()->user()->reset();
    g->options()->user()->fromJson(appInit({}).value("user").toObject());
    m_appInit = new AppInitAPI(this);
    m_newEvents = new NewEventAPI(this);
}

void MainFormCompaniesTest::cleanup()
{
    destroyForm();
    delete m_appInit;
    m_appInit = nullptr;
    delete m_newEvents;
    m_newEvents = nullptr;
    Globals::instance()->setSocket(nullptr);
    m_socket.reset();
}

void MainFormCompaniesTest::cleanupTestCase()
{
    m_service.stop();
    m_home.reset();
}

bool MainFormCompaniesTest::connectSocket()
{
    m_socket = std::make_unique<SocketIO>();
    m_socket->setServerAddress(m_service.origin());
    m_socket->setCredentialsSource([] {
        return SocketIO::Credentials{QStringLiteral("token"),
                                     Globals::instance()->options()->companyUid()};
    });
    QSignalSpy connected(m_socket.get(), &SocketIO::socketConnected);
    m_socket->connect();
    Globals::instance()->setSocket(m_socket.get());
    return connected.wait(5000) && m_socket->isConnected();
}

void MainFormCompaniesTest::createForm(bool online)
{
    if (online)
        QVERIFY(connectSocket());
    m_form = new MainForm(m_appInit, m_newEvents);
    if (m_socket) {
        // As the main window does: "project_changed" reloads the projects.
        connect(m_socket.get(), &SocketIO::projectChanged, m_form, &MainForm::onProjectsChanged,
                Qt::QueuedConnection);
    }
    m_form->resize(1100, 850);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void MainFormCompaniesTest::destroyForm()
{
    if (m_form)
        m_form->hide();
    delete m_form;
    m_form = nullptr;
}

void MainFormCompaniesTest::runAppInit(const QJsonArray &companies, const QJsonArray &hidden)
{
    QVERIFY(
        m_service.script("GET", "/auth/init", Reply::withJson(200, appInit(companies, hidden))));
    QSignalSpy loaded(m_form, &MainForm::projectLoaded);
    m_appInit->enqueue();
    QVERIFY(loaded.wait(5000));
    // The first company's uid reopens the socket the form started with.
    if (m_socket)
        QTRY_VERIFY(m_socket->isConnected() && !m_form->m_projectsApi->isBusy());
    QTest::qWait(50);
}

QStringList MainFormCompaniesTest::cacheRows()
{
    QProcess sqlite;
    sqlite.start("sqlite3", {AppConfig::dataDir() + "/" + kEmail + ".db",
                             "select type, mykey from cache order by type, mykey"});
    if (!sqlite.waitForFinished(5000))
        return {};
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QVariant MainFormCompaniesTest::cached(int type, const QString &key)
{
    return CacheStorage::instance()->getData(type, key);
}

void MainFormCompaniesTest::loadTickets(const QList<int> &ids, int projectId, int delayMs)
{
    QVERIFY(m_service.script("GET", "/issues", tickets(ids, projectId, delayMs)));
    // The page's own query: its reply is kept under the selection shown now.
    m_form->updateTickets();
}

void MainFormCompaniesTest::clickCompany(const QString &name)
{
    QTest::mouseClick(m_form->ui->companyChangeLabel, Qt::LeftButton);
    DropMenu *menu = nullptr;
    for (DropMenu *m : m_form->ui->companyChangeLabel->findChildren<DropMenu *>()) {
        if (m->isVisible())
            menu = m;
    }
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QVERIFY(menu->findChild<QWidget *>("companiesDropDown"));
    for (ClickableLabel *entry : menu->findChildren<ClickableLabel *>()) {
        if (entry->text() == name) {
            // The menu closes at a press away from it: the pointer goes there first.
            QCursor::setPos(entry->mapToGlobal(entry->rect().center()));
            QTRY_VERIFY(entry->rect().contains(entry->mapFromGlobal(QCursor::pos())));
            QTest::mouseClick(entry, Qt::LeftButton);
            QVERIFY(!menu->isVisible());
            // Another company reopens the socket on the next turn of the event loop.
            QTest::qWait(10);
            if (m_socket)
                QTRY_VERIFY(m_socket->isConnected());
            return;
        }
    }
    QFAIL(qPrintable("no menu entry " + name));
}

int MainFormCompaniesTest::requestsTo(const QString &apiPath)
{
    return m_service.received("GET", apiPath).size();
}

void MainFormCompaniesTest::firstStartPicksFirstSortedProject()
{
    // Project 13 is hidden and folded; 12 comes first by position.
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 2}, {12, 1}, {13, 0}})));
    createForm(true);
    QCOMPARE(m_form->currentCompanyId(), -1);
    QCOMPARE(m_form->ui->ticketFilter->currentIndex(), 1);
    QCOMPARE(m_form->ui->assigneeFilter->currentIndex(), 0);
    QSignalSpy projectChanged(m_form, &MainForm::currentProjectChanged);
    runAppInit({company(1, true), company(2, false)}, {13});
    QTRY_COMPARE(m_form->currentProjectId(), 12);
    QCOMPARE(m_form->currentCompanyId(), 1);
    QCOMPARE(Globals::instance()->options()->companyUid(), QString("company-uid-1"));
    QCOMPARE(projectChanged.last().at(0).toInt(), 12);
    QVERIFY(m_form->ui->companyChangeLabel->isVisible());

    const auto sent = m_service.received("GET", "/projects");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].query.queryItemValue("per-page"), QString("1000"));
    QCOMPARE(sent[0].query.queryItemValue("page"), QString("1"));
    QCOMPARE(sent[0].query.queryItemValue("filters[is_active]"), QString("1"));

    // The row of project 12 is the selected one, drawn with the grey disc.
    HoveringListView *view = m_form->ui->projectsListView;
    const QModelIndex current = view->currentIndex();
    QCOMPARE(current.data(ProjectsModel::ProjectRole).value<Project *>()->id(), 12);
    QCOMPARE(current.row(), 1);
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList({current}));
    QCursor::setPos(m_form->ui->ticketsListView->mapToGlobal(QPoint(200, 200)));
    QTRY_VERIFY(hasGreyDisc(view, current));
    QVERIFY(!hasGreyDisc(view, view->model()->index(2, 0)));

    // Then the first page of that project's open tickets (the list of "All projects",
    // current until the first project is picked, may be asked for before).
    const auto all = m_service.received();
    int projectsAt = -1;
    QList<int> issuesAt;
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].apiPath == "/projects" && projectsAt < 0)
            projectsAt = i;
        if (all[i].apiPath == "/issues")
            issuesAt.append(i);
    }
    QVERIFY(!issuesAt.isEmpty() && issuesAt.size() <= 2);
    QVERIFY(issuesAt.first() > projectsAt);
    const QUrlQuery query = all[issuesAt.last()].query;
    QCOMPARE(query.queryItemValue("filters[id_project]"), QString("12"));
    QCOMPARE(query.queryItemValue("filters[is_open]"), QString("1"));
    QVERIFY(!query.hasQueryItem("filters[id_assigned_user]"));
    QCOMPARE(query.queryItemValue("sort", QUrl::FullyDecoded),
             QString("-is_unread,-is_starred,-priority_weight,-dta_last_event"));
    QCOMPARE(query.queryItemValue("per-page"), QString("20"));
    QCOMPARE(query.queryItemValue("page"), QString("1"));
    QTRY_VERIFY(!m_form->m_ticketsApi->isBusy());
    QCOMPARE(Globals::instance()->tickets()->cacheKey(), QString("1|12|1|0"));
}

void MainFormCompaniesTest::restartOfflineShowsTheCachedState()
{
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {12, 2}})));
    createForm(true);
    runAppInit({company(1, true), company(2, false)});
    QTRY_COMPARE(m_form->currentProjectId(), 11);
    loadTickets({101, 102}, 11);
    QTRY_COMPARE(idsOf(Globals::instance()->tickets()), QList<int>({101, 102}));
    // Company 2 and back: the filter choice of each company is stored.
    m_form->ui->ticketFilter->setCurrentIndex(2);
    QVERIFY(m_service.script("GET", "/projects", projects({{21, 1}})));
    clickCompany("Company 2");
    QCOMPARE(m_form->currentCompanyId(), 2);
    QTRY_COMPARE(m_form->currentProjectId(), 21);
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {12, 2}})));
    // Back in company 1 its stored "Closed" is asked for.
    QVERIFY(m_service.script("GET", "/issues", tickets({103, 104}, 11)));
    clickCompany("Company 1");
    QCOMPARE(m_form->currentCompanyId(), 1);
    QCOMPARE(m_form->ui->ticketFilter->currentIndex(), 2);
    QTRY_VERIFY(!m_appInit->isBusy() && !m_form->m_projectsApi->isBusy() &&
                !m_form->m_ticketsApi->isBusy());
    QTRY_COMPARE(idsOf(Globals::instance()->tickets()), QList<int>({103, 104}));
    const QList<int> projectRows = idsOf(Globals::instance()->projects(), 1);
    QTRY_COMPARE(selectedProjectId(m_form->ui->projectsListView), 11);
    const int selectedRow = m_form->ui->projectsListView->currentIndex().row();
    const int ticketRows = m_form->ui->ticketsListView->model()->rowCount();
    destroyForm();

    const QStringList rows = cacheRows();
    for (const char *row : {"2|company-uid-1", "4|", "5|1", "5|2", "6|1|11|2|0", "6|2|21|1|0",
                            "10|", "11|", "12|", "14|1", "14|2", "15|1", "15|2"})
        QVERIFY2(rows.contains(row), qPrintable(rows.join(", ")));

    // Every endpoint fails now; the cache alone fills the page.
    for (const char *path : {"/auth/init", "/projects", "/issues"})
        QVERIFY(m_service.script("GET", path, Reply::withJson(500, QJsonObject())));
    Globals::instance()->companies()->clearAll();
    Globals::instance()->projects()->clearAll();
    Globals::instance()->tickets()->clearAll();
    Globals::instance()->options()->setCompanyUid(QString());
    createForm(false);
    QCOMPARE(m_form->currentCompanyId(), 1);
    QCOMPARE(Globals::instance()->options()->companyUid(), QString("company-uid-1"));
    QCOMPARE(Globals::instance()->options()->timezoneOffset(), 30);
    QCOMPARE(m_form->currentProjectId(), 11);
    QCOMPARE(idsOf(Globals::instance()->projects(), 1), QList<int>({11, 12}));
    QCOMPARE(m_form->ui->ticketFilter->currentIndex(), 2);
    QCOMPARE(m_form->ui->assigneeFilter->currentIndex(), 0);
    QCOMPARE(m_form->ui->companyChangeLabel->isVisible(), true);
    // The same rows as before the restart: projects, the selected one, the tickets of
    // the stored filter choice ("Closed").
    QCOMPARE(idsOf(Globals::instance()->projects(), 1), projectRows);
    QTRY_COMPARE(selectedProjectId(m_form->ui->projectsListView), 11);
    QCOMPARE(m_form->ui->projectsListView->currentIndex().row(), selectedRow);
    QCOMPARE(idsOf(Globals::instance()->tickets()), QList<int>({103, 104}));
    QCOMPARE(m_form->ui->ticketsListView->model()->rowCount(), ticketRows);
    m_form->ui->ticketFilter->setCurrentIndex(1);
    m_form->switchTicketsCache();
    QCOMPARE(idsOf(Globals::instance()->tickets()), QList<int>({101, 102}));
}

bool MainFormCompaniesTest::settle()
{
    auto idle = [this] {
        return !m_appInit->isBusy() && !m_form->m_projectsApi->isBusy() &&
               !m_form->m_ticketsApi->isBusy() && !m_form->m_newEventApi->isBusy();
    };
    QElapsedTimer quiet;
    QElapsedTimer total;
    total.start();
    quiet.start();
    while (total.elapsed() < 10000) {
        if (!idle())
            quiet.restart();
        else if (quiet.elapsed() >= 500)
            return true;
        QTest::qWait(20);
    }
    return false;
}

void MainFormCompaniesTest::companySwitchShowsCacheBeforeReplies()
{
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {12, 2}})));
    createForm(true);
    runAppInit({company(1, true), company(2, false)});
    QTRY_COMPARE(m_form->currentProjectId(), 11);
    loadTickets({101}, 11);
    QTRY_COMPARE(idsOf(Globals::instance()->tickets()), QList<int>({101}));

    QVERIFY(m_service.script("GET", "/projects", projects({{21, 1}})));
    clickCompany("Company 2");
    QTRY_COMPARE(m_form->currentProjectId(), 21);
    QTRY_VERIFY(!m_form->m_ticketsApi->isBusy());
    QVERIFY(m_service.script("GET", "/issues", tickets({201, 202}, 21)));
    m_form->ui->assigneeFilter->setCurrentIndex(1);
    emit m_form->ui->assigneeFilter->activated(1);
    QTRY_COMPARE(idsOf(Globals::instance()->tickets()), QList<int>({201, 202}));
    // The stand-in answers every list alike: let the page's own follow-up queries (a
    // changed event count asks for the list again) end before it is scripted anew.
    QVERIFY(settle());
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {12, 2}})));
    // A switch asks nothing more of the company it leaves: the one list read is company 1's.
    QVERIFY(m_service.script("GET", "/issues", tickets({101}, 11)));
    clickCompany("Company 1");
    QTRY_VERIFY(!m_appInit->isBusy() && !m_form->m_projectsApi->isBusy() &&
                !m_form->m_ticketsApi->isBusy());
    QCOMPARE(m_form->currentProjectId(), 11);
    QCOMPARE(idsOf(Globals::instance()->tickets()), QList<int>({101}));

    // From now on every reply takes 3 s (longer on slow builds): what shows at once comes from the
    // cache.
    Reply slowInit = Reply::withJson(200, appInit({company(1, true), company(2, false)}));
    slowInit.delayMs = scaledMs(3000);
    QVERIFY(m_service.script("GET", "/auth/init", slowInit));
    QVERIFY(m_service.script("GET", "/projects", projects({{99, 1}}, scaledMs(3000))));
    QVERIFY(m_service.script("GET", "/issues", tickets({999}, 99, scaledMs(3000))));
    // Counted from here: on a slow build the late reply may come before the checks below end.
    QSignalSpy projectsFinished(m_form->m_projectsApi, &BaseAPI::finished);

    clickCompany("Company 2");
    QCOMPARE(m_form->currentCompanyId(), 2);
    QCOMPARE(m_form->currentProjectId(), 21);
    QCOMPARE(idsOf(Globals::instance()->projects(), 1), QList<int>({21}));
    QCOMPARE(m_form->ui->ticketFilter->currentIndex(), 1);
    QCOMPARE(m_form->ui->assigneeFilter->currentIndex(), 1);
    QCOMPARE(idsOf(Globals::instance()->tickets()), QList<int>({201, 202}));

    clickCompany("Company 1");
    QCOMPARE(m_form->currentCompanyId(), 1);
    QCOMPARE(m_form->currentProjectId(), 11);
    QCOMPARE(idsOf(Globals::instance()->projects(), 1), QList<int>({11, 12}));
    QCOMPARE(m_form->ui->assigneeFilter->currentIndex(), 0);
    QCOMPARE(idsOf(Globals::instance()->tickets()), QList<int>({101}));

    // The list asked for company 2 arrives while company 1 shows: it is kept nowhere.
    QTRY_VERIFY_WITH_TIMEOUT(projectsFinished.count() >= 1, scaledMs(5000));
    QCOMPARE(m_form->currentCompanyId(), 1);
    QCOMPARE(m_form->currentProjectId(), 11);
    QCOMPARE(idsOf(Globals::instance()->projects(), 1), QList<int>({11, 12}));
    auto cachedIds = [this](const QString &key) {
        QList<int> ids;
        for (const QVariant &p : cached(5, key).toMap().value("list").toList())
            ids.append(p.toMap().value("id").toInt());
        return ids;
    };
    QCOMPARE(cachedIds("1"), QList<int>({11, 12}));
    QCOMPARE(cachedIds("2"), QList<int>({21}));
}

void MainFormCompaniesTest::companySwitchMovesTheSocket()
{
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {12, 2}})));
    createForm(true);
    runAppInit({company(1, true), company(2, false)});
    QVERIFY(settle());
    const QString a = QStringLiteral("company-uid-1");
    const QString b = QStringLiteral("company-uid-2");
    // This form's connections: the newest one on, earlier tests left theirs before it.
    const int first = m_service.socketLog().value("connections").toArray().size() - 1;
    auto connections = [this, first] {
        QStringList out; // "uid" while open, "uid closed" after
        const QJsonArray all = m_service.socketLog().value("connections").toArray();
        for (int i = std::max(0, first); i < all.size(); ++i) {
            const QJsonObject c = all.at(i).toObject();
            out << c.value("uid").toString() +
                       (c.value("disconnectedAt").isNull() ? QString() : QString(" closed"));
        }
        return out;
    };
    QCOMPARE(connections(), QStringList{a});

    clickCompany("Company 2");
    QTRY_COMPARE(connections(), (QStringList{a + " closed", b}));
    QTRY_VERIFY(m_socket->isConnected());
    QVERIFY(settle());
    // The shown company's events arrive, the old one's do not.
    const int asked = requestsTo("/projects");
    QVERIFY(m_service.socketEmit("project_changed", QJsonObject{}, a));
    QTest::qWait(300);
    QCOMPARE(requestsTo("/projects"), asked);
    QVERIFY(m_service.socketEmit("project_changed", QJsonObject{}, b));
    QTRY_COMPARE(requestsTo("/projects"), asked + 1);
    QVERIFY(settle());

    clickCompany("Company 1");
    QTRY_COMPARE(connections(), (QStringList{a + " closed", b + " closed", a}));
    QTRY_VERIFY(m_socket->isConnected());
    QCOMPARE(m_socket->connectionUrl().query(QUrl::FullyDecoded).contains("uid=" + a), true);
    QVERIFY(settle());
}

// Asks for the project list while the company's list is on its way: that one answers
// them all.
void MainFormCompaniesTest::projectAsksJoinTheQueuedOne()
{
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {12, 2}})));
    createForm(true);
    runAppInit({company(1, true), company(2, false)});
    QVERIFY(settle());
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {12, 2}}, 300)));
    const int asked = requestsTo("/projects");
    QSignalSpy loaded(m_form, &MainForm::projectLoaded);
    for (int i = 0; i < 4; ++i)
        m_form->updateProjects();
    QVERIFY(m_form->m_projectsApi->isBusy());
    QCOMPARE(m_form->m_projectsApi->queuedCalls(), 0);
    QVERIFY(settle());
    QCOMPARE(requestsTo("/projects"), asked + 1);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(m_form->currentProjectId(), 11);
}

void MainFormCompaniesTest::newProjectShowsAccessNoticeUntilAcknowledged()
{
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}})));
    createForm(true);
    runAppInit({company(1, true), company(2, false)});
    QVERIFY(m_service.script("GET", "/projects", projects({{21, 1}})));
    clickCompany("Company 2");
    QTRY_COMPARE(m_form->currentProjectId(), 21);
    QTRY_VERIFY(!m_appInit->isBusy() && !m_form->m_projectsApi->isBusy());

    // Two projects appear in company 2, neither the user's own nor owned by the user.
    QVERIFY(m_service.script("GET", "/projects", projects({{23, 3}, {21, 1}, {22, 2}})));
    QSignalSpy loaded(m_form, &MainForm::projectLoaded);
    QVERIFY(m_service.socketEmit("project_changed", QJsonObject{}));
    QVERIFY(loaded.wait(5000));
    QCOMPARE(m_form->ui->ticketsStackedWidget->currentWidget(),
             m_form->ui->joinProjectNotificationPage);
    QCOMPARE(m_form->currentProjectId(), 23);
    const QString headline = m_form->ui->joinProject->headlineLabel()->text();
    QVERIFY2(headline.indexOf("Project 23") >= 0 &&
                 headline.indexOf("Project 22") > headline.indexOf("Project 23"),
             qPrintable(headline));
    QVERIFY(!headline.contains("Project 21"));
    QVERIFY(headline.contains("Company 2"));
    QSettings settings;
    QCOMPARE(settings.value(kEmail + "/CompanyProjects").toMap().value("2").toList().size(), 2);

    m_form->ui->joinProject->okayButton()->click();
    QCOMPARE(m_form->ui->ticketsStackedWidget->currentWidget(), m_form->ui->ticketsListPage);
    settings.sync();
    QVERIFY(!settings.contains(kEmail + "/CompanyProjects"));

    // In the user's own company a new project is selected without a notice.
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}})));
    clickCompany("Company 1");
    QTRY_VERIFY(!m_appInit->isBusy() && !m_form->m_projectsApi->isBusy());
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {14, 2}})));
    QVERIFY(m_service.socketEmit("project_changed", QJsonObject{}));
    QTRY_COMPARE(m_form->currentProjectId(), 14);
    QCOMPARE(m_form->ui->ticketsStackedWidget->currentWidget(), m_form->ui->ticketsListPage);
    settings.sync();
    QVERIFY(!settings.contains(kEmail + "/CompanyProjects"));
}

void MainFormCompaniesTest::twoCompaniesWithoutProjectsMoveOnce()
{
    QVERIFY(m_service.script("GET", "/projects", projects({})));
    createForm(true);
    QSignalSpy companyChanged(m_form, &MainForm::currentCompanyChanged);
    runAppInit({company(1, true), company(2, false)});
    QTRY_COMPARE(m_form->currentCompanyId(), 2);
    // Settle: company 2 has no project either, and the page stays there.
    QTest::qWait(1500);
    QCOMPARE(m_form->currentCompanyId(), 2);
    QCOMPARE(companyChanged.count(), 2);
    QVERIFY2(requestsTo("/auth/init") <= 2, qPrintable(QString::number(requestsTo("/auth/init"))));
    QVERIFY(requestsTo("/projects") <= 2);

    // A list with a project re-arms the rule.
    QVERIFY(m_service.script("GET", "/projects", projects({{21, 1}})));
    QSignalSpy loaded(m_form, &MainForm::projectLoaded);
    m_form->updateProjects();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(m_form->currentCompanyId(), 2);
    QVERIFY(m_service.script("GET", "/projects", projects({})));
    m_form->updateProjects();
    QTRY_COMPARE(m_form->currentCompanyId(), 1);
}

void MainFormCompaniesTest::ticketReplyIsCachedUnderItsQuery()
{
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}, {12, 2}})));
    createForm(true);
    runAppInit({company(1, true), company(2, false)});
    QTRY_COMPARE(m_form->currentProjectId(), 11);
    QTRY_VERIFY(!m_form->m_ticketsApi->isBusy());

    // The list of project 11 is still on its way when project 12 is pressed.
    loadTickets({111, 112}, 11, 800);
    QSignalSpy finished(m_form->m_ticketsApi, &BaseAPI::finished);
    HoveringListView *view = m_form->ui->projectsListView;
    emit view->pressed(view->model()->index(2, 0));
    QCOMPARE(m_form->currentProjectId(), 12);
    QVERIFY(finished.wait(5000));

    QCOMPARE(idsOf(Globals::instance()->tickets()), QList<int>());
    const QVariantMap p11 = cached(6, "1|11|1|0").toMap();
    QCOMPARE(p11.value("list").toList().size(), 2);
    QCOMPARE(p11.value("cacheKey").toString(), QString("1|11|1|0"));
    destroyForm();
    QVERIFY(!cached(6, "1|12|1|0").isValid() ||
            cached(6, "1|12|1|0").toMap().value("list").toList().isEmpty());
}

void MainFormCompaniesTest::unreadableCacheRowsGiveDefaults()
{
    QVERIFY(m_service.script("GET", "/projects", projects({{11, 1}})));
    createForm(true);
    runAppInit({company(1, true), company(2, false)});
    loadTickets({101}, 11);
    QTRY_COMPARE(idsOf(Globals::instance()->tickets()), QList<int>({101}));
    clickCompany("Company 2");
    QTRY_VERIFY(!m_appInit->isBusy() && !m_form->m_projectsApi->isBusy());
    clickCompany("Company 1");
    destroyForm();

    // Filter choices of another shape, a project list that is text, tickets as a number.
    CacheStorage *cache = CacheStorage::instance();
    cache->init();
    cache->save(14, QString("x"), "1");
    cache->save(15, 7, "1");
    cache->save(5, QString("not a list"), "1");
    cache->save(6, 42, "1|-1|1|0");
    cache->close();

    Globals::instance()->projects()->clearAll();
    Globals::instance()->tickets()->clearAll();
    createForm(false);
    QCOMPARE(m_form->currentCompanyId(), 1);
    QCOMPARE(m_form->ui->ticketFilter->currentIndex(), 1);
    QCOMPARE(m_form->ui->assigneeFilter->currentIndex(), 0);
    QCOMPARE(idsOf(Globals::instance()->projects(), 1), QList<int>());
    QCOMPARE(m_form->currentProjectId(), -1);
    QCOMPARE(idsOf(Globals::instance()->tickets()), QList<int>());
}

void MainFormCompaniesTest::badProjectLists_data()
{
    QTest::addColumn<QList<int>>("cachedIds");
    QTest::addColumn<QList<int>>("replyIds");
    QTest::addColumn<int>("current");

    QTest::newRow("empty reply") << QList<int>{11} << QList<int>{} << -1;
    QTest::newRow("repeated ids") << QList<int>{11} << QList<int>{11, 11, 12, 12} << 12;
    QTest::newRow("repeated new id only") << QList<int>{11, 12} << QList<int>{11, 11, 12} << 11;
    QTest::newRow("all replaced") << QList<int>{11} << QList<int>{31, 32} << 31;
}

void MainFormCompaniesTest::badProjectLists()
{
    QFETCH(QList<int>, cachedIds);
    QFETCH(QList<int>, replyIds);
    QFETCH(int, current);

    QList<QPair<int, int>> first;
    for (int id : cachedIds)
        first.append({id, 1});
    QVERIFY(m_service.script("GET", "/projects", projects(first)));
    createForm(true);
    runAppInit({company(1, true)});
    QTRY_VERIFY(!m_form->m_projectsApi->isBusy());

    QList<QPair<int, int>> next;
    for (int id : replyIds)
        next.append({id, 1}); // every position the same
    QVERIFY(m_service.script("GET", "/projects", projects(next)));
    QSignalSpy loaded(m_form, &MainForm::projectLoaded);
    m_form->updateProjects();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(m_form->currentProjectId(), current);
    QCOMPARE(m_form->currentCompanyId(), 1);
    QCOMPARE(m_form->ui->ticketsStackedWidget->currentWidget(), m_form->ui->ticketsListPage);
}

TAVO_TEST_MAIN(MainFormCompaniesTest)
#include "tst_mainformcompanies.moc"

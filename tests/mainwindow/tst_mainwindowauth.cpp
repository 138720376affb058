#include "api/apiconstants.h"
#include "api/appinitapi.h"
#include "api/baseapi.h"
#include "api/enqueueapirequest.h"
#include "api/neweventapi.h"
#include "api/socketio.h"
#include "api/userapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "appinitjson.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "capture_frame/cachemanager.h"
#include "gallery/screenshotsvideoform.h"
#include "mainwindow/loginform.h"
#include "mainwindow/mainwindow.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/globalhotkey.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "standinservice.h"
#include "testhome.h"
#include "widgets/clickablelabel.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;

namespace {

QJsonObject company(int id, const QString &uid)
{
    return AppInitJson::company(id, uid, QString("Company %1").arg(id));
}

QJsonObject appInit(const QJsonArray &companies = {company(1, "company-uid-1")})
{
    return AppInitJson::reply(companies, "owner");
}

// The app-init reply of another user of the same company.
QJsonObject appInitOf(int userId, const QString &email)
{
    QJsonObject init = appInit();
    QJsonObject user = init.value("user").toObject();
    user.insert("id", userId);
    user.insert("email", email);
    init.insert("user", user);
    return init;
}

QString sqlite(const QString &file, const QString &sql)
{
    QProcess p;
    p.start("sqlite3", {file, sql});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return "<sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError()) + ">";
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

int countPixels(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    return n;
}

} // namespace

// The main window in this process against the stand-in on loopback (http and ws):
// what a signed-in window does with many 401s, a second app-init, the hotkey badge and
// odd socket and app-init data.
class TestMainWindowAuth : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void manyUnauthorizedRepliesSignOutOnce();
    void appInitWhileSignedInKeepsThePageAndSize();
    void appInitReplyIsReadOnceByThePage();
    void failedHotkeysBadgeTheAvatar();
    void onlineEventsRequestEachNewUserOnce();
    void failedCountIsAskedAgainAfterFiveSeconds();
    void failedCountsShareOneRetryThatEndsAtSignOut();
    void oddAppInitDataSignsIn_data();
    void oddAppInitDataSignsIn();
    void socketAddressKeepsHostAndPortOnly_data();
    void socketAddressKeepsHostAndPortOnly();
    void recentCapturesBelongToTheirUser();
    void galleryOpensFromItsHotkeyAndGoesAtSignOut();
    void callsInFlightEndWithTheirSession_data();
    void callsInFlightEndWithTheirSession();
    void changeToldDuringAReadIsReadAgain_data();
    void changeToldDuringAReadIsReadAgain();
    void callsOfACompanyLeftBringNothing_data();
    void callsOfACompanyLeftBringNothing();

private:
    void signIn(const QJsonObject &init = appInit());
    int socketConnections(const QString &token);

    std::unique_ptr<TestHome> m_home;
    StandInService m_service;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowAuth::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    m_home = std::make_unique<TestHome>();
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    m_home->pointAt(m_service.apiBaseUrl(), m_service.origin());
    BaseAPI::setDefaultTimeoutInterval(3000);
}

void TestMainWindowAuth::init()
{
    QVERIFY(m_service.reset());
    m_window = std::make_unique<MainWindow>();
}

void TestMainWindowAuth::cleanup()
{
    m_window.reset();
    Globals::instance()->options()->token().set(QString());
}

void TestMainWindowAuth::signIn(const QJsonObject &init)
{
    Globals::instance()->options()->token().set("tok-inproc");
    emit m_window->loginForm()->authorized(init);
    QVERIFY(m_window->mainForm());
    QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->mainForm());
    QTRY_COMPARE_WITH_TIMEOUT(socketConnections("tok-inproc"), 1, 5000);
}

int TestMainWindowAuth::socketConnections(const QString &token)
{
    int n = 0;
    for (const QJsonValue &c : m_service.socketLog().value("connections").toArray())
        n += c.toObject().value("token").toString() == token &&
                     c.toObject().value("disconnectedAt").isNull()
                 ? 1
                 : 0;
    return n;
}

void TestMainWindowAuth::manyUnauthorizedRepliesSignOutOnce()
{
    signIn();
    QVERIFY(m_service.script("GET", "/users/1", Reply::withJson(401, QJsonObject())));
    SocketIO *socket = Globals::instance()->socket();
    QSignalSpy closed(socket, &SocketIO::socketClosed);
    QSignalSpy pages(m_window->stackedWidget(), &QStackedWidget::currentChanged);
    std::vector<std::unique_ptr<BaseAPI>> requests;
    for (int i = 0; i < 10; ++i) {
        auto *api = new UserAPI(1, nullptr);
        requests.emplace_back(api);
        api->sendRequest();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->mainForm(), 5000);
    QTest::qWait(500);
    QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->loginForm());
    int toLogin = 0;
    for (const QList<QVariant> &change : pages)
        toLogin += m_window->stackedWidget()->widget(change.at(0).toInt()) == m_window->loginForm();
    QCOMPARE(toLogin, 1);
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(socketConnections("tok-inproc"), 0, 5000);
    QVERIFY(Globals::instance()->options()->token().isEmpty());
    // The window goes on: a new sign-in works.
    signIn();
}

void TestMainWindowAuth::appInitWhileSignedInKeepsThePageAndSize()
{
    signIn();
    MainForm *form = m_window->mainForm();
    m_window->show();
    m_window->resize(m_window->minimumWidth() + 37, m_window->minimumHeight() + 23);
    QTest::qWait(100);
    const QSize size = m_window->size();
    QJsonObject changed = appInit({company(1, "company-uid-1")});
    QJsonObject user = changed.value("user").toObject();
    user.insert("name", "User One Renamed");
    changed.insert("user", user);
    QVERIFY(m_service.script("GET", "/auth/init", Reply::withJson(200, changed)));
    QSignalSpy done(m_window->appInitApi(), &BaseAPI::finished);
    m_window->initAppFromApi();
    QVERIFY(done.wait(5000));
    QTest::qWait(100);
    QCOMPARE(m_window->mainForm(), form);
    QCOMPARE(m_window->findChildren<MainForm *>().size(), 1);
    QCOMPARE(m_window->size(), size);
    QVERIFY(m_window->windowTitle().contains("User: User One Renamed"));
}

// The page reads a later app-init reply once: one project list follows it.
void TestMainWindowAuth::appInitReplyIsReadOnceByThePage()
{
    signIn();
    auto projects = [this] { return m_service.received("GET", "/projects").size(); };
    auto settle = [this] {
        int seen = -1;
        for (int i = 0; i < 100 && m_service.received().size() != seen; ++i) {
            seen = m_service.received().size();
            QTest::qWait(300);
        }
    };
    settle();
    const int before = projects();
    QSignalSpy done(m_window->appInitApi(), &BaseAPI::finished);
    m_window->initAppFromApi();
    QVERIFY(done.wait(5000));
    settle();
    QCOMPARE(projects(), before + 1);
}

void TestMainWindowAuth::failedHotkeysBadgeTheAvatar()
{
    signIn();
    Settings *settings = Globals::instance()->settings();
    ClickableLabel *avatar = m_window->mainForm()->form()->avatarLabel;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QRgb badge = QColor("#c44512").rgb();
    const QKeySequence showSeq = settings->showMainWindowSequence();
    const QKeySequence videoSeq = settings->videoRecordKeySequence();
    // Sequences that cannot be registered; the earlier ones keep working.
    settings->setShowMainWindowSequence(QKeySequence(QString::fromUtf8("Ctrl+Alt+\xc3\xa9")));
    settings->setVideoRecordKeySequence(QKeySequence(QString::fromUtf8("Ctrl+Alt+\xc3\xbc")));
    QCOMPARE(settings->failedHotkeyCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(countPixels(avatar->grab().toImage(), badge) > 10, 2000);
    settings->setShowMainWindowSequence(showSeq);
    settings->setVideoRecordKeySequence(videoSeq);
    QCOMPARE(settings->failedHotkeyCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(countPixels(avatar->grab().toImage(), badge), 0, 2000);
}

void TestMainWindowAuth::onlineEventsRequestEachNewUserOnce()
{
    signIn();
    UsersCache *users = Globals::instance()->usersCache();
    QTRY_VERIFY_WITH_TIMEOUT(users->contains(2), 5000);
    QTest::qWait(200);
    QVERIFY(m_service.reset());
    auto online = [this](double id) {
        return m_service.socketEmit("change_online",
                                    QJsonObject{{"id_user", id},
                                                {"is_online", 1},
                                                {"is_timer_online", 1},
                                                {"dta_activity", "2026-12-14 10:00:00"}});
    };
    for (double id : {77.0, 77.0, -5.0, 0.0, 1099511627776.0, 2.0})
        QVERIFY(online(id));
    QTRY_VERIFY_WITH_TIMEOUT(users->user(2) && users->user(2)->isTimerWorking(), 5000);
    QTest::qWait(500);
    int for77 = 0;
    int others = 0;
    for (const auto &r : m_service.received()) {
        if (!r.path.startsWith("/v2/users"))
            continue;
        if (r.query.toString().contains("77") || r.path.contains("77"))
            ++for77;
        else
            ++others;
    }
    QCOMPARE(for77, 1);
    QCOMPARE(others, 0);
}

void TestMainWindowAuth::failedCountIsAskedAgainAfterFiveSeconds()
{
    const QString path = "/events/counts-by-project-unread";
    QVERIFY(m_service.script("GET", path, Reply::withJson(500, QJsonObject())));
    signIn();
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", path).isEmpty(), 5000);
    // The sign-in's own requests have gone out and failed; nothing more for 5 s.
    QTest::qWait(1000);
    const int failed = m_service.received("GET", path).size();
    QTest::qWait(3000);
    QCOMPARE(m_service.received("GET", path).size(), failed);
    QTRY_VERIFY_WITH_TIMEOUT(m_service.received("GET", path).size() > failed, 3000);
}

void TestMainWindowAuth::failedCountsShareOneRetryThatEndsAtSignOut()
{
    const QString path = "/events/counts-by-project-unread";
    MainWindow::TrayTimings timings = m_window->trayTimings();
    timings.newEventRetryMs = 300;
    m_window->setTrayTimings(timings);
    QVERIFY(m_service.script("GET", path, Reply::withJson(500, QJsonObject())));
    signIn();
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", path).isEmpty(), 5000);
    // Five more asks fail while the first retry is pending.
    for (int i = 0; i < 5; ++i) {
        const int before = m_service.received("GET", path).size();
        enqueueApiRequest(m_window->newEventApi());
        QTRY_VERIFY_WITH_TIMEOUT(m_service.received("GET", path).size() > before, 3000);
    }
    const int start = m_service.received("GET", path).size();
    QElapsedTimer waited;
    waited.start();
    QTest::qWait(1500);
    // One chain of retries at 300 ms, not six: at most one ask per 300 ms that passed.
    const int asked = m_service.received("GET", path).size() - start;
    const int oneChain = int(waited.elapsed() / 300) + 1;
    QVERIFY2(asked <= oneChain,
             qPrintable(QStringLiteral("%1 asks, %2 for one chain").arg(asked).arg(oneChain)));

    m_window->onLogout();
    QTest::qWait(500); // a request in flight may still land
    const int signedOut = m_service.received("GET", path).size();
    QTest::qWait(1500);
    QCOMPARE(m_service.received("GET", path).size(), signedOut);
}

void TestMainWindowAuth::oddAppInitDataSignsIn_data()
{
    QTest::addColumn<QJsonObject>("init");
    QJsonObject noCompanies = appInit();
    noCompanies.remove("companies");
    QJsonObject wrongTypes = appInit();
    wrongTypes.insert("companies", "many");
    wrongTypes.insert("user", QJsonArray{1, 2});
    QJsonArray many;
    for (int i = 1; i <= 10000; ++i)
        many.append(company(i, QString("uid-%1").arg(i)));
    QTest::newRow("no companies") << noCompanies;
    QTest::newRow("wrong types") << wrongTypes;
    QTest::newRow("empty") << QJsonObject();
    QTest::newRow("10000 companies") << appInit(many);
}

void TestMainWindowAuth::oddAppInitDataSignsIn()
{
    QFETCH(QJsonObject, init);
    Globals::instance()->options()->token().set("tok-odd");
    emit m_window->loginForm()->authorized(init);
    QVERIFY(m_window->mainForm());
    QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->mainForm());
    QVERIFY(m_window->isAuthorized());
    QTest::qWait(200);
    QVERIFY(m_window->isAuthorized());
}

void TestMainWindowAuth::socketAddressKeepsHostAndPortOnly_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("origin");
    QTest::newRow("ws scheme") << "ws://127.0.0.1:4000"
                               << "wss://127.0.0.1:4000";
    QTest::newRow("http loopback with path") << "http://127.0.0.1:4000/socket/x?y=1"
                                             << "ws://127.0.0.1:4000";
    QTest::newRow("https with query") << "https://sock.tavo.example:8443/?token=1"
                                      << "wss://sock.tavo.example:8443";
    QTest::newRow("http elsewhere") << "http://sock.tavo.example/p"
                                    << "wss://sock.tavo.example";
}

void TestMainWindowAuth::socketAddressKeepsHostAndPortOnly()
{
    QFETCH(QString, address);
    QFETCH(QString, origin);
    QCOMPARE(ApiConstants::socketOrigin(address).toString(), origin);
}

void TestMainWindowAuth::recentCapturesBelongToTheirUser()
{
    CacheManager *captures = Globals::instance()->cacheManager();
    QPixmap shot(64, 48);
    shot.fill(Qt::magenta);

    signIn(appInitOf(31, "first@example.test"));
    QCOMPARE(captures->count(), 0);
    captures->push(shot, QRect(0, 0, 32, 24));
    m_window->onLogout();
    QCOMPARE(captures->count(), 0);

    signIn(appInitOf(32, "second@example.test"));
    QCOMPARE(captures->count(), 0);
    m_window->onLogout();

    const QString first = m_home->appDataDir() + "/first@example.test.db";
    const QString second = m_home->appDataDir() + "/second@example.test.db";
    QCOMPARE(sqlite(first, "select mykey from cache where type = 16"), QString("31"));
    QCOMPARE(sqlite(second, "select mykey from cache where type = 16"), QString("32"));

    // The first user's capture comes back with that user.
    signIn(appInitOf(31, "first@example.test"));
    QCOMPARE(captures->count(), 1);
    QCOMPARE(captures->pixmapAt(0).size(), QSize(32, 24));
    m_window->onLogout();
}

void TestMainWindowAuth::galleryOpensFromItsHotkeyAndGoesAtSignOut()
{
    ScreenshotsVideoForm *gallery = m_window->gallery();
    QVERIFY(gallery);
    QVERIFY(!gallery->isVisible());
    QCOMPARE(gallery->windowTitle(), QString("My Screenshots and Videos"));
    QVERIFY(gallery->windowFlags() & Qt::Dialog);
    QVERIFY(gallery->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(gallery->windowFlags() & Qt::WindowContextHelpButtonHint));

    signIn();
    m_service.reset();
    emit Globals::instance()->settings()->screenshotsManagerHotKey()->activated();
    QVERIFY(gallery->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/draw-screens/index").isEmpty(), 5000);
    QCOMPARE(m_service.received("GET", "/draw-screens/index").first().header("Authorization"),
             QByteArray("Bearer tok-inproc"));

    m_window->onLogout();
    QVERIFY(!gallery->isVisible());
    QCOMPARE(gallery->listWidget()->count(), 0);
    QCOMPARE(gallery->page(), 1);
}

void TestMainWindowAuth::callsInFlightEndWithTheirSession_data()
{
    QTest::addColumn<QString>("path");     // the window's call in flight at the sign-out
    QTest::addColumn<QString>("reply");    // "200", "500" or "silent"
    QTest::addColumn<bool>("signInAgain"); // another user signs in before it ends

    const QString init = "/auth/init";
    const QString counts = "/events/counts-by-project-unread";
    QTest::newRow("app-init answered") << init << "200" << false;
    QTest::newRow("app-init refused") << init << "500" << false;
    QTest::newRow("app-init timed out") << init << "silent" << false;
    QTest::newRow("app-init answered after a new sign-in") << init << "200" << true;
    QTest::newRow("app-init timed out after a new sign-in") << init << "silent" << true;
    QTest::newRow("count answered") << counts << "200" << false;
    QTest::newRow("count answered after a new sign-in") << counts << "200" << true;
}

// The window's app-init and count calls in flight at a sign-out, with an ask that joined
// them, belong to the session that asked: whatever becomes of them, they neither sign the
// user in again nor change the next user's data, page or badge.
void TestMainWindowAuth::callsInFlightEndWithTheirSession()
{
    QFETCH(QString, path);
    QFETCH(QString, reply);
    QFETCH(bool, signInAgain);
    const bool isInit = path == "/auth/init";
    signIn();
    QTest::qWait(300); // the sign-in's own count goes first
    // Seven unread events in project 1 of the first user's company.
    const QJsonObject counts{
        {"counts_by_project", QJsonArray{QJsonObject{{"id_project", "1"}, {"count", "7"}}}}};
    Reply late =
        Reply::withJson(reply == "silent" ? 200 : reply.toInt(), isInit ? appInit() : counts);
    late.silent = reply == "silent";
    late.delayMs = 800;
    late.times = 1; // the next user's own calls get the usual replies
    QVERIFY(m_service.script("GET", path, late));
    BaseAPI *api = isInit ? static_cast<BaseAPI *>(m_window->appInitApi())
                          : static_cast<BaseAPI *>(m_window->newEventApi());
    api->setTimeoutInterval(1200);
    const int before = m_service.received("GET", path).size();
    if (isInit) {
        m_window->initAppFromApi();
        m_window->initAppFromApi(); // joins
    } else {
        m_window->newEventApi()->enqueue();
        m_window->newEventApi()->enqueue(); // joins
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", path).size(), before + 1, 5000);
    m_window->onLogout();
    QVERIFY(!m_window->mainForm());
    if (signInAgain)
        signIn(appInitOf(2, "second@example.test"));
    MainForm *page = m_window->mainForm();
    QTest::qWait(2000); // past the reply and the time-out

    // Nothing is asked again for the user who left.
    if (!signInAgain)
        QCOMPARE(m_service.received("GET", path).size(), before + 1);
    QCOMPARE(m_window->notificationCount(), 0);
    User *user = Globals::instance()->options()->user();
    if (signInAgain) {
        QCOMPARE(m_window->mainForm(), page);
        QCOMPARE(m_window->findChildren<MainForm *>().size(), 1);
        QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->mainForm());
        QCOMPARE(user->id(), 2);
        QCOMPARE(user->email(), QString("second@example.test"));
    } else {
        QVERIFY(!m_window->mainForm());
        QCOMPARE(m_window->findChildren<MainForm *>().size(), 0);
        QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->loginForm());
        QVERIFY(Globals::instance()->options()->token().isEmpty());
        QCOMPARE(socketConnections("tok-inproc"), 0);
    }
}

void TestMainWindowAuth::changeToldDuringAReadIsReadAgain_data()
{
    // A read in flight answers with the state before `event`; the service's state after
    // it is `after`, and the window must end showing it.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QJsonObject>("before");
    QTest::addColumn<QJsonObject>("after");

    auto counts = [](const char *n) {
        return QJsonObject{
            {"counts_by_project", QJsonArray{QJsonObject{{"id_project", "1"}, {"count", n}}}}};
    };
    auto projects = [](const QList<int> &ids) {
        QJsonArray list;
        for (int id : ids)
            list.append(QJsonObject{
                {"id", id}, {"name", QString("Project %1").arg(id)}, {"is_active", true}});
        return QJsonObject{{"projects", list}};
    };
    const QString countsPath = "/events/counts-by-project-unread";
    QTest::newRow("new event") << countsPath << "dashboard_event" << counts("0") << counts("7");
    QTest::newRow("event read") << countsPath << "dashboard_event_read" << counts("7")
                                << counts("0");
    QTest::newRow("project added") << "/projects"
                                   << "project_changed" << projects({1}) << projects({1, 13});
}

// The service tells of a change while an equal read is in flight: that read may have been
// served before the change, so the change is read again after it, once.
void TestMainWindowAuth::changeToldDuringAReadIsReadAgain()
{
    QFETCH(QString, path);
    QFETCH(QString, event);
    QFETCH(QJsonObject, before);
    QFETCH(QJsonObject, after);
    const bool isCount = path != "/projects";
    signIn();
    int seen = -1;
    for (int i = 0; i < 30 && m_service.received().size() != seen; ++i) {
        seen = m_service.received().size();
        QTest::qWait(300);
    }
    if (isCount)
        QVERIFY(Globals::instance()->projectById(1));
    Reply first = Reply::withJson(200, before);
    first.delayMs = 800;
    first.times = 1;
    QVERIFY(m_service.script("GET", path, first));
    QVERIFY(m_service.script("GET", path, Reply::withJson(200, after)));
    const int asked = m_service.received("GET", path).size();
    if (isCount)
        m_window->newEventApi()->enqueue();
    else
        m_window->mainForm()->updateProjects();
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", path).size(), asked + 1, 5000);
    QVERIFY(m_service.socketEmit(event, QJsonObject{}));

    auto shown = [&] {
        if (isCount)
            return m_window->notificationCount() == (event == "dashboard_event" ? 7 : 0);
        return Globals::instance()->projectById(13) != nullptr;
    };
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("GET", path).size(), asked + 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 5000);
    QTest::qWait(1000); // the first reply and anything late are past
    QVERIFY(shown());
    QCOMPARE(m_service.received("GET", path).size(), asked + 2);
}

void TestMainWindowAuth::callsOfACompanyLeftBringNothing_data()
{
    QTest::addColumn<QString>("reply"); // company 1's late replies: "200", "500" or "silent"
    QTest::newRow("answered after the switch") << "200";
    QTest::newRow("refused after the switch") << "500";
    QTest::newRow("timed out after the switch") << "silent";
}

// Company 1's app-init, project list, users and ticket list are in flight, each asked twice (the
// second ask joins the first), when the page moves to company 2: whatever becomes of
// them, the page ends with company 2's projects, users and tickets, and nothing of
// company 1's comes back.
void TestMainWindowAuth::callsOfACompanyLeftBringNothing()
{
    QFETCH(QString, reply);
    BaseAPI::setDefaultTimeoutInterval(1200);
    const auto restore = qScopeGuard([] { BaseAPI::setDefaultTimeoutInterval(3000); });
    const QJsonObject init = appInit({company(1, "company-uid-1"), company(2, "company-uid-2")});
    // Any app-init names both companies.
    QVERIFY(m_service.script("GET", "/auth/init", Reply::withJson(200, init)));
    signIn(init);
    MainForm *page = m_window->mainForm();
    page->setCurrentCompany(1); // an earlier run may have left company 2 chosen
    QCOMPARE(page->currentCompanyId(), 1);
    int seen = -1;
    for (int i = 0; i < 30 && m_service.received().size() != seen; ++i) {
        seen = m_service.received().size();
        QTest::qWait(300);
    }

    auto project = [](int id) {
        return QJsonObject{
            {"id", id}, {"name", QString("Project %1").arg(id)}, {"is_active", true}};
    };
    auto user = [](int id, int company) {
        return QJsonObject{{"id", id},
                           {"name", QString("User %1").arg(id)},
                           {"id_company", company},
                           {"is_active", true}};
    };
    auto ticket = [](int id, int project) {
        return QJsonObject{{"id", id},         {"id_project", project}, {"number", id},
                           {"name", "Ticket"}, {"status", "open"},      {"is_open", true}};
    };
    struct Answers
    {
        QString path;
        QJsonObject one, two;
    };
    const QList<Answers> answers{{"/projects",
                                  {{"projects", QJsonArray{project(11)}}},
                                  {{"projects", QJsonArray{project(12)}}}},
                                 {"/users/by-project",
                                  {{"users", QJsonArray{user(21, 1)}}},
                                  {{"users", QJsonArray{user(22, 2)}}}},
                                 {"/issues",
                                  {{"issues", QJsonArray{ticket(31, 11)}}},
                                  {{"issues", QJsonArray{ticket(32, 12)}}}},
                                 {"/auth/init", init, init}};
    for (const Answers &a : answers) {
        Reply one = Reply::withJson(reply == "silent" ? 200 : reply.toInt(), a.one);
        one.silent = reply == "silent";
        one.delayMs = 800;
        one.company = "company-uid-1";
        one.times = 10;
        Reply two = Reply::withJson(200, a.two);
        two.company = "company-uid-2";
        two.times = 10;
        QVERIFY(m_service.script("GET", a.path, one));
        QVERIFY(m_service.script("GET", a.path, two));
    }
    auto asked = [this](const QString &path, const QByteArray &company) {
        int n = 0;
        for (const auto &r : m_service.received("GET", path))
            n += r.header("client-company") == company;
        return n;
    };
    QMap<QString, int> before;
    for (const Answers &a : answers)
        before[a.path] = asked(a.path, "company-uid-1");

    UsersCache *users = Globals::instance()->usersCache();
    for (int i = 0; i < 2; ++i) {
        m_window->appInitApi()->enqueue();
        page->updateProjects();
        users->reloadUsers(1);
        page->updateTickets();
    }
    for (const Answers &a : answers)
        QTRY_COMPARE_WITH_TIMEOUT(asked(a.path, "company-uid-1"), before[a.path] + 1, 5000);
    page->setCurrentCompany(2);
    QCOMPARE(page->currentCompanyId(), 2);

    EntityCollection *projects = Globals::instance()->projects();
    EntityCollection *tickets = Globals::instance()->tickets();
    QTRY_VERIFY_WITH_TIMEOUT(projects->entityById(12), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(tickets->entityById(32), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(users->contains(22) && !users->isLoading(), 8000);
    QTest::qWait(1500); // company 1's replies and time-outs are past
    QCOMPARE(page->currentCompanyId(), 2);
    QCOMPARE(Globals::instance()->options()->companyUid(), QString("company-uid-2"));
    QVERIFY(projects->entityById(12));
    QVERIFY(!projects->entityById(11));
    QVERIFY(tickets->entityById(32));
    QVERIFY(!tickets->entityById(31));
    QVERIFY(users->contains(22));
    QVERIFY(!users->contains(21));
    for (const Answers &a : answers)
        QCOMPARE(asked(a.path, "company-uid-1"), before[a.path] + 1);
}

TAVO_TEST_MAIN(TestMainWindowAuth)
#include "tst_mainwindowauth.moc"

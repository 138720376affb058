// The window's icons and title around tracked time, with the real main window signed in
// against the stand-in on loopback and the tracking clock moved by hand.
#include "api/baseapi.h"
#include "api/userapi.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "browser/mainform.h"
#include "mainwindow/loginform.h"
#include "mainwindow/mainwindow.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "settings/options.h"
#include "taskbar/currenttaskbar.h"
#include "taskbar/minimalbarwindow.h"
#include "tracking/trackingclock.h"
#include "widgets/clickablelabel.h"

#include "appinitjson.h"
#include "mainformtestsupport.h"
#include "processrunner.h"
#include "standinservice.h"
#include "testhome.h"
#include "timemanagertestkit.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;
using TimeManagerTestKit::FakeClock;

namespace {

const QString user1 = QStringLiteral("user1@example.test");

QJsonObject appInit()
{
    return AppInitJson::reply({AppInitJson::company(1, "acme-1", "Acme", 0)}, "owner", user1);
}

QImage picture(const QIcon &icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestWindowTracking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void unauthorizedWhileTrackingLeavesThePlainLogo();
    void titleFollowsTheCompanyMidnight();
    void miniBarLeavesAtSignOutAndComesBackWithATask();

private:
    void signIn();

    StandInService m_service;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<MainWindow> m_window;
    QIcon m_logo;
    QIcon m_working;
};

void TestWindowTracking::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    Q_INIT_RESOURCE(tavo_assets);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    MainFormTestSupport::useProgramMetrics();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    BaseAPI::setDefaultTimeoutInterval(3000);
    m_logo = QIcon(QStringLiteral(":/assets/images/logo_new.ico"));
    m_working = QIcon(QStringLiteral(":/assets/images/tavowork.ico"));
    QVERIFY(picture(m_logo, 48) != picture(m_working, 48));
}

void TestWindowTracking::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(MainFormTestSupport::scriptOneTicket(m_service, 3, 12, 4));
    m_home = std::make_unique<TestHome>();
    QDir().mkpath(m_home->appDataDir());
    {
        QSettings ini(m_home->appDataDir() + "/config.ini", QSettings::IniFormat);
        ini.setValue("api_url", m_service.apiBaseUrl());
        ini.setValue("socket_url", m_service.origin());
    }
    QSettings().setValue(user1 + "/agreeToScreenshot", true);
    m_clock = std::make_unique<FakeClock>(7000000);
    Globals::instance()->options()->setServerTimeDifference(0);
    QApplication::setWindowIcon(m_logo);
    m_window = std::make_unique<MainWindow>();
    MainWindow::TrayTimings timings = m_window->trayTimings();
    timings.blinkMs = 20;
    timings.blinkStopMs = 100;
    m_window->setTrayTimings(timings);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWindowTracking::cleanup()
{
    m_window.reset();
    Globals::instance()->options()->token().set(QString());
    m_clock.reset();
    m_home.reset();
}

void TestWindowTracking::cleanupTestCase()
{
    m_service.stop();
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
}

void TestWindowTracking::signIn()
{
    Globals::instance()->options()->token().set("tok-window");
    emit m_window->loginForm()->authorized(appInit());
    MainForm *form = m_window->mainForm();
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(Globals::instance()->projects()->entityById(3), 5000);
    form->setCurrentProjectInGui(3);
    QTRY_VERIFY_WITH_TIMEOUT(Globals::instance()->ticketById(12), 5000);
    form->setTicketToTaskBar(12);
    QVERIFY(form->currentTaskBar()->currentTask());
}

void TestWindowTracking::unauthorizedWhileTrackingLeavesThePlainLogo()
{
    signIn();
    QPushButton *start =
        MainFormTestSupport::startStopButton(m_window->mainForm()->currentTaskBar());
    QVERIFY(start);
    start->click();
    QVERIFY(m_window->mainForm()->isTimerRunning());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers").size(), 1, 3000);
    // Unread events badge the window icon once the blinking ends.
    m_window->setNotificationCount(3);
    QTRY_VERIFY_WITH_TIMEOUT(picture(QApplication::windowIcon(), 96) != picture(m_logo, 96), 3000);
    QCOMPARE(picture(m_window->trayIcon()->icon(), 48).size(), QSize(48, 48));
    QVERIFY(picture(m_window->trayIcon()->icon(), 48) != picture(m_logo, 48));

    // Any request answered 401 signs out.
    QVERIFY(m_service.script("GET", "/users/1", Reply::withJson(401, QJsonObject())));
    UserAPI request(1, nullptr);
    request.sendRequest();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->mainForm(), 5000);
    QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->loginForm());
    QCOMPARE(picture(m_window->trayIcon()->icon(), 48), picture(m_logo, 48));
    QCOMPARE(picture(QApplication::windowIcon(), 96), picture(m_logo, 96));
    // Nothing left blinking brings a badge back.
    QTest::qWait(300);
    QCOMPARE(picture(m_window->trayIcon()->icon(), 48), picture(m_logo, 48));
    QCOMPARE(picture(QApplication::windowIcon(), 96), picture(m_logo, 96));
}

void TestWindowTracking::titleFollowsTheCompanyMidnight()
{
    // Company time is UTC: seconds before midnight, with an hour worked today. The clock
    // runs, and the sign-in's replies are in long before the day ends.
    const int beforeMidnight = scaledMs(6000);
    const QDateTime start =
        QDateTime(QDate(2026, 4, 15), QTime(0, 0), Qt::UTC).addMSecs(-beforeMidnight);
    QElapsedTimer running;
    running.start();
    TrackingClock::setUtcSource([start, running] { return start.addMSecs(running.elapsed()); });
    const QJsonObject day{{"date", "2026-04-14"},
                          {"data", QJsonArray{QJsonObject{{"spent_sec", 3600}}}}};
    QVERIFY(m_service.script("GET", "/timers/aggregate",
                             Reply::withJson(200, QJsonObject{{"timers", QJsonArray{day}}})));
    signIn();
    QTRY_VERIFY2_WITH_TIMEOUT(
        m_window->windowTitle().endsWith("Worked today: 01:00:00. Month: 01:00:00"),
        qPrintable(m_window->windowTitle()), scaledMs(5000));
    QVERIFY(running.elapsed() < beforeMidnight);

    // The day changes without a tick of tracked time or a reply.
    QTRY_VERIFY2_WITH_TIMEOUT(
        m_window->windowTitle().endsWith("Worked today: 00:00:00. Month: 01:00:00"),
        qPrintable(m_window->windowTitle()), scaledMs(10000));
    QVERIFY(running.elapsed() >= beforeMidnight);
}

// The mini bar shows the signed-in user's task: a sign-out while tracking takes it off the
// screen, and a new sign-in without a timer leaves it off until a timer runs again.
void TestWindowTracking::miniBarLeavesAtSignOutAndComesBackWithATask()
{
    MinimalBarWindow *bar = m_window->floatingPanel();
    signIn();
    QPushButton *start =
        MainFormTestSupport::startStopButton(m_window->mainForm()->currentTaskBar());
    QVERIFY(start);
    start->click();
    QVERIFY(m_window->mainForm()->isTimerRunning());
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->taskText(), QString("4. Twelve"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers").size(), 1, 3000);

    // Signed out from the tray, as the user does it: the stop goes out first.
    Globals::instance()->trayActions()->logout()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->mainForm(), 5000);
    QVERIFY(bar->isHidden());

    // Signed in again; the service has no running timer. Minimising would bring the bar.
    signIn();
    QVERIFY(!m_window->mainForm()->isTimerRunning());
    m_window->showMinimized();
    QTest::qWait(200);
    QVERIFY(bar->isHidden());
    m_window->showNormal();

    // With a task it comes back, showing it.
    start = MainFormTestSupport::startStopButton(m_window->mainForm()->currentTaskBar());
    QVERIFY(start);
    start->click();
    QVERIFY(m_window->mainForm()->isTimerRunning());
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->taskText(), QString("4. Twelve"));
    QVERIFY(bar->startStopButton()->isEnabled());
}

TAVO_TEST_MAIN(TestWindowTracking)
#include "tst_windowtracking.moc"

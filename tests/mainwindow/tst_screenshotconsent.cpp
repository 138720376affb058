// The consent page and the timer through the real main window, signed in against the
// stand-in on loopback; the tracking engine's clock is moved by hand.
#include "api/baseapi.h"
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
#include "tracking/timemanager.h"
#include "widgets/clickablelabel.h"
#include "widgets/screenshotagreementform.h"

#include "appinitjson.h"
#include "mainformtestsupport.h"
#include "standinservice.h"
#include "testhome.h"
#include "timemanagertestkit.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>
#include "testmain.h"

#include <memory>

using TimeManagerTestKit::FakeClock;
using TimeManagerTestKit::serviceTime;

namespace {

const QString user1 = QStringLiteral("user1@example.test");

QJsonObject appInit()
{
    return AppInitJson::reply({AppInitJson::company(1, "acme-1", "Acme", 0)}, "owner", user1);
}

} // namespace

class TestScreenshotConsent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void consentStartsTheTimerThenTheTrayStopsIt();
    void declineLeavesTheTimerStopped();
    void signOutWhileTrackingStopsTheMiniBar();

private:
    void signIn();
    void pressStart();
    void tick(int seconds);
    ScreenshotAgreementForm *consentPage();

    StandInService m_service;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<MainWindow> m_window;
};

void TestScreenshotConsent::initTestCase()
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
}

void TestScreenshotConsent::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(m_service.trackingConfig());
    // Project 3 and its ticket 12 are what the service lists.
    QVERIFY(MainFormTestSupport::scriptOneTicket(m_service, 3, 12, 4));
    m_home = std::make_unique<TestHome>();
    QDir().mkpath(m_home->appDataDir());
    {
        QSettings ini(m_home->appDataDir() + "/config.ini", QSettings::IniFormat);
        ini.setValue("api_url", m_service.apiBaseUrl());
        ini.setValue("socket_url", m_service.origin());
    }
    m_clock = std::make_unique<FakeClock>(7000000);
    Globals::instance()->options()->setServerTimeDifference(0);
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    signIn();
}

void TestScreenshotConsent::cleanup()
{
    m_window.reset();
    Globals::instance()->options()->token().set(QString());
    m_clock.reset();
    m_home.reset();
}

void TestScreenshotConsent::cleanupTestCase()
{
    m_service.stop();
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
}

void TestScreenshotConsent::signIn()
{
    Globals::instance()->options()->token().set("tok-consent");
    emit m_window->loginForm()->authorized(appInit());
    MainForm *form = m_window->mainForm();
    QVERIFY(form);
    QCOMPARE(m_window->stackedWidget()->currentWidget(), form);
    // Ticket 12 of project 3, put into the current-task bar.
    QTRY_VERIFY_WITH_TIMEOUT(Globals::instance()->projects()->entityById(3), 5000);
    form->setCurrentProjectInGui(3);
    QTRY_VERIFY_WITH_TIMEOUT(Globals::instance()->ticketById(12), 5000);
    form->setTicketToTaskBar(12);
    QVERIFY(form->currentTaskBar()->currentTask());
}

void TestScreenshotConsent::pressStart()
{
    QPushButton *button =
        MainFormTestSupport::startStopButton(m_window->mainForm()->currentTaskBar());
    QVERIFY(button);
    button->click();
}

void TestScreenshotConsent::tick(int seconds)
{
    TimeManagerTestKit::tick(m_window->mainForm()->timeManager(), m_clock.get(), seconds);
}

ScreenshotAgreementForm *TestScreenshotConsent::consentPage()
{
    return qobject_cast<ScreenshotAgreementForm *>(m_window->stackedWidget()->currentWidget());
}

void TestScreenshotConsent::consentStartsTheTimerThenTheTrayStopsIt()
{
    MainForm *form = m_window->mainForm();
    QAction *action = Globals::instance()->trayActions()->startStop();
    const int pages = m_window->stackedWidget()->count();

    pressStart();
    ScreenshotAgreementForm *consent = consentPage();
    QVERIFY(consent);
    QCOMPARE(m_window->stackedWidget()->count(), pages + 1);
    QVERIFY(!form->isTimerRunning());
    QTest::qWait(300);
    QVERIFY(m_service.received("POST", "/timers").isEmpty());
    // Asked again: the same page.
    pressStart();
    QCOMPARE(consentPage(), consent);
    QCOMPARE(m_window->stackedWidget()->count(), pages + 1);

    consent->findChild<QPushButton *>(QStringLiteral("agreeButton"))->click();
    QSettings().sync();
    QSettings file(m_home->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(user1 + "/agreeToScreenshot").toString(), QStringLiteral("true"));
    QVERIFY(!file.contains("agreeToScreenshot"));
    QCOMPARE(m_window->stackedWidget()->currentWidget(), form);
    QVERIFY(form->isTimerRunning());
    QCOMPARE(action->text(), QStringLiteral("Stop tracking CTRL+ALT+W"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers").size(), 1, 3000);
    const QJsonObject body = m_service.received("POST", "/timers").at(0).json();
    QCOMPARE(body.value("id_issue").toInt(), 12);
    QCOMPARE(body.value("id_project").toInt(), 3);

    tick(5);
    QVERIFY(action->isEnabled());
    action->trigger();
    QVERIFY(!form->isTimerRunning());
    QCOMPARE(action->text(), QStringLiteral("Start tracking CTRL+ALT+W"));
    QVERIFY2(m_window->windowTitle().endsWith("Worked today: 00:00:05. Month: 00:00:05"),
             qPrintable(m_window->windowTitle()));

    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", "/timers/change-dta-end").size(), 1, 5000);
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(entries.size(), 2);
    const int created = entries.at(0)["created"].toInt();
    QCOMPARE(m_service.received("PUT", "/timers/change-dta-end").at(0).query.queryItemValue("id"),
             QString::number(created));
    QCOMPARE(serviceTime(entries.at(0)["body"]["dta_start"])
                 .secsTo(serviceTime(entries.at(1)["body"]["dta_end"])),
             5);
}

void TestScreenshotConsent::declineLeavesTheTimerStopped()
{
    pressStart();
    QVERIFY(consentPage());
    consentPage()->findChild<QPushButton *>(QStringLiteral("noAgreeButton"))->click();
    QCOMPARE(m_window->stackedWidget()->currentWidget(), m_window->mainForm());
    QVERIFY(!m_window->mainForm()->isTimerRunning());
    QSettings().sync();
    QSettings file(m_home->settingsFile(), QSettings::IniFormat);
    QVERIFY(!file.contains(user1 + "/agreeToScreenshot"));
    QTest::qWait(300);
    QVERIFY(m_service.received("POST", "/timers").isEmpty());
}

void TestScreenshotConsent::signOutWhileTrackingStopsTheMiniBar()
{
    {
        QSettings settings;
        settings.setValue(user1 + "/agreeToScreenshot", true);
    }
    MinimalBarWindow *bar = m_window->floatingPanel();
    bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    // The button shows what a stop would show; a running look is restored.
    auto looksStopped = [bar] {
        const QImage before = bar->startStopButton()->grab().toImage();
        bar->onTimerStopped();
        const bool same = bar->startStopButton()->grab().toImage() == before;
        if (!same)
            bar->onTimerStarted();
        return same;
    };
    pressStart();
    QVERIFY(m_window->mainForm()->isTimerRunning());
    QVERIFY(!looksStopped());
    tick(3);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers").size(), 1, 3000);

    Globals::instance()->trayActions()->logout()->trigger();
    QVERIFY(looksStopped());
    // The stop reaches the service before the page goes.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->mainForm(), 5000);
    QCOMPARE(m_service.received("PUT", "/timers/change-dta-end").size(), 1);
    QVERIFY(looksStopped());
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(1)["idTimer"].toInt(), entries.at(0)["created"].toInt());
    QCOMPARE(serviceTime(entries.at(0)["body"]["dta_start"])
                 .secsTo(serviceTime(entries.at(1)["body"]["dta_end"])),
             3);
}

TAVO_TEST_MAIN(TestScreenshotConsent)
#include "tst_screenshotconsent.moc"

// The main page's timer routing: a real MainForm on the test X server, its engine
// sending to the stand-in's tracking ledger, time moved by hand on the engine's clock.
#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "api/socketio.h"
#include "app/cachestorage.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/texthelpers.h"
#include "app/trayactions.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "editors/ticketcreator.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "taskbar/currenttaskbar.h"
#include "taskbar/idledialog.h"
#include "taskbar/minimalbarwindow.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/task.h"
#include "tracking/timemanager.h"
#include "tracking/timespent.h"
#include "widgets/clickablelabel.h"
#include "widgets/infodialog.h"
#include "widgets/verticallabel.h"

#include "mainformtestsupport.h"
#include "outboxtestkit.h"
#include "standinservice.h"
#include "testhome.h"
#include "timemanagertestkit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include "testmain.h"

#include <memory>

using OutboxTestKit::LogCapture;
using TimeManagerTestKit::FakeClock;
using TimeManagerTestKit::serviceTime;

namespace {

const QString alice = QStringLiteral("alice@example.com");
constexpr int ticketId = 12;
constexpr int projectId = 3;

} // namespace

class MainFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startWaitsForConsentThenStartsAndStops();
    void startWithoutValidTaskAsksForOne();
    void idleQuestion_data();
    void idleQuestion();
    void overworkTwiceShowsOneDialog();
    void refusedStartsShowOneClockDialog();
    void suspendStopsAtTheLastTick();
    void startOnTheCommentsPageLeavesTheBarHidden();
    void ticketOfAnotherProjectSwitchesTheProject();
    void trackedTitleStaysWhenItsTicketLeavesTheList();
    void signOutWhileTracking_data();
    void signOutWhileTracking();
    void screenshotPageOnlyForHostLabels_data();
    void screenshotPageOnlyForHostLabels();
    void rapidPresses_data();
    void rapidPresses();
    void instantScreenshotRequests();
    void updateNotice();

private:
    void createForm();
    void destroyForm();
    void giveConsent();
    void tick(int seconds = 1);
    void pressStart();
    bool waitDelivered(int ms = 10000);
    QStringList opened() { return MainFormTestSupport::openedLinks(m_openLog); }
    QList<InfoDialog *> infoDialogs();

    StandInService m_service;
    QTemporaryDir m_dir;
    QString m_openLog;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    MainForm *m_form = nullptr;
};

void MainFormTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    Q_INIT_RESOURCE(tavo_assets);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    MainFormTestSupport::useProgramMetrics();
    m_openLog = MainFormTestSupport::installFakeOpener(m_dir.path());
    QVERIFY(!m_openLog.isEmpty());
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void MainFormTest::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(m_service.trackingConfig());
    // Project 3 and its ticket 12 are what the service lists.
    QVERIFY(MainFormTestSupport::scriptOneTicket(m_service, projectId, ticketId, 7));
    QFile::remove(m_openLog);
    m_home = std::make_unique<TestHome>();
    m_clock = std::make_unique<FakeClock>(5000000);
    Globals *g = Globals::instance();
    g->options()->setServerTimeDifference(0);
    g->options()->setScreensInterval(0);
    g->options()->setCompanyUid(QStringLiteral("acme-1"));
    g->options()->user()->fromJson(
        QJsonObject{{"id", 1}, {"email", alice}, {"name", "Alice Example"}});
    g->companies()->setFromJson(
        QJsonArray{QJsonObject{{"id", 1}, {"id_user", 7}, {"uid", "acme-1"}, {"name", "Acme"}}});
    g->companies()->setCurrentId(1);
    g->projects()->setFromJson(QJsonArray{QJsonObject{{"id", projectId}, {"name", "Gamma"}}});
    g->tickets()->setFromJson(QJsonArray{QJsonObject{{"id", ticketId},
                                                     {"id_project", projectId},
                                                     {"number", 7},
                                                     {"name", "Twelve"},
                                                     {"priority_weight", 24}}});
    createForm();
}

void MainFormTest::createForm()
{
    m_form = new MainForm(nullptr, nullptr);
    m_form->m_idleDialogTickMs = 5;
    m_form->timeManager()->setInstantDelayMs(0);
    m_form->resize(1100, 900);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The user looks at project 3; its list holds ticket 12.
    m_form->setCurrentProjectInGui(projectId);
    QTRY_VERIFY(Globals::instance()->ticketById(ticketId));
}

void MainFormTest::destroyForm()
{
    delete m_form;
    m_form = nullptr;
}

void MainFormTest::cleanup()
{
    destroyForm();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<IdleDialog *>(w) || qobject_cast<InfoDialog *>(w))
            delete w;
    }
    Globals::instance()->companies()->setCurrentId(-1);
    m_clock.reset();
    m_home.reset();
}

void MainFormTest::cleanupTestCase()
{
    m_service.stop();
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
}

void MainFormTest::giveConsent()
{
    QSettings settings;
    settings.beginGroup(alice);
    settings.setValue(QStringLiteral("agreeToScreenshot"), true);
}

void MainFormTest::tick(int seconds)
{
    TimeManagerTestKit::tick(m_form->timeManager(), m_clock.get(), seconds);
}

// A click on the current-task bar's start/stop button.
void MainFormTest::pressStart()
{
    QPushButton *button = MainFormTestSupport::startStopButton(m_form->currentTaskBar());
    QVERIFY(button);
    button->click();
}

// Until the start is saved and the outbox has nothing left to send.
bool MainFormTest::waitDelivered(int ms)
{
    TimeManager *tm = m_form->timeManager();
    tm->actionQueue()->checkNextActionInQueue();
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (!tm->isStartPending() && TimeManagerTestKit::storedActions() == 0)
            return true;
        QTest::qWait(20);
    }
    return false;
}

QList<InfoDialog *> MainFormTest::infoDialogs()
{
    QList<InfoDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<InfoDialog *>(w))
            out << d;
    }
    return out;
}

void MainFormTest::startWaitsForConsentThenStartsAndStops()
{
    QAction *action = Globals::instance()->trayActions()->startStop();
    QCOMPARE(action->text(), QStringLiteral("Start tracking CTRL+ALT+W"));
    QVERIFY(!action->isEnabled());
    QSignalSpy consent(m_form, &MainForm::needScreenshotAgreement);
    QSignalSpy started(m_form, &MainForm::timerStarted);
    QSignalSpy stopped(m_form, &MainForm::timerStopped);
    QSignalSpy spent(m_form, &MainForm::spentTimeUpdated);
    m_form->setTicketToTaskBar(ticketId);

    pressStart();
    QCOMPARE(consent.count(), 1);
    QVERIFY(!m_form->isTimerRunning());
    QTest::qWait(200);
    QVERIFY(m_service.received("POST", "/timers").isEmpty());
    QVERIFY(m_service.received("GET", "/users/profile").isEmpty());

    giveConsent();
    const QDateTime t0 = m_clock->wall;
    pressStart();
    QVERIFY(m_form->isTimerRunning());
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toDateTime(), t0);
    QCOMPARE(action->text(), QStringLiteral("Stop tracking CTRL+ALT+W"));
    QVERIFY(action->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers").size(), 1, 3000);
    const QJsonObject body = m_service.received("POST", "/timers").at(0).json();
    QCOMPARE(body.value("id_issue").toInt(), ticketId);
    QCOMPARE(body.value("id_project").toInt(), projectId);

    // A new hotkey keeps the running state in the text.
    Settings *settings = Globals::instance()->settings();
    const QKeySequence hotkey = settings->startStopKeySequence();
    settings->setStartStopKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+Q")));
    QCOMPARE(action->text(), QStringLiteral("Stop tracking CTRL+ALT+Q"));
    settings->setStartStopKeySequence(hotkey);
    QCOMPARE(action->text(), QStringLiteral("Stop tracking CTRL+ALT+W"));

    tick(5);
    QCOMPARE(spent.last().at(0).toInt(), 5);
    pressStart();
    QVERIFY(!m_form->isTimerRunning());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(action->text(), QStringLiteral("Start tracking CTRL+ALT+W"));
    QCOMPARE(m_form->timeSpent()->todaySpentSeconds(), 5);
    QCOMPARE(m_form->timeSpent()->monthSpentSeconds(), 5);

    QVERIFY(waitDelivered());
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(StandInService::kindsOf(entries), (QStringList{"start", "stop"}));
    const QJsonObject stop = entries.at(1).toObject();
    QCOMPARE(stop["idTimer"].toInt(), entries.at(0)["created"].toInt());
    const QList<StandInService::Received> puts =
        m_service.received("PUT", "/timers/change-dta-end");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.at(0).query.queryItemValue("id").toInt(), entries.at(0)["created"].toInt());
    const QDateTime start = serviceTime(entries.at(0)["body"]["dta_start"]);
    const QDateTime end = serviceTime(stop["body"]["dta_end"]);
    QVERIFY(start.isValid());
    QCOMPARE(start.secsTo(end), 5);
}

void MainFormTest::startWithoutValidTaskAsksForOne()
{
    giveConsent();
    QSignalSpy raise(m_form, &MainForm::raiseMainWindow);
    QSignalSpy started(m_form, &MainForm::timerStarted);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *boxParent = nullptr;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        boxParent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(20);
    QVERIFY(!m_form->currentTaskBar()->currentTask());
    m_form->startStopTimer();
    closer.stop();

    QCOMPARE(raise.count(), 1);
    QCOMPARE(title, QStringLiteral("Select project or ticket"));
    QCOMPARE(text, QStringLiteral("Please select a project before starting the timer"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(boxParent, m_form);
    QCOMPARE(started.count(), 0);
    QVERIFY(!m_form->isTimerRunning());
    QTest::qWait(200);
    QVERIFY(m_service.received("GET", "/users/profile").isEmpty());
    QVERIFY(m_service.received("POST", "/timers").isEmpty());
}

void MainFormTest::idleQuestion_data()
{
    QTest::addColumn<bool>("countdownRunsOut");
    QTest::newRow("countdown runs out") << true;
    QTest::newRow("stopped with the start button") << false;
}

// The last input at second 100; the idle spell is reported 301 s later. Running out
// stops at second 100, not at the timeout; a stop by hand answers the question.
void MainFormTest::idleQuestion()
{
    QFETCH(bool, countdownRunsOut);
    giveConsent();
    m_form->m_idleDialogTickMs = countdownRunsOut ? 5 : 60000;
    m_form->setTicketToTaskBar(ticketId);
    QSignalSpy stopped(m_form, &MainForm::timerStopped);
    LogCapture log;
    pressStart();
    QVERIFY(m_form->isTimerRunning());
    // The start as saved, with the service's difference.
    QTRY_VERIFY(!m_form->timeManager()->isStartPending());
    const QDateTime t0 = m_form->timeManager()->startTime();
    tick(99);
    KeyMouseEventsTracker::instance()->countKeyEvent();
    tick(1);
    tick(300);
    QVERIFY(!m_form->m_idleDialog);
    tick(1);
    QPointer<IdleDialog> dialog = m_form->m_idleDialog.data();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // A second report while the question is open adds nothing.
    emit m_form->timeManager()->idleTimeout(m_clock->wall);
    QCOMPARE(m_form->m_idleDialog.data(), dialog.data());

    if (countdownRunsOut) {
        QTRY_VERIFY(!m_form->isTimerRunning());
        QCOMPARE(LogCapture::count("IdleDialog timeout, timer will stop now"), 1);
        QCOMPARE(LogCapture::count("IdleDialog continue work"), 0);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.at(0).at(0).toDateTime(), t0.addSecs(100));
    } else {
        pressStart();
        QVERIFY(!m_form->isTimerRunning());
        QCOMPARE(LogCapture::count("IdleDialog continue work"), 1);
        QCOMPARE(LogCapture::count("IdleDialog timeout"), 0);
        QCOMPARE(stopped.at(0).at(0).toDateTime(), t0.addSecs(401));
    }
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(waitDelivered());
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(StandInService::kindsOf(entries).first(), QStringLiteral("start"));
    QCOMPARE(StandInService::kindsOf(entries).last(), QStringLiteral("stop"));
    QCOMPARE(StandInService::kindsOf(entries).count("stop"), 1);
    const QDateTime start = serviceTime(entries.first()["body"]["dta_start"]);
    const QDateTime end = serviceTime(entries.last()["body"]["dta_end"]);
    QCOMPARE(start.secsTo(end), countdownRunsOut ? 100 : 401);
}

void MainFormTest::overworkTwiceShowsOneDialog()
{
    giveConsent();
    m_form->setTicketToTaskBar(ticketId);
    LogCapture log;
    QSignalSpy stopped(m_form, &MainForm::timerStopped);
    // Two runs of eight hours within one UTC day.
    m_clock->wall = QDateTime(m_clock->wall.date(), QTime(0, 0, 10), Qt::UTC);
    for (int run = 0; run < 2; ++run) {
        if (run > 0)
            m_clock->wall = m_form->timeManager()->lastStopTime().addSecs(10);
        pressStart();
        QVERIFY(m_form->isTimerRunning());
        // Eight hours of work in one step of the boot clock (the wall clock moves a
        // second, so this is no suspend); input keeps the idle question away.
        KeyMouseEventsTracker::instance()->countKeyEvent();
        m_clock->boot += TimeManager::overworkMs;
        tick(1);
        QVERIFY(!m_form->isTimerRunning());
        QCOMPARE(stopped.count(), run + 1);
    }
    const QList<InfoDialog *> dialogs = infoDialogs();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.at(0)->text(),
             QStringLiteral("Timer continuously worked for 8 hours now.\nIt has been "
                            "automatically stopped.\nPlease take some rest."));
    QCOMPARE(dialogs.at(0)->parentWidget(), m_form);
    QCOMPARE(LogCapture::count("MainForm::showOverworkDialog"), 1);
    QVERIFY(!m_form->m_idleDialog);

    // Once it is closed, the next event shows a new one.
    QPointer<InfoDialog> first = dialogs.at(0);
    first->close();
    QTRY_VERIFY(first.isNull());
    m_form->showOverworkDialog();
    QCOMPARE(infoDialogs().size(), 1);
    QCOMPARE(stopped.count(), 2);
}

// A start more than ten seconds before the last stop is refused by the engine.
void MainFormTest::refusedStartsShowOneClockDialog()
{
    giveConsent();
    m_form->setTicketToTaskBar(ticketId);
    QSignalSpy started(m_form, &MainForm::timerStarted);
    pressStart();
    tick(3);
    pressStart();
    QVERIFY(!m_form->isTimerRunning());
    m_clock->wall = m_clock->wall.addSecs(-60);
    for (int i = 0; i < 2; ++i) {
        pressStart();
        QVERIFY(!m_form->isTimerRunning());
    }
    QCOMPARE(started.count(), 1);
    const QList<InfoDialog *> dialogs = infoDialogs();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.at(0)->text(),
             QStringLiteral("Please check if the time is set correct on this computer."));
    QCOMPARE(Globals::instance()->trayActions()->startStop()->text(),
             QStringLiteral("Start tracking CTRL+ALT+W"));
}

void MainFormTest::suspendStopsAtTheLastTick()
{
    giveConsent();
    m_form->setTicketToTaskBar(ticketId);
    QSignalSpy stopped(m_form, &MainForm::timerStopped);
    pressStart();
    // The start as saved, with the service's difference.
    QTRY_VERIFY(!m_form->timeManager()->isStartPending());
    const QDateTime t0 = m_form->timeManager()->startTime();
    tick(10);
    // Asleep for an hour.
    m_clock->suspend(3600 * 1000);
    tick(1);
    QVERIFY(!m_form->isTimerRunning());
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.at(0).at(0).toDateTime(), t0.addSecs(10));
    QVERIFY(infoDialogs().isEmpty());
    QVERIFY(!m_form->m_idleDialog);
}

void MainFormTest::startOnTheCommentsPageLeavesTheBarHidden()
{
    giveConsent();
    m_form->setTicketToTaskBar(ticketId);
    QWidget *container = m_form->form()->taskbarContainerWidget;
    container->hide();
    m_form->m_openedTicketId = ticketId;
    pressStart();
    QVERIFY(m_form->isTimerRunning());
    QVERIFY(container->isHidden());
    pressStart();
    m_form->m_openedTicketId = -1;
    pressStart();
    QVERIFY(m_form->isTimerRunning());
    QVERIFY(!container->isHidden());
}

// The other project's list replaces the ticket collection, the ticket object with it.
void MainFormTest::ticketOfAnotherProjectSwitchesTheProject()
{
    Globals *g = Globals::instance();
    g->projects()->setFromJson(QJsonArray{QJsonObject{{"id", projectId}, {"name", "Gamma"}},
                                          QJsonObject{{"id", 4}, {"name", "Delta"}}});
    m_form->setCurrentProjectInGui(projectId);
    QCOMPARE(m_form->currentProjectId(), projectId);
    QTRY_VERIFY(g->ticketById(ticketId));
    g->tickets()->appendOneFromJson(QJsonObject{{"id", 13},
                                                {"id_project", 4},
                                                {"number", 9},
                                                {"name", "Thirteen"},
                                                {"priority_weight", 24}});
    QSignalSpy projectChanged(m_form, &MainForm::currentProjectChanged);
    LogCapture log;
    m_form->setTicketToTaskBar(13);
    QCOMPARE(projectChanged.count(), 1);
    QCOMPARE(projectChanged.at(0).at(0).toInt(), 4);
    QCOMPARE(m_form->currentProjectId(), 4);
    if (g->ticketById(13)) {
        QVERIFY(m_form->currentTaskBar()->currentTask());
        QCOMPARE(m_form->currentTaskBar()->currentTask()->ticketId(), 13);
    } else {
        QCOMPARE(LogCapture::count("ticket 13 is not in the new project's list"), 1);
    }
    // A ticket of the project shown goes straight into the bar.
    QTRY_VERIFY(g->ticketById(ticketId));
    m_form->setCurrentProjectInGui(projectId);
    m_form->setTicketToTaskBar(ticketId);
    QCOMPARE(m_form->currentTaskBar()->currentTask()->ticketId(), ticketId);
}

// A new ticket reloads the list on its own page, where the tracked ticket may not be:
// the mini bar keeps the tracked task's title and its working stop button.
void MainFormTest::trackedTitleStaysWhenItsTicketLeavesTheList()
{
    giveConsent();
    MinimalBarWindow bar;
    m_form->connectMinimalBarWindow(&bar);
    m_form->setTicketToTaskBar(ticketId);
    pressStart();
    QVERIFY(m_form->isTimerRunning());
    QCOMPARE(bar.taskText(), QString("7. Twelve"));

    const QJsonObject created{{"id", 13},        {"id_project", projectId}, {"number", 8},
                              {"name", "New"},   {"priority_weight", 25},   {"is_open", true},
                              {"status", "open"}};
    QVERIFY(m_service.script(
        "GET", "/issues",
        StandInService::Reply::withJson(200, QJsonObject{{"issues", QJsonArray{created}}})));
    auto *creator = qobject_cast<TicketCreator *>(Globals::instance()->ticketCreator());
    QVERIFY(creator);
    emit creator->goToTicket(13);
    QTRY_VERIFY(Globals::instance()->ticketById(13));
    QVERIFY(!Globals::instance()->ticketById(ticketId));
    tick(2);
    // The project's entry changes (a socket's project event): the bar is told the task again.
    emit Globals::instance()->projects()->entityUpdated(0);
    QCOMPARE(bar.taskText(), QString("7. Twelve"));
    QVERIFY(bar.startStopButton()->isEnabled());
    QCOMPARE(m_form->currentTaskBar()->currentTask()->ticketId(), ticketId);

    // The bar's button still stops the tracked task.
    QTest::mouseClick(bar.startStopButton(), Qt::LeftButton);
    QVERIFY(!m_form->isTimerRunning());
}

void MainFormTest::signOutWhileTracking_data()
{
    QTest::addColumn<bool>("serviceDown");
    QTest::newRow("service up") << false;
    QTest::newRow("service down until the next sign-in") << true;
}

void MainFormTest::signOutWhileTracking()
{
    QFETCH(bool, serviceDown);
    giveConsent();
    MinimalBarWindow bar;
    m_form->connectMinimalBarWindow(&bar);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The button shows what a stop would show; a running look is restored.
    auto looksStopped = [&bar] {
        const QImage before = bar.startStopButton()->grab().toImage();
        bar.onTimerStopped();
        const bool same = bar.startStopButton()->grab().toImage() == before;
        if (!same)
            bar.onTimerStarted();
        return same;
    };
    QVERIFY(looksStopped());
    m_form->setTicketToTaskBar(ticketId);
    // Started from the mini bar.
    QTest::mouseClick(bar.startStopButton(), Qt::LeftButton);
    QVERIFY(m_form->isTimerRunning());
    QVERIFY(!looksStopped());
    tick(4);
    QCOMPARE(bar.timeLabel()->text(), formatDuration(4));
    QVERIFY(waitDelivered());
    const int created = m_service.trackingLedger().at(0)["created"].toInt();
    QVERIFY(created > 0);
    const QDateTime start = serviceTime(m_service.trackingLedger().at(0)["body"]["dta_start"]);

    const int port = m_service.port();
    const auto restart = qScopeGuard([this, port] {
        if (m_service.isRunning())
            return;
        m_service.setFixedPort(port);
        m_service.start();
        m_service.setFixedPort(0);
    });
    if (serviceDown)
        m_service.stop();
    QSignalSpy logout(m_form, &MainForm::logout);
    Globals::instance()->trayActions()->logout()->trigger();
    QVERIFY(!m_form->isTimerRunning());
    QVERIFY(looksStopped());
    // A second request while the first waits for the outbox adds nothing.
    Globals::instance()->trayActions()->logout()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(logout.count(), 1, 5000);
    if (!serviceDown)
        QCOMPARE(m_service.received("PUT", "/timers/change-dta-end").size(), 1);
    QTest::qWait(100);
    QCOMPARE(logout.count(), 1);
    QVERIFY(looksStopped());
    // The main window deletes the page after the sign-out; the mini bar stays.
    destroyForm();
    QVERIFY(looksStopped());

    if (serviceDown) {
        m_service.setFixedPort(port);
        const auto unfix = qScopeGuard([this] { m_service.setFixedPort(0); });
        QString error;
        QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error),
                 qPrintable(error));
        QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
        QVERIFY(m_service.trackingConfig());
        QVERIFY(m_service.received("PUT", "/timers/change-dta-end").isEmpty());
        // The next sign-in of the same user opens the same outbox.
        createForm();
    } else {
        createForm();
    }
    QVERIFY(waitDelivered());
    const QList<StandInService::Received> puts =
        m_service.received("PUT", "/timers/change-dta-end");
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.at(0).query.queryItemValue("id").toInt(), created);
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(StandInService::kindsOf(entries).last(), QStringLiteral("stop"));
    QCOMPARE(serviceTime(entries.last()["body"]["dta_end"]), start.addSecs(4));
}

void MainFormTest::screenshotPageOnlyForHostLabels_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("opens");
    QTest::newRow("plain label") << "acme-1" << true;
    QTest::newRow("path in it") << "evil.com/x" << false;
    QTest::newRow("blank in it") << "a b" << false;
    QTest::newRow("a dot") << "evil.com" << false;
    QTest::newRow("user part") << "x@evil.com" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("64 letters") << QString(64, 'a') << false;
    QTest::newRow("63 letters") << QString(63, 'a') << true;
}

void MainFormTest::screenshotPageOnlyForHostLabels()
{
    QFETCH(QString, uid);
    QFETCH(bool, opens);
    LogCapture log;
    Globals::instance()->options()->setCompanyUid(uid);
    emit m_form->currentTaskBar()->screenshotClicked();
    // A good uid afterwards marks the end of whatever the first click started.
    Globals::instance()->options()->setCompanyUid(QStringLiteral("marker"));
    emit m_form->currentTaskBar()->screenshotClicked();
    QTRY_VERIFY_WITH_TIMEOUT(opened().contains("https://marker.tavo.example/stats/screenshots"),
                             10000);
    QTest::qWait(100);
    const QStringList all = opened();
    if (opens) {
        const QString page = QStringLiteral("https://%1.tavo.example/stats/screenshots").arg(uid);
        QCOMPARE(all.size(), 2);
        QVERIFY(all.contains(page));
        QCOMPARE(LogCapture::count("onScreenshotClicked: " + page), 1);
    } else {
        QCOMPARE(all, QStringList{"https://marker.tavo.example/stats/screenshots"});
        QCOMPARE(LogCapture::count("onScreenshotClicked: https"), 1);
    }
}

void MainFormTest::rapidPresses_data()
{
    QTest::addColumn<int>("presses");
    QTest::newRow("ten") << 10;
    QTest::newRow("nine") << 9;
}

// Presses 100 ms apart: each sees the state the one before left.
void MainFormTest::rapidPresses()
{
    QFETCH(int, presses);
    giveConsent();
    m_form->setTicketToTaskBar(ticketId);
    for (int i = 0; i < presses; ++i) {
        pressStart();
        m_clock->advance(100);
        QCoreApplication::processEvents();
    }
    const bool running = presses % 2 == 1;
    QCOMPARE(m_form->isTimerRunning(), running);
    QCOMPARE(Globals::instance()->trayActions()->startStop()->text(),
             running ? QStringLiteral("Stop tracking CTRL+ALT+W")
                     : QStringLiteral("Start tracking CTRL+ALT+W"));
    if (running)
        pressStart();
    QVERIFY(waitDelivered());
    const QJsonArray entries = m_service.trackingLedger();
    QStringList expected;
    for (int i = 0; i < (presses + 1) / 2; ++i)
        expected << "start"
                 << "stop";
    QCOMPARE(StandInService::kindsOf(entries), expected);
    QDateTime previousEnd;
    for (int i = 0; i < entries.size(); i += 2) {
        QCOMPARE(entries.at(i + 1)["idTimer"].toInt(), entries.at(i)["created"].toInt());
        const QDateTime start = serviceTime(entries.at(i)["body"]["dta_start"]);
        const QDateTime end = serviceTime(entries.at(i + 1)["body"]["dta_end"]);
        QVERIFY(start <= end);
        if (previousEnd.isValid())
            QVERIFY(previousEnd < start);
        previousEnd = end;
    }
}

void MainFormTest::instantScreenshotRequests()
{
    destroyForm();
    SocketIO socket;
    socket.setServerAddress(m_service.origin());
    socket.setCredentialsSource([] {
        return SocketIO::Credentials{QStringLiteral("token"), QStringLiteral("acme-1")};
    });
    QSignalSpy connected(&socket, &SocketIO::socketConnected);
    socket.connect();
    QTRY_VERIFY(connected.count() >= 1 && socket.isConnected());
    Globals::instance()->setSocket(&socket);
    const auto unset = qScopeGuard([this] {
        destroyForm();
        Globals::instance()->setSocket(nullptr);
    });
    createForm();
    m_form->m_currentCompanyId = 1;
    LogCapture log;

    // While stopped: heard, nothing taken, nothing left pending.
    QVERIFY(m_service.socketEmit("instant_screen_request", QJsonObject{}));
    QTRY_COMPARE(LogCapture::count("MainForm::onInstantScreenRequest"), 1);
    QTRY_VERIFY(!m_form->timeManager()->isInstantPending());

    giveConsent();
    m_form->setTicketToTaskBar(ticketId);
    pressStart();
    tick(2);
    QVERIFY(waitDelivered());

    // Without a current company: heard, nothing taken.
    Globals::instance()->companies()->setCurrentId(-1);
    QVERIFY(m_service.socketEmit("instant_screen_request", QJsonObject{}));
    QTRY_COMPARE(LogCapture::count("MainForm::onInstantScreenRequest"), 2);
    QTest::qWait(200);
    QVERIFY(m_service.received("POST", "/timers-screens/create").isEmpty());
    QVERIFY(!m_form->timeManager()->isInstantPending());

    // A flood with a company: one screenshot for the company's user.
    Globals::instance()->companies()->setCurrentId(1);
    for (int i = 0; i < 5; ++i)
        QVERIFY(m_service.socketEmit("instant_screen_request", QJsonObject{}));
    QTRY_COMPARE(LogCapture::count("MainForm::onInstantScreenRequest"), 7);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/timers-screens/create").size(), 1,
                              10000);
    QVERIFY(waitDelivered());
    QTest::qWait(200);
    QCOMPARE(m_service.received("POST", "/timers-screens/create").size(), 1);
    QCOMPARE(StandInService::kindsOf(m_service.trackingLedger()),
             (QStringList{"start", "screenshot"}));
    QTRY_VERIFY(!m_service.socketLog().value("events").toArray().isEmpty());
    const QJsonObject done = m_service.socketLog().value("events").toArray().at(0).toObject();
    QCOMPARE(done["event"].toString(), QStringLiteral("instant_screen_done"));
    QCOMPARE(done["data"]["id_recipients"].toArray(), QJsonArray{7});

    // The shot is the company's last screenshot, 240 pixels high, kept for the next run.
    QCOMPARE(Globals::instance()->lastScreenshotPixmap()->height(), 240);
    QTRY_COMPARE(
        CacheStorage::instance()->getData(9, QStringLiteral("1")).value<QPixmap>().height(), 240);
}

void MainFormTest::updateNotice()
{
    QSignalSpy founded(m_form, &MainForm::updateFounded);
    QSignalSpy update(m_form, &MainForm::startUpdate);
    m_form->onUpdateFound();
    m_form->onUpdateFound();
    QCOMPARE(founded.count(), 2);
    const QList<ClickableLabel *> bars =
        m_form->findChildren<ClickableLabel *>(QStringLiteral("notificationBar"));
    QCOMPARE(bars.size(), 1);
    ClickableLabel *bar = bars.at(0);
    QCOMPARE(bar->text(), QStringLiteral("New version of Tavo is available. Click here to update"));
    QVERIFY(bar->isVisible());
    // Centred at the bottom (no main window: the page itself).
    QCOMPARE(bar->geometry().bottom() + 1, m_form->height());
    QCOMPARE(bar->x(), m_form->width() / 2 - bar->width() / 2);
    QCOMPARE(bar->size(), bar->sizeHint());
    QTest::mouseClick(bar, Qt::LeftButton);
    QCOMPARE(update.count(), 1);
    QPointer<ClickableLabel> guard = bar;
    m_form->onUpdateNotFound();
    QVERIFY(guard.isNull());
    m_form->onUpdateNotFound();
}

TAVO_TEST_MAIN(MainFormTest)
#include "tst_mainformtimer.moc"

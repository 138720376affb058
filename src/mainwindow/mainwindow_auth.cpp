#include "mainwindow/mainwindow.h"

#include "gallery/screenshotsvideoform.h"

#include "api/appinitapi.h"
#include "api/enqueueapirequest.h"
#include "api/neweventapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "app/updatecontroller.h"
#include "browser/mainform.h"
#include "capture_frame/cachemanager.h"
#include "mainwindow/loginform.h"
#include "model/company.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/globalhotkey.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/timespent.h"

#include <QAction>
#include <QDebug>
#include <QStackedWidget>

namespace {
constexpr int activityIntervalMs = 60000;
// The company's day is checked at its midnight and at least this often, so a clock
// step or a new company offset is followed too.
constexpr qint64 companyDayCheckMaxMs = 60000;
} // namespace

void MainWindow::setUpSignInFlows()
{
    connect(m_loginForm, &LoginForm::authorized, this, [this](const QJsonObject &appInit) {
        // A sign-in reply runs exactly the steps of an app-init reply.
        m_appInitApi->parseAppInit(appInit);
        emit m_appInitApi->finished();
    });

    m_appInitApi = new AppInitAPI(this);
    connect(m_appInitApi, &AppInitAPI::beforeReturningFinished, this, &MainWindow::createMainForm);
    connect(m_appInitApi, &BaseAPI::finished, this, &MainWindow::onAppInitFinished);
    connect(m_appInitApi, &BaseAPI::error, this, &MainWindow::onAppInitError);

    m_companyDayTimer.setSingleShot(true);
    m_companyDayTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_companyDayTimer, &QTimer::timeout, this, &MainWindow::onCompanyDayCheck);

    m_newEventApi = new NewEventAPI(this);
    connect(m_newEventApi, &BaseAPI::error, this, &MainWindow::onNewEventError);
    connect(m_newEventApi, &NewEventAPI::countChanged, this, &MainWindow::onNewEventCount);
    m_newEventRetry.setSingleShot(true);
    m_newEventRetry.setTimerType(Qt::CoarseTimer);
    m_newEventRetry.setInterval(m_trayTimings.newEventRetryMs);
    connect(&m_newEventRetry, &QTimer::timeout, this, [this] {
        if (m_authorized)
            m_newEventApi->enqueue();
    });
    // The events changed on the service: a count in flight may have been read before.
    connect(&m_socket, &SocketIO::dashboardEvent, m_newEventApi, &BaseAPI::refresh,
            Qt::QueuedConnection);
    connect(&m_socket, &SocketIO::dashboardEventRead, m_newEventApi, &BaseAPI::refresh,
            Qt::QueuedConnection);

    m_activityTimer.setInterval(activityIntervalMs);
    connect(&m_activityTimer, &QTimer::timeout, this, &MainWindow::onActivityTimer);
    connect(&m_socket, &SocketIO::socketConnected, this, &MainWindow::onSocketConnected,
            Qt::QueuedConnection);
    connect(&m_socket, &SocketIO::socketClosed, this, &MainWindow::onSocketClosed,
            Qt::QueuedConnection);
    connect(&m_socket, &SocketIO::projectChanged, this, &MainWindow::projectsChanged,
            Qt::QueuedConnection);
    connect(&m_socket, &SocketIO::userChangeOnline, this, &MainWindow::onUserChangeOnline,
            Qt::QueuedConnection);
}

void MainWindow::initAppFromApi()
{
    if (Globals::instance()->options()->token().isEmpty()) {
        showLoginPage(true);
        return;
    }
    if (!m_appInitApi->isBusy())
        enqueueApiRequest(m_appInitApi);
}

void MainWindow::onAppInitFinished()
{
    qInfo() << "MainWindow: appInitAPI finished";
    Options *options = Globals::instance()->options();
    if (options->companyUid().isEmpty()) {
        if (Company *company = m_appInitApi->company()) {
            options->setCompanyUid(company->uid());
            options->setTimezoneOffset(company->timezoneOffset());
        }
    }
    // A page built before this reply reads it through its own connection.
    if (m_authorized) {
        restoreSettingsHotkeys();
        showMainPage(false);
    } else
        onAuthorized(true);
}

void MainWindow::onAppInitError()
{
    qInfo() << "MainWindow: appInitAPI finished with error";
    if (m_appInitApi->isConnectionError()) {
        // The service cannot be reached: start with what the cache holds.
        if (m_authorized) {
            restoreSettingsHotkeys();
            showMainPage();
        } else
            onAuthorized(false);
        return;
    }
    qInfo() << "m_appInitApi error" << m_appInitApi->statusCode() << m_appInitApi->errorMessage();
    showLoginPage(true);
}

void MainWindow::onAuthorized()
{
    onAuthorized(true);
}

void MainWindow::onAuthorized(bool isOnline)
{
    Q_UNUSED(isOnline) // online and offline starts take the same steps
    Globals *globals = Globals::instance();
    showTrayOnSignIn();
    applySignedInSize();

    TrayActions *actions = globals->trayActions();
    Settings *settings = globals->settings();
    actions->showMainWindow()->setVisible(true);
    actions->startStop()->setVisible(true);
    actions->makeScreenshot()->setVisible(true);
    actions->captureVideo()->setVisible(true);
    actions->continuousRecording()->setVisible(true);
    actions->saveLastScreenRecording()->setVisible(settings->allowContinuousRecord());
    settings->videoRecordHotKey()->setRegistered(true);
    settings->captureFrameHotKey()->setRegistered(true);
    settings->screenshotsManagerHotKey()->setRegistered(true);

    createMainForm();
    // A page made just now takes the minimum chosen above.
    fitSignedInMinimum();
    restoreSettingsHotkeys();
    showMainPage();

    if (!m_socket.isConnected())
        m_socket.connect();
    m_authorized = true;
    globals->cacheManager()->loadCache();

    if (m_loginForm->isVisible())
        m_loginForm->hide();
    if (m_shownOnce) {
        show();
        if (m_mainForm)
            m_mainForm->update();
        update();
    }
}

// The steps an app-init reply runs whether or not the user was signed in before.
void MainWindow::showMainPage(bool readReply)
{
    Globals *globals = Globals::instance();
    m_blinkOn = true;
    TrayActions *actions = globals->trayActions();
    actions->startStop()->setEnabled(globals->settings()->showTimeTrackingElements());
    if (m_mainForm)
        m_stackedWidget->setCurrentWidget(m_mainForm);
    actions->startStop()->setVisible(true);
    actions->makeScreenshot()->setVisible(true);
    actions->captureVideo()->setVisible(true);
    if (m_mainForm) {
        m_mainForm->onLogin();
        if (readReply)
            m_mainForm->onAppInit();
    }
}

void MainWindow::createMainForm()
{
    if (m_mainForm)
        return;
    Globals *globals = Globals::instance();
    createSettingsForm();
    m_mainForm = new MainForm(m_appInitApi, m_newEventApi);
    connectSettingsToMainForm();
    m_stackedWidget->addWidget(m_mainForm);

    connect(m_mainForm, &MainForm::logout, this, &MainWindow::onLogout);
    connect(m_mainForm, &MainForm::raiseMainWindow, this, &MainWindow::onRaiseMainWindow);
    connect(m_mainForm, &MainForm::timerStarted, this, &MainWindow::showFloatingWindowOnTimerStart);
    connect(m_mainForm, &MainForm::needScreenshotAgreement, this,
            &MainWindow::showScreenshotAgreement);
    connect(this, &MainWindow::updateCategory, m_mainForm, [this] {
        if (m_mainForm)
            m_mainForm->onUpdateCategory(0);
    });
    connect(this, &MainWindow::manageCategory, m_mainForm, &MainForm::onManageCategories);
    UpdateController *updates = globals->updateController();
    connect(updates, &UpdateController::updateNotFound, m_mainForm, &MainForm::onUpdateNotFound);
    connect(updates, &UpdateController::updateFound, m_mainForm, &MainForm::onUpdateFound);
    connect(m_mainForm, &MainForm::startUpdate, this, &MainWindow::performUpdate);
    connect(updates, &UpdateController::updateFound, m_mainForm, [this] { updateTrayIcon(); });
    connect(m_mainForm, &MainForm::updateUserName, this, &MainWindow::updateTitle);

    m_mainForm->connectMinimalBarWindow(&m_floatingPanel);

    connect(this, &MainWindow::requestProjectsUpdate, m_mainForm, &MainForm::updateProjects);
    connect(this, &MainWindow::projectsChanged, m_mainForm, &MainForm::onProjectsChanged);
    connect(globals->settings(), SIGNAL(hotkeysUpdated()), this, SLOT(updateTrayIcon()),
            Qt::UniqueConnection);
    updateTrayIcon();
    connect(m_mainForm, &MainForm::spentTimeUpdated, this, &MainWindow::updateTitle);
    connect(m_mainForm, &MainForm::doingSyncAll, this, &MainWindow::saveGeometry);
    TrayActions *actions = globals->trayActions();
    connect(globals->settings()->startStopHotKey(), &GlobalHotKey::activated, m_mainForm,
            [actions] { actions->startStop()->trigger(); });
    connect(actions->startStop(), &QAction::triggered, m_mainForm, &MainForm::startStopTimer);
    connect(m_mainForm, &MainForm::timerStarted, this, &MainWindow::updateTrayIcon);
    connect(m_mainForm, &MainForm::timerStopped, this, &MainWindow::updateTrayIcon);
    connectRecordingHandlers();
    updateTitle();
    scheduleCompanyDayCheck();
}

void MainWindow::scheduleCompanyDayCheck()
{
    if (!m_mainForm) {
        m_companyDayTimer.stop();
        return;
    }
    const QDateTime now = TimeSpent::currentUtc();
    const QDateTime midnight =
        TimeSpent::startOfCompanyDay(now, TimeSpent::companyUtcOffset()).addDays(1);
    m_companyDayTimer.start(int(qBound<qint64>(1, now.msecsTo(midnight), companyDayCheckMaxMs)));
}

void MainWindow::onCompanyDayCheck()
{
    if (!m_mainForm)
        return;
    // The page's total reaches the title and the mini bar alike.
    m_mainForm->updateTotalTimeLabel();
    scheduleCompanyDayCheck();
}

void MainWindow::destroyMainForm()
{
    if (!m_mainForm)
        return;
    // The settings page lives inside the main page: it goes first, with its connections.
    destroySettingsForm();
    MainForm *form = m_mainForm;
    m_mainForm = nullptr;
    m_companyDayTimer.stop();
    m_stackedWidget->removeWidget(form);
    delete form;
}

void MainWindow::onLogout()
{
    Globals *globals = Globals::instance();
    Options *options = globals->options();
    // Many requests may answer 401 at once; the first one signs out.
    if (!m_authorized && !m_mainForm && options->token().isEmpty())
        return;
    qInfo() << "MainWindow: signing out";
    // The session's own calls end with it: a late app-init would sign the user in again
    // or overwrite the next user's data, a late count would badge the tray.
    m_appInitApi->dropCalls();
    m_newEventApi->dropCalls();
    if (m_gallery)
        m_gallery->reset();
    CacheStorage::instance()->saveSynchronously = true;
    // Saved at once, into the file of the user who leaves.
    CacheManager *captures = globals->cacheManager();
    captures->saveCache();
    captures->clear();
    setNotificationCount(0);
    m_authorized = false;
    globals->trayActions()->startStop()->setEnabled(false);
    destroyMainForm();
    // The bar showed the leaving user's task; it comes back only with a task to show.
    m_floatingPanel.hide();
    // The page's stop came after it was gone from the window: nothing tracks now.
    showSignedOutIcons();
    options->token().remove();
    m_socket.disconnect();
    m_activityTimer.stop();
    m_newEventRetry.stop();
    // A sign-out that ends with the program shows no sign-in page.
    if (!m_exiting)
        showLoginPage(true);
}

void MainWindow::setNotificationCount(int notificationCount)
{
    if (notificationCount == m_notificationCount)
        return;
    m_notificationCount = notificationCount;
    emit requestTrayIconBlink();
}

void MainWindow::onSocketConnected()
{
    emit requestProjectsUpdate();
    m_newEventApi->enqueue();
    if (!m_activityTimer.isActive())
        m_activityTimer.start(activityIntervalMs);
}

void MainWindow::onSocketClosed()
{
    if (m_activityTimer.isActive())
        m_activityTimer.stop();
}

void MainWindow::onActivityTimer()
{
    m_activityReported = KeyMouseEventsTracker::instance()->isActive();
    if (m_activityReported)
        m_socket.sendActivity(true);
}

void MainWindow::onUserChangeOnline(int64_t userId, bool isOnline, bool isTimerOnline,
                                    QString dtaActivity)
{
    if (userId <= 0 || userId > std::numeric_limits<int>::max())
        return;
    UsersCache *users = Globals::instance()->usersCache();
    const int id = int(userId);
    if (!users->contains(id)) {
        users->addUser(id);
        return;
    }
    User *user = users->user(id);
    if (!user)
        return;
    user->setOnline(isOnline);
    user->setTimerWorking(isTimerOnline);
    user->setDtaActivity(dtaActivity);
    emit user->updated();
}

void MainWindow::onNewEventCount(int count)
{
    setNotificationCount(count);
    if (m_mainForm) {
        m_mainForm->updateCounts(count);
        m_mainForm->update();
    }
}

void MainWindow::onNewEventError()
{
    // Failures of several requests share the one pending retry.
    if (m_authorized && !m_newEventRetry.isActive())
        m_newEventRetry.start();
}

void MainWindow::refreshOnActivation()
{
    if (!m_mainForm || !isActiveWindow())
        return;
    switch (m_activationRefresh.next()) {
    case ActivationRefresh::Action::RequestCount:
        m_newEventApi->enqueue();
        break;
    case ActivationRefresh::Action::ReloadTickets:
        m_mainForm->updateTickets();
        break;
    case ActivationRefresh::Action::Nothing:
        break;
    }
}

#include "browser/mainform.h"

#include "api/apiconstants.h"
#include "api/appinitapi.h"
#include "api/socketio.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "browser/mainformui.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/ticket.h"
#include "model/timer.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "taskbar/currenttaskbar.h"
#include "taskbar/idledialog.h"
#include "taskbar/minimalbarwindow.h"
#include "tracking/actionqueue.h"
#include "tracking/task.h"
#include "tracking/timemanager.h"
#include "tracking/timespent.h"
#include "widgets/clickablelabel.h"
#include "widgets/infodialog.h"
#include "widgets/linkpolicy.h"
#include "widgets/syncbutton.h"

#include <QAction>
#include <QDebug>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <memory>

// Timer routing and the tracking dialogs: every start and stop of tracked time
// passes through here, whatever asked for it.

namespace {

constexpr int lastScreenshotHeight = 240;

// The company's screenshot page: its uid is the first label of the web site's host.
// A uid that is not a plain host label opens nothing.
QUrl screenshotPageUrl(const QString &companyUid)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9-]{1,63}$"));
    if (!label.match(companyUid).hasMatch())
        return QUrl();
    QUrl url(ApiConstants::webSiteUrl());
    url.setScheme(QStringLiteral("https"));
    url.setHost(companyUid + QLatin1Char('.') + url.host(), QUrl::StrictMode);
    url.setPath(QStringLiteral("/stats/screenshots"));
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

} // namespace

void MainForm::setUpTrackingConnections()
{
    TimeManager *tm = m_timeManager;
    connect(tm, &TimeManager::idleTimeout, this, &MainForm::showIdleDialog);
    connect(tm, &TimeManager::overworkTimeout, this, &MainForm::showOverworkDialog);
    connect(tm, &TimeManager::incorrectStartTime, this, &MainForm::showTimeIsIncorrectDialog);
    connect(tm, &TimeManager::suspendDetected, this, &MainForm::onSuspendDetected);
    connect(tm, &TimeManager::timerStarted, m_timeSpent, &TimeSpent::onTimerStarted);
    connect(tm, &TimeManager::startTimeUpdated, m_timeSpent, &TimeSpent::onStartTimeUpdated);
    connect(tm, &TimeManager::timerStopped, m_timeSpent, &TimeSpent::onTimerStopped);
    connect(tm, &TimeManager::timerUpdated, m_timeSpent, &TimeSpent::updateElapsedTime);
    connect(tm, &TimeManager::timerUpdated, this, &MainForm::updateTotalTimeLabel);
    // The totals learn of the delivery before they ask the service again.
    connect(tm, &TimeManager::timersSentToServer, m_timeSpent, &TimeSpent::onActionsDelivered);
    connect(tm, &TimeManager::timersSentToServer, this, &MainForm::syncCurrentTaskAndTimers);
    connect(tm, &TimeManager::screenshotGrabbed, this, &MainForm::onScreenshotGrabbed);
    connect(tm, &TimeManager::timerCreated, &m_taskManager,
            &TaskManager::storeNoteHashOnTimerCreated);
    connect(tm, &TimeManager::currentTaskChanged, this, &MainForm::onCurrentTaskChanged);
    connect(m_timeSpent, &TimeSpent::updated, this, &MainForm::updateTotalTimeLabel);
    connect(&m_taskManager, &TaskManager::taskUpdated, m_timeSpent, &TimeSpent::onTaskUpdated);

    CurrentTaskBar *bar = m_currentTaskBar;
    connect(bar, &CurrentTaskBar::startStopClicked, this, &MainForm::startStopTimer);
    connect(bar, &CurrentTaskBar::screenshotClicked, this, &MainForm::onScreenshotClicked);
    connect(bar, &CurrentTaskBar::noteChanged, tm, &TimeManager::changeNote);
    connect(bar, &CurrentTaskBar::bugChanged, tm, &TimeManager::changeBug);
    connect(bar, &CurrentTaskBar::currentTaskChanged, tm, &TimeManager::setCurrentTask);
    connect(bar, &CurrentTaskBar::currentTaskChanged, this, &MainForm::selectTicketByCurrentTask);
    connect(this, &MainForm::timerStarted, bar, &CurrentTaskBar::onTimerStarted);
    connect(this, &MainForm::timerStopped, bar, &CurrentTaskBar::onTimerStopped);
    connect(this, &MainForm::ticketsLoaded, bar, &CurrentTaskBar::updateSpentTimes);
    connect(this, &MainForm::currentProjectChanged, bar, &CurrentTaskBar::onCurrentProjectChanged);

    if (SocketIO *socket = Globals::instance()->socket())
        connect(socket, &SocketIO::instantScreenRequested, this, &MainForm::onInstantScreenRequest,
                Qt::QueuedConnection);
    connect(Globals::instance()->trayActions()->logout(), &QAction::triggered, this,
            &MainForm::onLogout);
    // A new hotkey relabels the action in the tray's own form first; while this page
    // lives the text follows the timer.
    connect(Globals::instance()->settings(), &Settings::trayShortcutTextChanged, this,
            [this](int hotkey) {
                if (hotkey == Settings::StartStop)
                    updateStartStopActionName();
            });
    connect(ui->syncLabel, &ClickableLabel::clicked, this, &MainForm::syncAll);
}

void MainForm::connectMinimalBarWindow(MinimalBarWindow *bar)
{
    if (!bar)
        return;
    connect(bar, &MinimalBarWindow::startStopClicked, this, &MainForm::startStopTimer);
    connect(this, &MainForm::timerStarted, bar, &MinimalBarWindow::onTimerStarted);
    connect(this, &MainForm::timerStopped, bar, &MinimalBarWindow::onTimerStopped);
    connect(this, &MainForm::spentTimeUpdated, bar, &MinimalBarWindow::setSpentTime);
    connect(m_currentTaskBar, &CurrentTaskBar::taskTextUpdated, bar,
            &MinimalBarWindow::setTaskText);
    connect(bar, &MinimalBarWindow::noteChanged, m_currentTaskBar, &CurrentTaskBar::setUserNote);
    bar->setTaskText(QString(), QString());
}

void MainForm::startStopTimer()
{
    if (isTimerRunning())
        stopTimerAt(QDateTime());
    else
        startTimerForCurrentTask();
}

bool MainForm::hasScreenshotAgreement() const
{
    QSettings settings;
    settings.beginGroup(Globals::instance()->options()->user()->email());
    return settings.value(agreeToScreenshotKey, false).toBool();
}

void MainForm::startTimerForCurrentTask()
{
    if (!m_timeManager || m_timeManager->isRunning())
        return;
    if (!hasScreenshotAgreement()) {
        emit needScreenshotAgreement();
        return;
    }
    Task *task = m_currentTaskBar ? m_currentTaskBar->currentTask() : nullptr;
    if (!task || !task->isValid()) {
        emit raiseMainWindow();
        QMessageBox box(QMessageBox::Critical, tr("Select project or ticket"),
                        tr("Please select a project before starting the timer"), QMessageBox::Ok,
                        this);
        box.exec();
        return;
    }
    if (task->numberPrefix().isEmpty() && task->titleWithUserNote().isEmpty())
        return;
    // A refused start is reported by the engine itself (the clock check).
    if (!m_timeManager->startTimer(0, QDateTime()))
        return;
    emit timerStarted(m_timeManager->startTime());
    updateStartStopActionName();
    // A running timer can always be stopped from the tray and the hotkey.
    Globals::instance()->setStartStopActionEnabled(true);
    if (m_openedTicketId == -1) {
        ui->taskbarContainerWidget->show();
        ui->horizontalLine->show();
        m_currentTaskBar->show();
    }
}

void MainForm::stopTimerAt(const QDateTime &time)
{
    if (!m_timeManager || !m_timeManager->isRunning())
        return;
    m_timeManager->stopTimer(time);
    emit timerStopped(m_timeManager->lastStopTime());
    updateStartStopActionName();
}

void MainForm::updateStartStopActionName()
{
    Globals *globals = Globals::instance();
    const QString state = isTimerRunning() ? stopTrackingText : startTrackingText;
    const QString key =
        globals->settings()->startStopKeySequence().toString(QKeySequence::NativeText).toUpper();
    globals->trayActions()->startStop()->setText(QStringLiteral("%1 %2").arg(state, key));
}

void MainForm::showIdleDialog(QDateTime idleShowTime)
{
    if (m_idleDialog)
        return;
    auto *dialog = new IdleDialog(nullptr, m_idleDialogTickMs);
    m_idleDialog = dialog;
    // Tracking stopped by other means closes the question.
    connect(this, &MainForm::timerStopped, dialog, &QDialog::accept);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        disconnect(this, &MainForm::timerStopped, dialog, nullptr);
        qInfo() << "IdleDialog continue work";
        dialog->deleteLater();
    });
    connect(dialog, &QDialog::rejected, this, [this, dialog, idleShowTime] {
        // The stop below must not read as a second answer.
        disconnect(this, &MainForm::timerStopped, dialog, nullptr);
        qInfo() << "IdleDialog timeout, timer will stop now";
        stopTimerAt(idleShowTime);
        dialog->deleteLater();
    });
    dialog->show();
}

void MainForm::showOverworkDialog()
{
    static QPointer<InfoDialog> dialog;
    stopTimerAt(QDateTime());
    if (dialog)
        return;
    qInfo() << "MainForm::showOverworkDialog";
    dialog = new InfoDialog(this);
    dialog->setText(tr("Timer continuously worked for 8 hours now.\nIt has been automatically "
                       "stopped.\nPlease take some rest."));
    dialog->show();
}

void MainForm::showTimeIsIncorrectDialog()
{
    static QPointer<InfoDialog> dialog;
    if (dialog)
        return;
    dialog = new InfoDialog(this);
    dialog->setText(tr("Please check if the time is set correct on this computer."));
    dialog->show();
}

void MainForm::showNotSavedToDiskDialog()
{
    static QPointer<InfoDialog> dialog;
    if (dialog)
        return;
    dialog = new InfoDialog(this);
    dialog->setText(tr("Tracked time is not being saved to disk: the local database could not be "
                       "opened.\nIt is still sent to the server while you are online."));
    dialog->show();
}

// The outbox tells this once per session; the log has the details.
void MainForm::showActionsNotStoredDialog()
{
    static QPointer<InfoDialog> dialog;
    if (dialog)
        return;
    qInfo() << "MainForm: telling the user that tracked time is not being saved to disk";
    dialog = new InfoDialog(this);
    dialog->setText(tr("Tracked time is not being saved to disk: the disk is full or cannot be "
                       "written.\nIt is kept in memory and sent to the server while you are "
                       "online, but it is lost if Tavo quits before then."));
    dialog->show();
}

void MainForm::showOutboxRowsUnreadableDialog(int count, const QString &movedAside)
{
    static QPointer<InfoDialog> dialog;
    if (dialog)
        return;
    qInfo().noquote() << QStringLiteral("MainForm: telling the user that %1 tracked-time actions "
                                        "of %2 could not be read")
                             .arg(count < 0 ? QStringLiteral("some") : QString::number(count),
                                  movedAside);
    dialog = new InfoDialog(this);
    const QString what = count < 0    ? tr("Tracked time that was waiting to be sent")
                         : count == 1 ? tr("1 tracked-time action waiting to be sent")
                                      : tr("%1 tracked-time actions waiting to be sent").arg(count);
    dialog->setText(tr("The local database was damaged and has been replaced.\n%1 could not be "
                       "read and will not reach the server.")
                        .arg(what));
    dialog->show();
}

void MainForm::onSuspendDetected(QDateTime suspendTime)
{
    stopTimerAt(suspendTime);
}

void MainForm::setTicketToTaskBar(int ticketId)
{
    if (const Ticket *ticket = Globals::instance()->ticketById(ticketId))
        setTicketToTaskBar(ticket);
}

void MainForm::setTicketToTaskBar(const Ticket *ticket)
{
    if (!ticket || !m_currentTaskBar)
        return;
    if (m_projects->currentId() != -1) {
        // Another project's list replaces the ticket collection, and the ticket with it.
        const int ticketId = ticket->id();
        QPointer<const Ticket> guard(ticket);
        setCurrentProjectInGui(ticket->idProject());
        ticket = guard ? guard.data() : Globals::instance()->ticketById(ticketId);
        if (!ticket) {
            qInfo() << "MainForm::setTicketToTaskBar: ticket" << ticketId
                    << "is not in the new project's list";
            return;
        }
    }
    m_currentTaskBar->setTicket(ticket);
}

void MainForm::onInstantScreenRequest()
{
    qInfo() << "MainForm::onInstantScreenRequest";
    auto *company = qobject_cast<Company *>(m_companies->current());
    if (company && m_timeManager)
        m_timeManager->takeInstantScreenshot(company->idUser());
}

void MainForm::onScreenshotClicked()
{
    const QString uid = Globals::instance()->options()->companyUid();
    const QUrl url = screenshotPageUrl(uid);
    if (url.isEmpty()) {
        // The uid comes from the service: only its length is logged.
        qWarning() << "onScreenshotClicked: company uid is not a host label, length" << uid.size();
        return;
    }
    qInfo().noquote() << "onScreenshotClicked:" << url.toString();
    LinkPolicy::openLink(url);
}

void MainForm::onScreenshotGrabbed(const QPixmap &screenshot)
{
    QPixmap *last = Globals::instance()->lastScreenshotPixmap();
    *last = screenshot.scaledToHeight(lastScreenshotHeight, Qt::SmoothTransformation);
    saveLastScreenshotCache();
    updateScreenshotLabel();
}

void MainForm::updateScreenshotLabel()
{
    if (m_currentTaskBar)
        m_currentTaskBar->setScreenshot(*Globals::instance()->lastScreenshotPixmap());
}

void MainForm::updateTotalTimeLabel()
{
    if (m_timeSpent)
        emit spentTimeUpdated(m_timeSpent->todaySpentSeconds());
}

void MainForm::syncCurrentTaskAndTimers()
{
    if (m_currentTaskBar)
        m_currentTaskBar->updateCurrentTaskFromApi();
    if (m_timeSpent)
        m_timeSpent->loadSpentTime();
}

void MainForm::syncAll()
{
    emit doingSyncAll();
    if (m_appInitApi)
        m_appInitApi->enqueue();
    Globals::instance()->usersCache()->reloadUsers(m_currentCompanyId);
}

void MainForm::onLogin()
{
    if (m_timeManager)
        m_timeManager->updateServerTimeDifference();
    syncCurrentTaskAndTimers();
    updateTotalTimeLabel();
    emit updateUserName(Globals::instance()->options()->user()->name());
}

void MainForm::onLogout()
{
    if (m_logoutPending)
        return;
    // The page goes with the sign-out, and its outbox with it: the stop gets its chance
    // to reach the service first. Whatever is left is sent at this user's next sign-in.
    m_logoutPending = true;
    stopTimerAndDeliver([this](bool delivered) {
        m_logoutPending = false;
        qInfo() << "MainForm: signing out, the outbox"
                << (delivered ? "is empty" : "keeps the rest");
        emit logout();
    });
}

void MainForm::stopTimerAndDeliver(const std::function<void(bool)> &done)
{
    const bool wasRunning = isTimerRunning();
    // Through stopTimerAt, so the bars (the mini bar outlives this page) hear of the stop.
    stopTimerAt(QDateTime());
    ActionQueue *outbox = m_timeManager ? m_timeManager->actionQueue() : nullptr;
    if (!wasRunning || !outbox) {
        done(true);
        return;
    }
    auto *deadline = new QTimer(this);
    deadline->setSingleShot(true);
    auto waiting = std::make_shared<bool>(true);
    auto finish = [this, deadline, done, waiting] {
        if (!*waiting)
            return;
        *waiting = false;
        const bool delivered = deadline->isActive();
        deadline->stop();
        deadline->deleteLater();
        // Not from inside the outbox's own signal: the caller may delete it.
        QMetaObject::invokeMethod(
            this, [done, delivered] { done(delivered); }, Qt::QueuedConnection);
    };
    connect(outbox, &ActionQueue::queueEmpty, deadline, finish);
    connect(deadline, &QTimer::timeout, this, finish);
    deadline->start(outboxDeliveryMs);
}

void MainForm::onUpdateFound()
{
    updateAvatar();
    if (m_notificationBar) {
        emit updateFounded();
        return;
    }
    auto *bar = new ClickableLabel(this);
    bar->setObjectName(QStringLiteral("notificationBar"));
    bar->setText(tr("New version of Tavo is available. Click here to update"));
    const QColor background(84, 84, 84);
    bar->setBackgroundColor(background);
    bar->setHoverBackgroundColor(background.lighter(150));
    bar->setTextColor(Qt::white);
    bar->setHoverTextColor(Qt::white);
    connect(bar, &ClickableLabel::clicked, this, &MainForm::startUpdate);
    m_notificationBar = bar;
    positionNotificationBar();
    bar->show();
    bar->raise();
    bar->activateWindow();
    emit updateFounded();
}

void MainForm::onUpdateNotFound()
{
    updateAvatar();
    delete m_notificationBar;
}

void MainForm::positionNotificationBar()
{
    if (!m_notificationBar)
        return;
    QWidget *window = Globals::instance()->mainWindow();
    const QSize area = window ? window->size() : size();
    const QSize hint = m_notificationBar->sizeHint();
    m_notificationBar->setGeometry(area.width() / 2 - hint.width() / 2,
                                   area.height() - hint.height(), hint.width(), hint.height());
}

#include "browser/mainform.h"

#include "app/globals.h"
#include "model/user.h"
#include "settings/options.h"
#include "tracking/timemanager.h"

// Timer routing and the tracking dialogs.

void MainForm::setUpTrackingConnections() {}

void MainForm::stopTimerAt(const QDateTime &time)
{
    if (m_timeManager && m_timeManager->isRunning())
        m_timeManager->stopTimer(time);
}

void MainForm::startTimerForCurrentTask() {}
void MainForm::positionNotificationBar() {}
void MainForm::connectMinimalBarWindow(MinimalBarWindow *) {}

void MainForm::onLogin()
{
    emit updateUserName(Globals::instance()->options()->user()->name());
}

void MainForm::onLogout()
{
    stopTimerAt(QDateTime());
    emit logout();
}

void MainForm::startStopTimer() {}
void MainForm::onUpdateFound() {}
void MainForm::onUpdateNotFound() {}
void MainForm::updateScreenshotLabel() {}
void MainForm::updateTotalTimeLabel() {}
void MainForm::syncAll() {}
void MainForm::updateStartStopActionName() {}
void MainForm::showIdleDialog(QDateTime) {}
void MainForm::showOverworkDialog() {}
void MainForm::showTimeIsIncorrectDialog() {}
void MainForm::onSuspendDetected(QDateTime) {}
void MainForm::syncCurrentTaskAndTimers() {}
void MainForm::setTicketToTaskBar(int) {}
void MainForm::setTicketToTaskBar(const Ticket *) {}

// The tray icon, its menu and badge, hiding to the tray, the mini bar's rules and
// the screen-recording handlers of the main window.
#include "mainwindow/mainwindow.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "browser/mainform.h"
#include "mainwindow/traybadge.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QMenu>

void MainWindow::setUpTray()
{
    m_workingIcon = QIcon(QStringLiteral(":/assets/images/tavowork.ico"));
    m_blinkTimer.setParent(this);
    m_blinkTimer.setObjectName(QStringLiteral("blinkTimer"));
    m_blinkTimer.setInterval(m_trayTimings.blinkMs);
    m_blinkStopTimer.setParent(this);
    m_blinkStopTimer.setObjectName(QStringLiteral("blinkStopTimer"));
    m_blinkStopTimer.setInterval(m_trayTimings.blinkStopMs);
    m_blinkStopTimer.setSingleShot(true);
    connect(&m_blinkTimer, &QTimer::timeout, this, &MainWindow::onBlinkStep);
    connect(&m_blinkStopTimer, &QTimer::timeout, this, &MainWindow::onBlinkEnd);
    connect(this, &MainWindow::requestTrayIconBlink, this, [this] {
        m_blinkOn = false;
        m_blinkTimer.start();
        m_blinkStopTimer.start();
        // The new count blinks from the first slot on, not after the old picture.
        updateTrayIcon();
    });

    Globals *globals = Globals::instance();
    Settings *settings = globals->settings();
    connect(settings, &Settings::showTimeTrackingElementsChanged, this, [settings] {
        Globals::instance()->setStartStopActionEnabled(settings->showTimeTrackingElements());
    });

    createTrayIcon();

    m_desktopGeometry = availableDesktopGeometry();
    connect(this, &MainWindow::virtualScreenGeometryChanged, this,
            &MainWindow::onDesktopGeometryChanged);
}

void MainWindow::setTrayTimings(const TrayTimings &timings)
{
    m_trayTimings = timings;
    m_blinkTimer.setInterval(timings.blinkMs);
    m_blinkStopTimer.setInterval(timings.blinkStopMs);
    m_newEventRetry.setInterval(timings.newEventRetryMs);
    for (QTimer *watchdog : qAsConst(m_trayWatchdogs))
        watchdog->setInterval(timings.trayWatchdogMs);
    if (m_updateCheckTimer)
        m_updateCheckTimer->start(timings.updateCheckMs);
}

void MainWindow::createTrayIcon()
{
    TrayActions *actions = Globals::instance()->trayActions();
    connect(actions->showMainWindow(), &QAction::triggered, this, &MainWindow::onRaiseMainWindow);
    // "Save last screen recording" is wired by the continuous recorder.
    connect(actions->quit(), &QAction::triggered, this, [] { QCoreApplication::quit(); });

    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(actions->showMainWindow());
    m_trayMenu->addAction(actions->startStop());
    m_trayMenu->addAction(actions->makeScreenshot());
    m_trayMenu->addAction(actions->captureVideo());
    m_trayMenu->addAction(actions->continuousRecording());
    m_trayMenu->addAction(actions->saveLastScreenRecording());
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(actions->quit());

    m_trayIcon = new QSystemTrayIcon(m_icon, this);
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onTrayIconActivated);
    actions->startStop()->setEnabled(false);
}

void MainWindow::showTrayOnSignIn()
{
    m_trayIcon->show();
    auto *watchdog = new QTimer(this);
    watchdog->setObjectName(QStringLiteral("trayWatchdog"));
    connect(watchdog, &QTimer::timeout, this, &MainWindow::onTrayWatchdog);
    watchdog->start(m_trayTimings.trayWatchdogMs);
    m_trayWatchdogs.append(watchdog);
}

void MainWindow::onTrayWatchdog()
{
    if (m_trayIcon->isVisible())
        return;
    qDebug() << "detected tray icon missing, attempting to show it again...";
    m_trayIcon->hide();
    m_trayIcon->show();
    updateTrayIcon();
}

void MainWindow::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        onRaiseMainWindow();
}

void MainWindow::onBlinkStep()
{
    m_blinkOn = !m_blinkOn;
    updateTrayIcon();
}

void MainWindow::onBlinkEnd()
{
    m_blinkOn = true;
    m_blinkTimer.stop();
    updateTrayIcon();
}

void MainWindow::updateTrayIcon()
{
    if (m_destroying || !m_mainForm)
        return;
    Globals *globals = Globals::instance();
    const TrayBadge::Picture picture =
        TrayBadge::picture(m_icon, m_workingIcon, globals->isTimerActive(), m_notificationCount,
                           globals->settings()->failedHotkeyCount(), m_blinkOn);
    if (picture.resetWindowIcon)
        QApplication::setWindowIcon(m_icon);
    if (picture.badged)
        QApplication::setWindowIcon(QIcon(picture.window));
    m_trayIcon->setIcon(picture.tray);
}

void MainWindow::showSignedOutIcons()
{
    m_blinkTimer.stop();
    m_blinkStopTimer.stop();
    m_blinkOn = true;
    QApplication::setWindowIcon(m_icon);
    m_trayIcon->setIcon(QIcon(TrayBadge::plainPixmap(m_icon)));
}

void MainWindow::hideToTray()
{
    m_windowState = int(windowState());
    hide();
    if (m_showMinimizedNotification) {
        m_showMinimizedNotification = false;
        m_trayIcon->showMessage(
            tr("Minimized to tray"),
            tr("Tavo is still running in system tray.\nYou can change this from settings page."),
            QSystemTrayIcon::Information, 10000);
    }
    showFloatingPanelIfNeeded();
}

void MainWindow::showFloatingPanelIfNeeded()
{
    Globals *globals = Globals::instance();
    if (m_authorized && globals->settings()->showFloatingPanel() && globals->isTimerActive())
        m_floatingPanel.show();
}

void MainWindow::showFloatingWindowOnTimerStart()
{
    if (m_floatingPanel.isHidden())
        showFloatingPanelIfNeeded();
}

void MainWindow::hideTimerFloatingPanel()
{
    Globals *globals = Globals::instance();
    if (m_authorized && globals->settings()->showFloatingPanel() && !globals->isTimerActive())
        m_floatingPanel.hide();
    globals->setStartStopActionEnabled(false);
}

void MainWindow::disableTrackinAction()
{
    Globals *globals = Globals::instance();
    const bool keep = m_authorized && globals->settings()->showFloatingPanel() &&
                      !globals->isTimerActive() && m_floatingPanel.isVisible();
    if (!keep)
        globals->setStartStopActionEnabled(false);
}

void MainWindow::connectRecordingHandlers()
{
    Globals *globals = Globals::instance();
    connect(globals, &Globals::recordingStarted, this, &MainWindow::onRecordingStarted,
            Qt::UniqueConnection);
    connect(globals, &Globals::recordingStopped, this, &MainWindow::onRecordingStopped,
            Qt::UniqueConnection);
}

void MainWindow::onRecordingStarted()
{
    Globals *globals = Globals::instance();
    // The bar stays where it is: hiding it when it covers the recorded region needs
    // the capture overlay's selection, which this build does not have.
    TrayActions *actions = globals->trayActions();
    actions->makeScreenshot()->setEnabled(false);
    actions->captureVideo()->setEnabled(false);
    actions->quit()->setEnabled(false);
    globals->setRecording(true);
}

void MainWindow::onRecordingStopped()
{
    Globals *globals = Globals::instance();
    if ((isHidden() || isMinimized()) && m_floatingPanel.isHidden())
        showFloatingPanelIfNeeded();
    TrayActions *actions = globals->trayActions();
    actions->makeScreenshot()->setEnabled(true);
    actions->captureVideo()->setEnabled(true);
    actions->quit()->setEnabled(true);
    globals->setRecording(false);
}

void MainWindow::onDesktopGeometryChanged()
{
    Globals *globals = Globals::instance();
    if (globals->settings()->allowContinuousRecord())
        return;
    // The copy follows every change, so a recording is stopped only by a change made
    // while it runs.
    const QRect now = availableDesktopGeometry();
    if (now == m_desktopGeometry)
        return;
    m_desktopGeometry = now;
    // During a recording the overlay takes the video action as its stop command.
    if (globals->isRecording())
        globals->trayActions()->captureVideo()->trigger();
}

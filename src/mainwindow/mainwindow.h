#pragma once

#include "api/socketio.h"
#include "mainwindow/activationrefresh.h"
#include "taskbar/minimalbarwindow.h"

#include <QByteArray>
#include <QIcon>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVersionNumber>

#include <functional>
#include <memory>

class AppInitAPI;
class ContinuosRecorder;
class ClickableLabel;
class NewEventAPI;
class LoginForm;
class MainForm;
class MediaPlayer;
class QFrame;
class QHideEvent;
class QLabel;
class QScreen;
class QMenu;
class QStackedWidget;
class ScreenshotAgreementForm;
class ScreenshotsVideoForm;
class SettingsForm;

// The program's one top-level window: it owns the long-lived objects of a run,
// registers itself and its socket client, shows one page at a time and keeps its
// title and geometry.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void readSettings();
    void writeSettings();
    // The page the user signs in on; with resetGeometry the window takes the fixed
    // sign-in size, centred on the screen of its saved geometry.
    void showLoginPage(bool resetGeometry);
    void createMainForm();
    void destroyMainForm();
    MinimalBarWindow *floatingPanel() { return &m_floatingPanel; }
    AppInitAPI *appInitApi() const { return m_appInitApi; }
    NewEventAPI *newEventApi() const { return m_newEventApi; }
    // The one media player shared by the gallery and the viewers.
    // Made at the first ask: the media back end is not needed before the first window.
    MediaPlayer *player();
    // The gallery window "My Screenshots and Videos", made once and kept hidden.
    ScreenshotsVideoForm *gallery() const { return m_gallery; }
    // What the screenshots-manager hotkey does: the gallery loads its page and shows.
    void showGallery();
    int notificationCount() const { return m_notificationCount; }
    // The window's size once signed in (default size, resizable, cut to short screens).
    void applySignedInSize();
    // The main page's and the window's minimum for the size chosen at sign-in.
    void fitSignedInMinimum();
    // Moves the window, with its frame, into the available area of its screen and cuts
    // it (and its minimum) to that area; a maximized, full-screen or minimized window
    // is left to the window manager.
    void keepInsideScreen();
    void queueKeepInsideScreen();

    LoginForm *loginForm() const { return m_loginForm; }
    MainForm *mainForm() const { return m_mainForm; }
    bool isAuthorized() const { return m_authorized; }
    QStackedWidget *stackedWidget() const { return m_stackedWidget; }
    QRect savedGeometry() const { return m_geometry; }
    bool showMinimizedNotification() const { return m_showMinimizedNotification; }
    // For the end of a run, once the event loop has ended: the windows go, a running
    // timer stops, and its stop gets the outbox's delivery time to reach the service.
    void finishTrackingBeforeExit();
    // The X server is gone and the process ends at once: a running timer's stop is
    // stored in the outbox without touching any window. Answers whether a timer ran.
    bool storeStopOnLostDisplay();
    // The system asks the program to end: a running timer's stop goes into the outbox
    // now, and the outbox's delivery time starts; the end of the run waits for what is
    // left of it. Answers whether a timer ran.
    bool storeStopOnSystemEnd();

public slots:
    void onRaiseMainWindow();
    void onMinimized();
    void onMaximized();
    void hideToTray();
    void updateTitle();
    void saveGeometry();
    void restoreGeometry();
    void onInstanceMessage(quint32 instanceId, QByteArray message);
    void initAppFromApi();

    // ---- Sign-in flows (mainwindow_auth.cpp) ----
    void onAuthorized(bool isOnline);
    void onAuthorized();
    void onLogout();
    void setNotificationCount(int notificationCount);

    // ---- Screenshot consent (mainwindow_agreement.cpp) ----
    void showScreenshotAgreement();

signals:
    void requestTrayIconBlink();
    void requestProjectsUpdate();
    // The service told that the company's projects changed.
    void projectsChanged();
    void updateCategory();
    void manageCategory();
    void moved(QPoint vec);
    void resized(QSize size);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setupUi();
    void retranslateUi();
    void installWindowFilters();
    void onHotkeyRaise();
    void reportActive();
    void createGallery();

    // ---- Sign-in flows (mainwindow_auth.cpp) ----
    void setUpSignInFlows();
    void onAppInitFinished();
    void onAppInitError();
    // readReply: the page did not see the app-init reply itself (it was built after it
    // came, or there was none).
    void showMainPage(bool readReply = true);
    void onSocketConnected();
    void onSocketClosed();
    void onActivityTimer();
    void onUserChangeOnline(int64_t userId, bool isOnline, bool isTimerOnline, QString dtaActivity);
    void onNewEventCount(int count);
    void onNewEventError();
    void refreshOnActivation();
    // The title's day total follows the company's midnight, tracked or not.
    void scheduleCompanyDayCheck();
    void onCompanyDayCheck();

    // Widget tree
    QWidget *m_centralWidget = nullptr;
    QFrame *m_headerLine = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QWidget *m_checkingPage = nullptr;
    QLabel *m_checkingLabel = nullptr;
    QWidget *m_statusWidget = nullptr;
    ClickableLabel *m_updateLabel = nullptr;
    QLabel *m_statusLabel = nullptr;

    LoginForm *m_loginForm = nullptr;
    MainForm *m_mainForm = nullptr;
    bool m_authorized = false;
    bool m_showMinimizedNotification = true;
    bool m_destroying = false;
    // The run is ending: hiding the window starts no update.
    bool m_exiting = false;
    // The delivery of the stop stored at the system's end, while it runs.
    struct EndStop
    {
        bool done = false;
        std::function<void()> onDone;
    };
    std::shared_ptr<EndStop> m_endStop;
    int m_windowState = Qt::WindowNoState;
    SocketIO m_socket;
    bool m_shownOnce = false;
    QRect m_geometry;
    // The window's minimum chosen by the last applySignedInSize.
    QSize m_signedInMinimum;
    // A keepInsideScreen is queued after a resize.
    bool m_screenFitQueued = false;
    QIcon m_icon;
    bool m_activityReported = false;

    // ---- members: sign-in flows ----
    AppInitAPI *m_appInitApi = nullptr;
    NewEventAPI *m_newEventApi = nullptr;
    MinimalBarWindow m_floatingPanel;
    QTimer m_activityTimer;
    // One retry of a failed events count at a time, and only while signed in.
    QTimer m_newEventRetry;
    int m_notificationCount = 0;
    bool m_blinkOn = false;
    ActivationRefresh m_activationRefresh;
    MediaPlayer *m_player = nullptr;
    ScreenshotsVideoForm *m_gallery = nullptr;
    QTimer m_companyDayTimer;

    // ---- Tray, updates, restart, instance messages (mainwindow_tray.cpp, mainwindow_updates.cpp)
    // ----
public:
    // Intervals of the window's timers; tests shorten them.
    struct TrayTimings
    {
        int blinkMs = 500;
        int blinkStopMs = 5000;
        int trayWatchdogMs = 1000;
        int updateCheckMs = 600000;
        int hookRetryMs = 1000;
        int newEventRetryMs = 5000;
    };
    // Applies to the running timers and to those started later.
    void setTrayTimings(const TrayTimings &timings);
    const TrayTimings &trayTimings() const { return m_trayTimings; }

    QSystemTrayIcon *trayIcon() const { return m_trayIcon; }
    QMenu *trayMenu() const { return m_trayMenu; }
    // Step 1 of a sign-in: the icon shows, and one more watchdog keeps it in the tray.
    void showTrayOnSignIn();
    void showFloatingPanelIfNeeded();
    // Globals' recording signals to the handlers below (once per main page).
    void connectRecordingHandlers();
    bool canAutoUpdate();
    void performUpdate();
    void showChangelogWindow();
    // Seams: the program a restart starts (the running executable by default) and the
    // changelog file (the one the program carries by default).
    void setRestartProgram(const QString &path) { m_restartProgram = path; }
    void setChangelogPath(const QString &path) { m_changelogPath = path; }

public slots:
    void updateTrayIcon();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void showFloatingWindowOnTimerStart();
    void hideTimerFloatingPanel();
    void disableTrackinAction();
    void checkUpdate();
    void onUpdateFound(QVersionNumber version);
    void onUpdateNotFound();
    void startUpdate();
    void showChangelog();
    void restartApp();
    void onKeyMouseTrackerFailed(int status);

signals:
    void virtualScreenGeometryChanged();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void setUpTray();
    void setUpUpdates();
    void createTrayIcon();
    void onBlinkStep();
    void onBlinkEnd();
    void onTrayWatchdog();
    // Signed out: the plain logo in the tray and as the window icon.
    void showSignedOutIcons();
    void onRecordingStarted();
    void onRecordingStopped();
    void onDesktopGeometryChanged();
    // A capture recording runs: no update may end the program now.
    bool captureBusy() const;
    static QString loggableMessage(const QByteArray &message);

    // ---- members: tray, updates ----
    TrayTimings m_trayTimings;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    QIcon m_workingIcon;
    QTimer m_blinkTimer;
    QTimer m_blinkStopTimer;
    QList<QTimer *> m_trayWatchdogs;
    QTimer *m_updateCheckTimer = nullptr;
    bool m_updateAvailable = false;
    int m_hookFailures = 0;
    QRect m_desktopGeometry;
    QString m_restartProgram;
    QString m_changelogPath;

    // ---- members: screenshot consent ----
    ScreenshotAgreementForm *m_agreementForm = nullptr;

    // ---- Continuous recording and screen changes (mainwindow_continuous.cpp) ----
public:
    enum ContinuousAction
    {
        ContinuousSave = 0,
        ContinuousStart,
        ContinuousStop,
        ContinuousResume
    };
    // Every start, stop, save and restart of the continuous recording passes here;
    // a request while an earlier one is under way is dropped.
    void onContinuousRecord(int action);
    void startContinuousRecorder();
    // Seam: makes the object on which the user picks the region (written through the
    // pointer); the recording starts when it is destroyed. The region selector by
    // default; an empty function starts at once with the region kept.
    using RegionChooser = std::function<QObject *(QRect *region)>;
    void setContinuousRegionChooser(RegionChooser chooser) { m_regionChooser = std::move(chooser); }
    // Relative to the virtual desktop's top-left; null for the whole available desktop.
    QRect continuousRegion() const { return m_continuousRegion; }
    void setContinuousRegion(const QRect &region) { m_continuousRegion = region; }
    // Seam: the private folder the buffered recording is written into; empty when it
    // cannot be made.
    void setContinuousPrivateDir(std::function<QString()> source)
    {
        m_privateDirSource = std::move(source);
    }
    bool continuousBusy() const { return m_continuousBusy; }
    ContinuosRecorder *runningContinuousRecorder() const;
    // Logs every screen and watches their changes (once).
    void logScreens();

private:
    void setUpContinuousRecording();
    void endContinuousRecordingWithWindow();
    void onAllowContinuousRecordChanged();
    void onContinuousRecorderDestroyed();
    void onContinuousGeometryChanged();
    void onContinuousRestartRequested();
    void restartContinuousLater();
    void copyContinuousRecording();
    // Moves the recording that could not be copied to the kept file (private, in the data
    // folder) and returns its path; empty with the reason when it cannot be kept.
    QString keepContinuousRecording(QString *why);
    // Says why the recording stopped, once, and turns the setting off.
    void endContinuousRecording(const QString &message);
    QString continuousTempPath();
    void showContinuousMessage(const QString &text);
    void watchScreen(QScreen *screen, int index);

    // ---- members: continuous recording ----
    QPointer<ContinuosRecorder> m_runningRecorder;
    QString m_tempRecordingPath;
    QRect m_continuousRegion;
    QRect m_continuousStartGeometry;
    QString m_continuousEndReason;
    RegionChooser m_regionChooser;
    QPointer<QObject> m_regionChoice;
    std::function<QString()> m_privateDirSource;
    QList<QMetaObject::Connection> m_runConnections;
    bool m_continuousBusy = false;
    bool m_restartAfterStop = false;
    bool m_waylandRestartPending = false;
    bool m_saveOnStop = false;
    bool m_askContinuousRegion = true;
    bool m_screensWatched = false;

    // ---- Settings page (mainwindow_settings.cpp) ----
public:
    // Null outside a sign-in.
    SettingsForm *settingsForm() const;
    // Made once per sign-in, before the main page, which then holds it.
    void createSettingsForm();

public slots:
    // Opens the settings page over the main page's content, or leaves it.
    void goToSettings();

private:
    void leaveSettings();
    void leaveSettingsIfVisible();
    void connectSettingsToMainForm();
    void restoreSettingsHotkeys();
    void saveSettingsOnClose();
    void destroySettingsForm();

    QPointer<SettingsForm> m_settingsForm;
};

#pragma once

#include "api/socketio.h"
#include "mainwindow/activationrefresh.h"
#include "taskbar/minimalbarwindow.h"

#include <QByteArray>
#include <QIcon>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

class AppInitAPI;
class ClickableLabel;
class NewEventAPI;
class LoginForm;
class MainForm;
class QFrame;
class QLabel;
class QStackedWidget;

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
    int notificationCount() const { return m_notificationCount; }
    // The window's size once signed in (default size, resizable, cut to short screens).
    void applySignedInSize();

    LoginForm *loginForm() const { return m_loginForm; }
    MainForm *mainForm() const { return m_mainForm; }
    bool isAuthorized() const { return m_authorized; }
    QStackedWidget *stackedWidget() const { return m_stackedWidget; }
    QRect savedGeometry() const { return m_geometry; }
    bool showMinimizedNotification() const { return m_showMinimizedNotification; }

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

signals:
    void requestTrayIconBlink();
    void requestProjectsUpdate();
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

    // ---- Sign-in flows (mainwindow_auth.cpp) ----
    void setUpSignInFlows();
    void onAppInitFinished();
    void onAppInitError();
    void showMainPage();
    void onSocketConnected();
    void onSocketClosed();
    void onActivityTimer();
    void onUserChangeOnline(int64_t userId, bool isOnline, bool isTimerOnline, QString dtaActivity);
    void onNewEventCount(int count);
    void onNewEventError();
    void refreshOnActivation();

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
    int m_windowState = Qt::WindowNoState;
    SocketIO m_socket;
    bool m_shownOnce = false;
    QRect m_geometry;
    QIcon m_icon;
    bool m_activityReported = false;

    // ---- members: sign-in flows ----
    AppInitAPI *m_appInitApi = nullptr;
    NewEventAPI *m_newEventApi = nullptr;
    MinimalBarWindow m_floatingPanel;
    QTimer m_activityTimer;
    int m_notificationCount = 0;
    bool m_blinkOn = false;
    ActivationRefresh m_activationRefresh;
};

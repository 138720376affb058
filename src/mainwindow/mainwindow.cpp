#include "mainwindow/mainwindow.h"

#include "api/apiconstants.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/texthelpers.h"
#include "app/trayactions.h"
#include "app/uimetrics.h"
#include "browser/mainform.h"
#include "gallery/mediaplayer.h"
#include "gallery/screenshotsvideoform.h"
#include "mainwindow/loginform.h"
#include "mainwindow/windowgeometry.h"
#include "model/user.h"
#include "settings/globalhotkey.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/timespent.h"
#include "widgets/clickablelabel.h"
#include "widgets/eventfilters.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int pixmapCacheLimitKb = 51200;
}

MediaPlayer *MainWindow::player()
{
    if (!m_player)
        m_player = new MediaPlayer(this);
    return m_player;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), m_icon(QStringLiteral(":/assets/images/logo_new.ico"))
{
    setupUi();
    Globals *globals = Globals::instance();
    globals->startWaylandHelper();

    // Every request made from here on may find the window through the registry.
    globals->setMainWindow(this);
    globals->setSocket(&m_socket);

    m_loginForm = new LoginForm();
    readSettings();
    ApiConstants::readLocalConfig();
    updateTitle();

    m_updateLabel->setStyleSheet(QStringLiteral("color: blue"));
    m_updateLabel->setClickable(false);
    m_updateLabel->hide();

    qApp->setStyleSheet(applicationStyleSheet);
    QPixmapCache::setCacheLimit(pixmapCacheLimitKb);

    m_stackedWidget->addWidget(m_loginForm);
    m_stackedWidget->setCurrentWidget(m_checkingPage);
    setUpSignInFlows();

    m_statusWidget->hide();
    connect(&m_floatingPanel, &MinimalBarWindow::raiseMainWindow, this,
            &MainWindow::onRaiseMainWindow);
    const int line = hairlineWidth > 0 ? hairlineWidth : 1;
    m_headerLine->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    m_headerLine->setFrameShape(QFrame::Box);
    m_headerLine->setFixedHeight(line);
    m_headerLine->setLineWidth(line);
    m_headerLine->hide();

    qApp->installEventFilter(globals->appEventFilter());
    installWindowFilters();

    setUpTray();
    setUpContinuousRecording();
    setUpUpdates();
    Settings *settings = globals->settings();
    createGallery();
    connect(settings->showMainWindowHotKey(), &GlobalHotKey::activated, this,
            &MainWindow::onHotkeyRaise);
}

void MainWindow::createGallery()
{
    m_gallery = new ScreenshotsVideoForm(this);
    m_gallery->setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    m_gallery->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_gallery->setWindowModality(Qt::NonModal);
    m_gallery->setWindowTitle(QStringLiteral("My Screenshots and Videos"));
    m_gallery->hide();
    connect(Globals::instance()->settings()->screenshotsManagerHotKey(), &GlobalHotKey::activated,
            this, &MainWindow::showGallery);
}

void MainWindow::showGallery()
{
    if (!m_gallery)
        return;
    if (m_gallery->isVisible())
        m_gallery->hide();
    m_gallery->updateFromServer();
    m_gallery->show();
}

MainWindow::~MainWindow()
{
    Globals *globals = Globals::instance();
    if (SocketIO *socket = globals->socket())
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
    m_destroying = true;
    // The recorder goes with the window; its end runs no handler here any more.
    endContinuousRecordingWithWindow();
    writeSettings();
    // The page stops a running timer and saves its cache while the socket, the mini
    // bar and the registry entries still exist.
    destroyMainForm();
    delete m_loginForm;
    m_loginForm = nullptr;
    // Nobody may reach the window or its socket through the registry any more.
    if (globals->socket() == &m_socket)
        globals->setSocket(nullptr);
    if (globals->mainWindow() == this)
        globals->setMainWindow(nullptr);
    // Children the base class deletes next (the Wayland capture session) make the
    // registry signal; by then this window is gone.
    QObject::disconnect(globals, nullptr, this, nullptr);
}

void MainWindow::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(640, 480);
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("centralWidget"));
    auto *column = new QVBoxLayout(m_centralWidget);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    m_headerLine = new QFrame(m_centralWidget);
    m_headerLine->setObjectName(QStringLiteral("headerLine"));
    m_headerLine->setFrameShape(QFrame::HLine);
    m_headerLine->setFrameShadow(QFrame::Sunken);
    column->addWidget(m_headerLine);

    m_stackedWidget = new QStackedWidget(m_centralWidget);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_stackedWidget->setLineWidth(0);
    m_checkingPage = new QWidget();
    m_checkingPage->setObjectName(QStringLiteral("checkingAuthenticationPage"));
    auto *grid = new QGridLayout(m_checkingPage);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_checkingLabel = new QLabel(m_checkingPage);
    m_checkingLabel->setObjectName(QStringLiteral("checkingAuthenticationLabel"));
    grid->addWidget(m_checkingLabel, 0, 0, 1, 1, Qt::AlignHCenter | Qt::AlignVCenter);
    m_stackedWidget->addWidget(m_checkingPage);
    column->addWidget(m_stackedWidget);

    m_statusWidget = new QWidget(m_centralWidget);
    m_statusWidget->setObjectName(QStringLiteral("statusWidget"));
    m_statusWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *statusRow = new QHBoxLayout(m_statusWidget);
    statusRow->setObjectName(QStringLiteral("horizontalLayout"));
    statusRow->setSpacing(6);
    statusRow->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget(m_statusWidget);
    inner->setObjectName(QStringLiteral("widget"));
    auto *innerRow = new QHBoxLayout(inner);
    innerRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    innerRow->setSpacing(6);
    const int defaultBottom = innerRow->contentsMargins().bottom();
    innerRow->setContentsMargins(0, 0, 0, defaultBottom);
    m_updateLabel = new ClickableLabel(inner);
    m_updateLabel->setObjectName(QStringLiteral("updateLabel"));
    m_updateLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_statusLabel = new QLabel(inner);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    innerRow->addWidget(m_updateLabel);
    innerRow->addWidget(m_statusLabel);
    statusRow->addWidget(inner);
    column->addWidget(m_statusWidget);

    setCentralWidget(m_centralWidget);
    retranslateUi();
    m_stackedWidget->setCurrentIndex(0);
}

void MainWindow::retranslateUi()
{
    setWindowTitle(QStringLiteral("MainWindow"));
    m_checkingLabel->setText(QStringLiteral("Checking authentication..."));
    m_updateLabel->setText(QString());
    m_statusLabel->setText(QString());
}

void MainWindow::installWindowFilters()
{
    installEventFilter(new EventFilter(this, QEvent::FocusIn, [](QEvent *) {
        qDebug() << "MainWindow focus in";
        return false;
    }));
    installEventFilter(new EventFilter(this, QEvent::FocusOut, [](QEvent *) {
        qDebug() << "MainWindow focus out";
        return false;
    }));
}

void MainWindow::updateTitle()
{
    const QString name = Globals::instance()->options()->user()->name();
    const QString userPart =
        (!name.isEmpty() && m_mainForm) ? QStringLiteral(". User: %1").arg(name) : QString();
    QString title = QStringLiteral("Tavo ") + Globals::appVersion() + userPart;
    if (m_mainForm && m_mainForm->timeSpent()) {
        TimeSpent *spent = m_mainForm->timeSpent();
        const QString worked = QStringLiteral("Worked today: %1. Month: %2")
                                   .arg(formatDuration(spent->todaySpentSeconds()),
                                        formatDuration(spent->monthSpentSeconds()));
        if (m_trayIcon)
            m_trayIcon->setToolTip(worked);
        title = QStringLiteral("%1. %2").arg(title, worked);
    }
    setWindowTitle(title);
}

void MainWindow::showLoginPage(bool resetGeometry)
{
    Globals *globals = Globals::instance();
    globals->options()->user()->fromJson(QJsonObject{{QString(), QJsonValue()}});
    updateTitle();
    TrayActions *actions = globals->trayActions();
    actions->startStop()->setVisible(false);
    actions->makeScreenshot()->setVisible(false);
    actions->captureVideo()->setVisible(false);
    Settings *settings = globals->settings();
    settings->captureFrameHotKey()->setRegistered(false);
    settings->videoRecordHotKey()->setRegistered(false);
    settings->screenshotsManagerHotKey()->setRegistered(false);

    if (resetGeometry) {
        saveGeometry();
        setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
        setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        const QSize size = signInWindowSize();
        resize(size);
        setMinimumSize(size);
        setMaximumSize(size);
        move(signInWindowPosition(m_geometry, size));
        keepInsideScreen();
    }
    m_stackedWidget->setCurrentWidget(m_loginForm);
    show();
    raise();
    activateWindow();
    // Switching pages moves the focus; the address field keeps it on this page.
    m_loginForm->emailField()->setFocus();
}

void MainWindow::applySignedInSize()
{
    const QSize size = defaultGeometry(geometry()).size();
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setMinimumSize(size);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QScreen *screen = geometry().isNull() ? primaryScreen() : screenForRect(geometry());
    const int available = screenAvailableGeometry(screen).height();
    // The title bar above the window needs room too, as the stored geometry is fitted.
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    if (available < size.height() + titleBar) {
        const QSize cut(size.width(), available - uiMetric(40));
        m_signedInMinimum = cut;
        fitSignedInMinimum();
        qDebug() << "Mainwindow::oversize " << size << cut;
        resize(cut);
    } else {
        resize(m_geometry.size());
        m_signedInMinimum = size;
        fitSignedInMinimum();
    }
    // The sign-in page's top-left is kept: the larger window may now reach past the area.
    keepInsideScreen();
}

// The main page's minimum follows the window's: on a short screen a page taller than the
// window would lose its bottom (the settings page scrolls instead).
void MainWindow::fitSignedInMinimum()
{
    if (m_mainForm)
        m_mainForm->setMinimumSize(m_signedInMinimum);
    setMinimumSize(m_signedInMinimum);
}

void MainWindow::keepInsideScreen()
{
    m_screenFitQueued = false;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    // The frame the window manager drew, else a title bar above the window as when the
    // stored geometry is read.
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    QMargins frame =
        isVisible() && outer != inner
            ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom())
            : QMargins(0, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    // At a fractional scale the screen's size in interface pixels is rounded and may end
    // half a screen pixel past the screen: one pixel less keeps the window on it.
    const qreal ratio = devicePixelRatioF();
    if (!qFuzzyCompare(ratio, qreal(qRound(ratio))))
        frame += QMargins(0, 0, 1, 1);
    const QRect fitted = fitWindowIntoOwnScreen(inner, frame);
    if (fitted == inner)
        return;
    if (fitted.width() < minimumWidth() || fitted.height() < minimumHeight()) {
        qInfo() << "MainWindow: the screen's area is smaller than the window's minimum"
                << minimumSize() << "- cut to" << fitted.size();
        if (m_signedInMinimum.isValid())
            m_signedInMinimum = m_signedInMinimum.boundedTo(fitted.size());
        if (m_mainForm)
            m_mainForm->setMinimumSize(m_mainForm->minimumSize().boundedTo(fitted.size()));
        setMinimumSize(minimumSize().boundedTo(fitted.size()));
    }
    setGeometry(fitted);
}

void MainWindow::saveGeometry()
{
    m_geometry = geometry();
}

void MainWindow::restoreGeometry()
{
    setGeometry(m_geometry);
    keepInsideScreen();
}

void MainWindow::readSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("MainWindow"));
    m_geometry = settings.value(QStringLiteral("geometry")).toRect();
    qInfo() << "MainWindow::readSettings geometry:" << m_geometry;
    // A stored rectangle without area is as good as none.
    if (m_geometry.isNull() || !m_geometry.isValid()) {
        m_geometry = defaultGeometry(QRect());
        qInfo() << "MainWindow::readSettings new geometry:" << m_geometry;
    }
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect fitted = fitIntoOwnScreen(m_geometry.adjusted(0, -titleBar, 0, 0));
    m_geometry = fitted.adjusted(0, titleBar, 0, 0);
    restoreGeometry();
    qInfo() << "MainWindow::readSettings adjusted geometry:" << m_geometry;
    m_showMinimizedNotification =
        settings.value(QStringLiteral("showMinimizedNotification"), true).toBool();
    settings.endGroup();
    logScreens();
}

void MainWindow::writeSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("appVersion"), Globals::appVersion());
    settings.setValue(QStringLiteral("firstRun"), false);
    settings.beginGroup(QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("geometry"), m_geometry);
    settings.setValue(QStringLiteral("maximized"), isMaximized());
    settings.setValue(QStringLiteral("showMinimizedNotification"), m_showMinimizedNotification);
    settings.endGroup();
    qInfo() << "MainWindow::writeSettings geometry:" << geometry();
}

void MainWindow::onRaiseMainWindow()
{
    restoreGeometry();
    if (m_windowState & Qt::WindowMaximized) {
        qInfo() << "it was maximized";
        showMaximized();
    } else if (m_windowState & Qt::WindowMinimized) {
        qInfo() << "it was minimized";
        showNormal();
    } else {
        show();
    }
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    activateWindow();
    raise();
    reportActive();
}

void MainWindow::reportActive()
{
    m_activityReported = true;
    m_socket.sendActivity(true);
}

void MainWindow::onHotkeyRaise()
{
    const Qt::WindowStates state = windowState();
    qDebug() << "show main window hotkey:" << state << (isVisible() ? "true" : "false");
    if (isVisible()) {
        if (!isActiveWindow()) {
            // Toggling stay-on-top brings the window in front of the others.
            setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
            setWindowFlags(windowFlags() & ~Qt::WindowStaysOnTopHint);
            show();
        }
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        activateWindow();
        raise();
        return;
    }
    if (state & (Qt::WindowMinimized | Qt::WindowActive))
        onRaiseMainWindow();
}

void MainWindow::onMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::onMinimized()
{
    saveGeometry();
    if (Globals::instance()->settings()->minimizeToTray()) {
        hideToTray();
        return;
    }
    if (!isMinimized())
        showMinimized();
    showFloatingPanelIfNeeded();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    if (isVisible())
        saveGeometry();
    emit moved(event->pos() - event->oldPos());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    saveGeometry();
    QMainWindow::resizeEvent(event);
    emit resized(size());
    // Whoever resized, the window stays on its screen; once the resize has settled.
    queueKeepInsideScreen();
}

void MainWindow::queueKeepInsideScreen()
{
    if (m_screenFitQueued)
        return;
    m_screenFitQueued = true;
    QTimer::singleShot(0, this, &MainWindow::keepInsideScreen);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    qDebug() << "MainWindow closeEvent";
    m_activityReported = false;
    saveSettingsOnClose();
    // No capture overlay is open in this build: the geometry is always taken.
    saveGeometry();
    if (Globals::instance()->settings()->closeToTray()) {
        hideToTray();
        event->ignore();
        return;
    }
    event->accept();
    qApp->quit();
}

void MainWindow::showEvent(QShowEvent *event)
{
    qDebug() << "MainWindow showEvent";
    QMainWindow::showEvent(event);
    // A window fitted while hidden gets its real frame only now.
    queueKeepInsideScreen();
    m_shownOnce = true;
    if (m_mainForm)
        refreshOnActivation();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
        if (isVisible() && isActiveWindow() && !m_activityReported)
            reportActive();
        refreshOnActivation();
        break;
    case QEvent::WindowStateChange:
        if (isMinimized()) {
            event->accept();
            onMinimized();
        }
        break;
    case QEvent::LanguageChange:
        retranslateUi();
        break;
    default:
        break;
    }
}

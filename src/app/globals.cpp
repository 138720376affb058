#include "app/globals.h"
#include "comments/linkifier.h"

#include "api/baseapi.h"
#include "api/imagedownloader.h"
#include "app/appconfig.h"
#include "app/cachestorage.h"
#include "app/privatefiles.h"
#include "app/trayactions.h"
#include "app/updatecontroller.h"
#include "app/waylandcapture.h"
#include "app/waylandhelper.h"
#include "capture_frame/cachemanager.h"
#include "capture_frame/captureframe.h"
#include "kits/qtawesome.h"
#include "model/entitycollectionwithall.h"
#include "model/userscache.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"
#include "widgets/linkpreview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QSysInfo>

// Never destroyed: the orderly end calls shutdown(). A process ended by exit() (Qt's X
// plug-in does so when its server goes away) leaves the services to the system, since
// Qt's own static objects are gone by then and other threads may still reach this one.
Globals *Globals::instance()
{
    static Globals *const globals = new Globals();
    return globals;
}

Globals::Globals() : QObject(nullptr) {}

Globals::~Globals() = default;

void Globals::shutdown()
{
    m_closing = true;
    // Link popups left open are windows of their own: nothing else deletes them.
    LinkPreview::deleteOpenPreviews();
    // The overlay holds the settings' hotkeys, the tray actions and the cache.
    delete m_captureFrame;
    // The cache holds requests and reads the options: it goes first.
    destroy(m_cacheManager);
    destroy(m_linkifier);
    destroy(m_settings);
    destroy(m_tickets);
    destroy(m_projects);
    destroy(m_companies);
    destroy(m_trayActions);
    destroy(m_options);
    destroy(m_lastScreenshotPixmap);
    destroy(m_updateController);
    destroy(m_usersCache);
    destroy(m_imageDownloader);
    destroy(m_waylandHelper);
    // Recordings have ended by now: no capture loop holds the session any more.
    if (m_waylandCapture) {
        disconnect(m_waylandCapture, nullptr, this, nullptr);
        destroy(m_waylandCapture);
    }
    CacheStorage::shutdownInstance();
    BaseAPI::releaseNetworkManager();
    dropRuntimeDb();
    // Objects given to deleteLater (the network manager among them) are deleted now: no
    // event loop runs any more to do it before the application object goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CacheManager *Globals::cacheManager()
{
    if (!m_cacheManager) {
        ImagesProp::registerMetaType();
        m_cacheManager = new CacheManager(this);
    }
    return m_cacheManager;
}

ImageDownloader *Globals::imageDownloader()
{
    if (!m_imageDownloader)
        m_imageDownloader = new ImageDownloader();
    return m_imageDownloader;
}

Settings *Globals::settings()
{
    if (!m_settings)
        m_settings = new Settings();
    return m_settings;
}

// The start-up makes the options before the event loop runs: loading the token waits for
// the keyring in a local event loop, which must not run inside some handler.
Options *Globals::options()
{
    if (!m_options) {
        m_options = new Options();
        qInfo() << "session options ready";
    }
    return m_options;
}

QPixmap *Globals::lastScreenshotPixmap()
{
    if (!m_lastScreenshotPixmap)
        m_lastScreenshotPixmap = new QPixmap();
    return m_lastScreenshotPixmap;
}

TrayActions *Globals::trayActions()
{
    if (!m_trayActions) {
        m_trayActions = new TrayActions();
        // Registered hotkeys show in the action texts: those loaded before the actions
        // existed at once, later changes as they come.
        Settings *s = settings();
        showShortcutText(Settings::StartStop,
                         Settings::trayShortcutText(s->startStopKeySequence()));
        showShortcutText(Settings::CaptureFrame,
                         Settings::trayShortcutText(s->captureFrameKeySequence()));
        showShortcutText(Settings::VideoRecord,
                         Settings::trayShortcutText(s->videoRecordKeySequence()));
        showShortcutText(Settings::ShowMainWindow,
                         Settings::trayShortcutText(s->showMainWindowSequence()));
        connect(s, &Settings::trayShortcutTextChanged, this, &Globals::showShortcutText);
    }
    return m_trayActions;
}

void Globals::showShortcutText(int hotkey, const QString &text)
{
    if (!m_trayActions)
        return;
    switch (hotkey) {
    case Settings::StartStop:
        m_trayActions->setStartStopShortcutText(text);
        break;
    case Settings::CaptureFrame:
        m_trayActions->setScreenshotShortcutText(text);
        break;
    case Settings::VideoRecord:
        m_trayActions->setVideoShortcutText(text);
        break;
    case Settings::ShowMainWindow:
        m_trayActions->setShowMainWindowShortcutText(text);
        break;
    default:
        break;
    }
}

void Globals::setStartStopActionEnabled(bool enabled)
{
    trayActions()->startStop()->setEnabled(enabled);
}

void Globals::hideTimerFloatingPanel()
{
    // By name: the main window lives in an area that builds on this one.
    if (m_mainWindow && m_mainWindow->metaObject()->indexOfMethod("hideTimerFloatingPanel()") >= 0)
        QMetaObject::invokeMethod(m_mainWindow, "hideTimerFloatingPanel", Qt::DirectConnection);
}

// Held as a pointer (not a member object) so that shutdown() can end it, with its
// process and timer, before the application object goes.
UpdateController *Globals::updateController()
{
    if (!m_updateController)
        m_updateController = new UpdateController();
    return m_updateController;
}

QtAwesome *Globals::awesome()
{
    if (!m_awesome) {
        m_awesome = new QtAwesome(QCoreApplication::instance());
        m_awesome->initFontAwesome();
        connect(m_awesome, &QObject::destroyed, this, [this] { m_awesome = nullptr; });
    }
    return m_awesome;
}

WaylandCapture *Globals::waylandCapture(unsigned int fps)
{
    if (m_waylandCapture)
        return m_waylandCapture;
    m_waylandCapture = new WaylandCapture(fps, m_mainWindow);
    connect(m_waylandCapture, &QObject::destroyed, this, &Globals::onWaylandCaptureDestroyed);
    return m_waylandCapture;
}

void Globals::onWaylandCaptureDestroyed()
{
    qDebug() << "WaylandCapture::destroyed";
    m_waylandCapture = nullptr;
    emit pipewireClosed();
}

void Globals::setTimerActive(bool on)
{
    m_timerActive = on;
    KeyMouseEventsTracker::instance()->resetActivityTotals();
}

void Globals::setMouseEffects(bool ripple, bool cursorJump)
{
    m_showRipple = ripple;
    m_showCursorJump = cursorJump;
}

QRect Globals::lastSelectedArea(bool video) const
{
    return video ? m_lastRecordArea : m_lastScreenshotArea;
}

void Globals::setLastSelectedArea(const QRect &area, bool video)
{
    (video ? m_lastRecordArea : m_lastScreenshotArea) = area;
}

static QString lastFolderPath()
{
    return QStringLiteral("%1/lastFolder").arg(AppConfig::dataDir());
}

QUrl Globals::lastFolder()
{
    QFile file(lastFolderPath());
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream in(&file);
        QUrl url;
        in >> url;
        if (in.status() == QDataStream::Ok)
            m_lastFolder = url;
    }
    return m_lastFolder;
}

void Globals::setLastFolder(const QUrl &url)
{
    if (url == m_lastFolder)
        return;
    if (!ensurePrivateDataDir())
        return;
    PrivateFiles::restrictFile(lastFolderPath());
    QFile file(lastFolderPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QDataStream out(&file);
    out << url;
}

bool Globals::ensurePrivateDataDir()
{
    return AppConfig::ensureDataDir();
}

QString Globals::appVersion()
{
    return QStringLiteral("0.1.446");
}

QVersionNumber Globals::appVersionNumber()
{
    static const QVersionNumber number = QVersionNumber::fromString(appVersion());
    return number;
}

QString Globals::osName()
{
    static const QString name = QSysInfo::prettyProductName().simplified();
    return name;
}

QString Globals::versionAndOs()
{
    static const QString text = (appVersion() + QLatin1Char(' ') + osName()).simplified();
    return text;
}

QString Globals::productAndVersion()
{
    static const QString text = (QStringLiteral("Tavo ") + appVersion()).simplified();
    return text;
}

QAudioFormat Globals::audioFormat()
{
    static const QAudioFormat format = [] {
        QAudioFormat f;
        f.setSampleRate(44100);
        f.setChannelCount(2);
        f.setSampleSize(16);
        f.setCodec(QStringLiteral("audio/pcm"));
        f.setByteOrder(QAudioFormat::LittleEndian);
        f.setSampleType(QAudioFormat::SignedInt);
        return f;
    }();
    return format;
}

int Globals::osId()
{
    return 0;
}

#include "settings/settings.h"

#include "app/autostart.h"
#include "app/globals.h"
#include "settings/globalhotkey.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kGroup = QStringLiteral("AppSettings");
const QString kDrawerGroup = QStringLiteral("DrawerSettings");
constexpr int kDefaultColor = 0xff0000;

std::atomic<int> toolSize{9};

// Readers that give the default for a missing key and for a value of another type.
bool readBool(const QSettings &s, const QString &key, bool def)
{
    const QVariant v = s.value(key);
    if (v.userType() == QMetaType::Bool)
        return v.toBool();
    if (v.userType() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
    }
    return def;
}

int readInt(const QSettings &s, const QString &key, int def)
{
    const QVariant v = s.value(key);
    bool ok = false;
    int n = 0;
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        n = v.toInt(&ok);
        break;
    case QMetaType::QString:
        n = v.toString().trimmed().toInt(&ok);
        break;
    default:
        break;
    }
    return ok ? n : def;
}

QString readString(const QSettings &s, const QString &key, const QString &def)
{
    const QVariant v = s.value(key);
    return v.userType() == QMetaType::QString ? v.toString() : def;
}

QRect readRect(const QSettings &s, const QString &key, const QRect &def)
{
    const QVariant v = s.value(key);
    return v.userType() == QMetaType::QRect ? v.toRect() : def;
}

// The text of a stored key sequence; empty for a missing key or another type.
QString readSequenceText(const QSettings &s, const QString &key)
{
    const QVariant v = s.value(key);
    if (v.userType() == QMetaType::QKeySequence)
        return v.value<QKeySequence>().toString(QKeySequence::NativeText);
    if (v.userType() == QMetaType::QString)
        return v.toString();
    return QString();
}

QKeySequence sequenceOrDefault(const QSettings &s, const QString &key, const QString &def)
{
    QString text = readSequenceText(s, key);
    if (text.isEmpty())
        text = def;
    return QKeySequence::fromString(text, QKeySequence::NativeText);
}

// A global hotkey as stored, or the default. A stored key that types or edits text without
// a modifier other than Shift is ignored: it would fire while the user types anywhere.
QKeySequence hotkeyOrDefault(const QSettings &s, const QString &key, const QString &def)
{
    const QKeySequence stored = sequenceOrDefault(s, key, def);
    if (!GlobalHotKey::isTypingKey(stored))
        return stored;
    qInfo().noquote() << "Settings: stored hotkey" << key << "=" << stored.toString()
                      << "ignored (a key that types or edits text needs a modifier other than "
                         "Shift), using"
                      << def;
    return QKeySequence::fromString(def, QKeySequence::NativeText);
}

QColor colorFromInt(int rgb)
{
    return QColor(QRgb(unsigned(rgb) & 0xffffffu));
}

int colorToInt(const QColor &c)
{
    return c.red() * 65536 + c.green() * 256 + c.blue();
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace

Settings::Settings(QObject *parent) : QObject(parent)
{
    // The hotkeys outlive this object: their users may still hold them at exit.
    for (GlobalHotKey *&hotkey : m_hotkeys)
        hotkey = new GlobalHotKey(QCoreApplication::instance());
    if (!Globals::instance()->isUninstall())
        load();
}

Settings::~Settings()
{
    if (!Globals::instance()->isUninstall())
        save();
    // The sequences are free again for whoever registers next.
    for (GlobalHotKey *hotkey : m_hotkeys)
        hotkey->releaseRegistration();
}

void Settings::setToolSizeDefault(int pixels)
{
    toolSize = pixels;
}

int Settings::toolSizeDefault()
{
    return toolSize.load();
}

const QList<int> &Settings::scaleFactors()
{
    static const QList<int> list{100, 125, 150, 200, 250, 300};
    return list;
}

QList<int> Settings::videoFpsChoices()
{
    return {15, 30, 60};
}

int Settings::scaleForDpi(double dpi)
{
    const QList<int> &list = scaleFactors();
    for (int i = 0; i + 1 < list.size(); ++i) {
        if (!(std::abs(list[i + 1] - dpi) < std::abs(list[i] - dpi)))
            return list[i];
    }
    return list.last();
}

int Settings::defaultScaleFactorForScreen()
{
    // Before the application exists, a short-lived one answers the screen query.
    std::unique_ptr<QGuiApplication> temporary;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "tavo";
        static char *argv[] = {name, nullptr};
        temporary = std::make_unique<QGuiApplication>(argc, argv);
    }
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return scaleFactors().first();
    return scaleForDpi(screen->physicalDotsPerInch());
}

int Settings::savedScaleFactor()
{
    QSettings s;
    s.beginGroup(kGroup);
    int factor = readInt(s, QStringLiteral("scaleFactor"), -1);
    if (factor < 0) {
        factor = defaultScaleFactorForScreen();
        qInfo() << "Calculating default default scale factor on first start" << factor;
        s.setValue(QStringLiteral("scaleFactor"), factor);
        s.sync();
    }
    return factor;
}

void Settings::load()
{
    QSettings &s = m_settings;
    s.beginGroup(kGroup);

    setLaunchOnStartup(readBool(s, QStringLiteral("launchOnStartup"), true));
    m_launchToTray = readBool(s, QStringLiteral("launchToTray"), true);
    m_minimizeToTray = readBool(s, QStringLiteral("minimizeToTray"), true);
    m_closeToTray = readBool(s, QStringLiteral("closeToTray"), true);
    m_defaultScale = readBool(s, QStringLiteral("defaultScale"), true);
    setScaleFactor(readInt(s, QStringLiteral("scaleFactor"), 100));

    m_recordingDir = readString(s, QStringLiteral("recordingDir"), desktopFolder());
    if (m_recordingDir.simplified().isEmpty())
        m_recordingDir = desktopFolder();
    m_recordingFrame = readRect(s, QStringLiteral("recordingFrame"), QRect(100, 100, 100, 100));
    m_recordingControlsPosition = readInt(s, QStringLiteral("recordingControlsPosition"), 3);

    // Registration order matters: of two equal sequences the later one fails.
    setShowMainWindowSequence(
        hotkeyOrDefault(s, QStringLiteral("showMainWindowSequence"), "CTRL+ALT+1"));
    setVideoRecordKeySequence(
        hotkeyOrDefault(s, QStringLiteral("videoRecordKeySequence"), "CTRL+SHIFT+`"));
    setCaptureFrameKeySequence(
        hotkeyOrDefault(s, QStringLiteral("captureFrameKeySequence"), "ALT+1"));
    setScreenshotsManagerKeySequence(
        hotkeyOrDefault(s, QStringLiteral("screenshotsManagerKeySequence"), "ALT+R"));
    setStartStopKeySequence(
        hotkeyOrDefault(s, QStringLiteral("startStopKeySequence"), "CTRL+ALT+W"));
    setWindowWithChatKeySequence(
        sequenceOrDefault(s, QStringLiteral("windowWithChatKeySequence"), "CTRL+ALT+Q"));
    {
        QKeySequence send =
            QKeySequence::fromString(readSequenceText(s, QStringLiteral("sendCommentKeySequence")),
                                     QKeySequence::NativeText);
        if (send.isEmpty())
            send = QKeySequence::fromString("CTRL+Enter", QKeySequence::NativeText);
        setSendCommentKeySequence(send);
    }

    // Present keys only: an absent one keeps the built-in value.
    const auto has = [&s](const char *key) { return s.contains(QLatin1String(key)); };
    if (has("showWhatItypeOnVideo"))
        m_showWhatItypeOnVideo = readBool(s, "showWhatItypeOnVideo", m_showWhatItypeOnVideo);
    if (has("showLastSelectedArea"))
        m_showLastSelectedArea = readBool(s, "showLastSelectedArea", m_showLastSelectedArea);
    if (has("effectOnVideo"))
        m_effectOnVideo = readInt(s, "effectOnVideo", m_effectOnVideo);
    if (has("videorecMaxFPS"))
        m_videorecMaxFPS = readInt(s, "videorecMaxFPS", m_videorecMaxFPS);
    if (has("screenCaptureMethod"))
        m_screenCaptureMethod = readInt(s, "screenCaptureMethod", m_screenCaptureMethod);
    if (has("allowHardwareAcceleratedVideoEncoding"))
        m_allowHardwareEncoding =
            readBool(s, "allowHardwareAcceleratedVideoEncoding", m_allowHardwareEncoding);
    if (has("allowMovingVideorecFrame")) {
        Globals *g = Globals::instance();
        g->setAllowMovingVideorecFrame(
            readBool(s, "allowMovingVideorecFrame", g->allowMovingVideorecFrame()));
    }
    if (has("showFloatingPanel"))
        setShowFloatingPanel(readBool(s, "showFloatingPanel", true));
    if (has("showHintAboutApp"))
        setShowHintAboutApp(readBool(s, "showHintAboutApp", true));
    if (has("showTimeTrackingElements"))
        setShowTimeTrackingElements(readBool(s, "showTimeTrackingElements", true));

    m_useAudioDevice = readBool(s, QStringLiteral("useAudioDevice"), false);
    m_useSystemAudioDevice = readBool(s, QStringLiteral("useSystemAudioDevice"), false);
    m_galleryVisibleAfterScreenshot =
        readInt(s, QStringLiteral("galleryVisibleAfterScreenshot"), 1);
    // Never record the microphone without a remembered device.
    m_lastAudioDevice = readString(s, QStringLiteral("lastAudioDevice"), QString());
    if (m_lastAudioDevice.isEmpty())
        m_useAudioDevice = false;
    m_skipVideoTimer = readInt(s, QStringLiteral("skipVideoTimer"), 0);
    if (has("screenGalleryGeometry"))
        m_screenGalleryGeometry = readRect(s, "screenGalleryGeometry", m_screenGalleryGeometry);
    m_screenshotItemsIndex = readInt(s, QStringLiteral("screenshotItemsIndex"), 0);
    m_screenshotThumbsIndex = readInt(s, QStringLiteral("screenshotThumbsIndex"), 2);

    s.beginGroup(kDrawerGroup);
    const int size = toolSizeDefault();
    setRectangleColor(colorFromInt(readInt(s, QStringLiteral("rectangleColor"), kDefaultColor)));
    setRectangleLineWidth(readInt(s, QStringLiteral("rectangleLineWidth"), size));
    setArrowColor(colorFromInt(readInt(s, QStringLiteral("arrowColor"), kDefaultColor)));
    setArrowLineWidth(readInt(s, QStringLiteral("arrowLineWidth"), size));
    setTextColor(colorFromInt(readInt(s, QStringLiteral("textColor"), kDefaultColor)));
    setTextSize(readInt(s, QStringLiteral("textSize"), size));
    setLineColor(colorFromInt(readInt(s, QStringLiteral("lineColor"), kDefaultColor)));
    setLineWidth(readInt(s, QStringLiteral("lineWidth"), size));
    setPolylineColor(colorFromInt(readInt(s, QStringLiteral("polylineColor"), kDefaultColor)));
    setPolylineWidth(readInt(s, QStringLiteral("polylineWidth"), size));
    s.endGroup();

    setAutoSelectPainterToolEnabled(
        readBool(s, QStringLiteral("autoSelectPainterToolEnabled"), false));
    setAutoSelectPainterTool(readInt(s, QStringLiteral("autoSelectPainterTool"), 0));
    s.endGroup();
}

void Settings::save()
{
    QSettings &s = m_settings;
    s.beginGroup(kGroup);
    s.setValue(QStringLiteral("launchOnStartup"), m_launchOnStartup);
    s.setValue(QStringLiteral("launchToTray"), m_launchToTray);
    s.setValue(QStringLiteral("minimizeToTray"), m_minimizeToTray);
    s.setValue(QStringLiteral("closeToTray"), m_closeToTray);
    s.setValue(QStringLiteral("recordingDir"), m_recordingDir);
    s.setValue(QStringLiteral("recordingFrame"), m_recordingFrame);
    s.setValue(QStringLiteral("startStopKeySequence"), m_startStopKeySequence);
    s.setValue(QStringLiteral("captureFrameKeySequence"), m_captureFrameKeySequence);
    s.setValue(QStringLiteral("screenshotsManagerKeySequence"), m_screenshotsManagerKeySequence);
    s.setValue(QStringLiteral("videoRecordKeySequence"), m_videoRecordKeySequence);
    s.setValue(QStringLiteral("showWhatItypeOnVideo"), m_showWhatItypeOnVideo.load());
    s.setValue(QStringLiteral("showLastSelectedArea"), m_showLastSelectedArea);
    s.setValue(QStringLiteral("effectOnVideo"), m_effectOnVideo);
    s.setValue(QStringLiteral("videorecMaxFPS"), m_videorecMaxFPS.load());
    s.setValue(QStringLiteral("screenCaptureMethod"), m_screenCaptureMethod);
    s.setValue(QStringLiteral("allowHardwareAcceleratedVideoEncoding"), m_allowHardwareEncoding);
    s.setValue(QStringLiteral("allowMovingVideorecFrame"),
               Globals::instance()->allowMovingVideorecFrame());
    s.setValue(QStringLiteral("showMainWindowSequence"), m_showMainWindowSequence);
    s.setValue(QStringLiteral("recordingControlsPosition"), m_recordingControlsPosition);
    s.setValue(QStringLiteral("windowWithChatKeySequence"), m_windowWithChatKeySequence);
    s.setValue(QStringLiteral("sendCommentKeySequence"), m_sendCommentKeySequence);
    s.setValue(QStringLiteral("useAudioDevice"), m_useAudioDevice);
    s.setValue(QStringLiteral("useSystemAudioDevice"), m_useSystemAudioDevice);
    s.setValue(QStringLiteral("galleryVisibleAfterScreenshot"), m_galleryVisibleAfterScreenshot);
    s.setValue(QStringLiteral("lastAudioDevice"), m_lastAudioDevice);
    s.setValue(QStringLiteral("skipVideoTimer"), m_skipVideoTimer);
    s.setValue(QStringLiteral("screenGalleryGeometry"), m_screenGalleryGeometry);
    s.setValue(QStringLiteral("screenshotItemsIndex"), m_screenshotItemsIndex);
    s.setValue(QStringLiteral("screenshotThumbsIndex"), m_screenshotThumbsIndex);
    s.setValue(QStringLiteral("defaultScale"), m_defaultScale);
    s.setValue(QStringLiteral("scaleFactor"), m_scaleFactor);
    s.remove(QStringLiteral("uiScaleFactor"));

    s.beginGroup(kDrawerGroup);
    s.setValue(QStringLiteral("rectangleColor"), colorToInt(m_rectangleColor));
    s.setValue(QStringLiteral("rectangleLineWidth"), m_rectangleLineWidth);
    s.setValue(QStringLiteral("arrowColor"), colorToInt(m_arrowColor));
    s.setValue(QStringLiteral("arrowLineWidth"), m_arrowLineWidth);
    s.setValue(QStringLiteral("textColor"), colorToInt(m_textColor));
    s.setValue(QStringLiteral("textSize"), m_textSize);
    s.setValue(QStringLiteral("lineColor"), colorToInt(m_lineColor));
    s.setValue(QStringLiteral("lineWidth"), m_lineWidth);
    s.setValue(QStringLiteral("polylineColor"), colorToInt(m_polylineColor));
    s.setValue(QStringLiteral("polylineWidth"), m_polylineWidth);
    s.endGroup();

    s.setValue(QStringLiteral("autoSelectPainterToolEnabled"), m_autoSelectPainterToolEnabled);
    s.setValue(QStringLiteral("autoSelectPainterTool"), m_autoSelectPainterTool);
    s.setValue(QStringLiteral("separateChatTrayIcon"), m_separateChatTrayIcon);
    s.setValue(QStringLiteral("showTimeTrackingElements"), m_showTimeTrackingElements);
    s.setValue(QStringLiteral("showFloatingPanel"), m_showFloatingPanel);
    s.setValue(QStringLiteral("showHintAboutApp"), m_showHintAboutApp);
    s.endGroup();
    s.sync();
}

void Settings::setLaunchOnStartup(bool on)
{
    m_launchOnStartup = on;
    Autostart().setAutostart(on);
}

void Settings::setScaleFactor(int percent)
{
    m_scaleFactor = percent > scaleFactors().last() ? defaultScaleFactorForScreen() : percent;
}

QString Settings::trayShortcutText(const QKeySequence &seq)
{
    return seq.toString(QKeySequence::PortableText).toUpper();
}

int Settings::failedHotkeyCount() const
{
    int failed = 0;
    for (bool ok : m_hotkeyOk)
        failed += ok ? 0 : 1;
    return failed;
}

void Settings::applyHotkey(Hotkey hotkey, QKeySequence &stored, const QKeySequence &seq)
{
    const QString text = seq.toString(QKeySequence::PortableText);
    const bool ascii =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
    if (!ascii) {
        // The previous shortcut keeps working.
        m_hotkeyOk[hotkey] = false;
        emit hotkeysUpdated();
        return;
    }
    const bool ok = m_hotkeys[hotkey]->setShortcut(text.toUpper());
    m_hotkeyOk[hotkey] = ok;
    if (ok) {
        stored = seq;
        if (hotkey != ScreenshotsManager)
            emit trayShortcutTextChanged(hotkey, text.toUpper());
        pushIfSyncing();
    }
    emit hotkeysUpdated();
}

void Settings::setShowMainWindowSequence(const QKeySequence &seq)
{
    applyHotkey(ShowMainWindow, m_showMainWindowSequence, seq);
}

void Settings::setVideoRecordKeySequence(const QKeySequence &seq)
{
    applyHotkey(VideoRecord, m_videoRecordKeySequence, seq);
}

void Settings::setCaptureFrameKeySequence(const QKeySequence &seq)
{
    applyHotkey(CaptureFrame, m_captureFrameKeySequence, seq);
}

void Settings::setScreenshotsManagerKeySequence(const QKeySequence &seq)
{
    applyHotkey(ScreenshotsManager, m_screenshotsManagerKeySequence, seq);
}

void Settings::setStartStopKeySequence(const QKeySequence &seq)
{
    applyHotkey(StartStop, m_startStopKeySequence, seq);
}

void Settings::setSendCommentKeySequence(const QKeySequence &seq)
{
    m_sendCommentKeySequence = seq;
    pushIfSyncing();
}

void Settings::setBackgroundImage(const QString &image)
{
    m_backgroundImage = image;
    pushIfSyncing();
}

void Settings::setShowWhatItypeOnVideo(bool on)
{
    m_showWhatItypeOnVideo = on;
    pushIfSyncing();
}

void Settings::setVideorecMaxFPS(int fps)
{
    m_videorecMaxFPS = fps;
    save();
}

void Settings::setShowLastSelectedArea(bool on)
{
    m_showLastSelectedArea = on;
    pushIfSyncing();
}

void Settings::setEffectOnVideo(int effect)
{
    m_effectOnVideo = effect;
    pushIfSyncing();
}

void Settings::setScreenCaptureMethod(int method)
{
    m_screenCaptureMethod = method;
    save();
}

void Settings::setAllowHardwareAcceleratedVideoEncoding(bool on)
{
    m_allowHardwareEncoding = on;
    save();
}

void Settings::setShowFloatingPanel(bool on)
{
    m_showFloatingPanel = on;
    pushIfSyncing();
}

void Settings::setShowHintAboutApp(bool on)
{
    m_showHintAboutApp = on;
    pushIfSyncing();
}

void Settings::setShowTimeTrackingElements(bool on)
{
    m_showTimeTrackingElements = on;
    emit showTimeTrackingElementsChanged();
    pushIfSyncing();
}

// A value that does not change is not pushed: every new capture overlay sets its tools
// from these values, and the drawer and its signal both set a changed one.
#define TAVO_PUSHING_SETTER(Name, member, Type)                                                    \
    void Settings::set##Name(Type value)                                                           \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        pushIfSyncing();                                                                           \
    }

TAVO_PUSHING_SETTER(RectangleColor, m_rectangleColor, const QColor &)
TAVO_PUSHING_SETTER(RectangleLineWidth, m_rectangleLineWidth, int)
TAVO_PUSHING_SETTER(ArrowColor, m_arrowColor, const QColor &)
TAVO_PUSHING_SETTER(ArrowLineWidth, m_arrowLineWidth, int)
TAVO_PUSHING_SETTER(TextColor, m_textColor, const QColor &)
TAVO_PUSHING_SETTER(TextSize, m_textSize, int)
TAVO_PUSHING_SETTER(LineColor, m_lineColor, const QColor &)
TAVO_PUSHING_SETTER(LineWidth, m_lineWidth, int)
TAVO_PUSHING_SETTER(PolylineColor, m_polylineColor, const QColor &)
TAVO_PUSHING_SETTER(PolylineWidth, m_polylineWidth, int)
TAVO_PUSHING_SETTER(AutoSelectPainterTool, m_autoSelectPainterTool, int)

#undef TAVO_PUSHING_SETTER

void Settings::setAllowContinuousRecord(bool on)
{
    if (m_allowContinuousRecord == on)
        return;
    m_allowContinuousRecord = on;
    emit allowContinuousRecordChanged();
}

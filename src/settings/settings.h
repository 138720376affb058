#pragma once

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSettings>
#include <QString>

#include <atomic>

class GlobalHotKey;
class PutSettingsAPI;
class QJsonArray;

// The user's preferences: group "AppSettings" of the settings file, with the capture
// editor's tools in its subgroup "DrawerSettings". Loaded once at construction and written
// by save() (and by the destructor). Lives on the GUI thread; the two values the capture
// threads read for every frame are atomic.
class Settings : public QObject
{
    Q_OBJECT
public:
    // The five global hotkeys.
    enum Hotkey
    {
        StartStop,
        CaptureFrame,
        ScreenshotsManager,
        VideoRecord,
        ShowMainWindow
    };
    Q_ENUM(Hotkey)

    explicit Settings(QObject *parent = nullptr);
    ~Settings() override;

    void load();
    void save();

    // The stored interface scale; on the first start it is chosen from the screen and stored.
    static int savedScaleFactor();
    // The scale of the list nearest to the primary screen's physical DPI (a tie goes down).
    static int defaultScaleFactorForScreen();
    static int scaleForDpi(double dpi);
    static const QList<int> &scaleFactors();
    static QList<int> videoFpsChoices();

    // The default width and text size of the drawing tools: the interface metric for 10 px.
    // Start-up sets it once the interface metrics are known.
    static void setToolSizeDefault(int pixels);
    static int toolSizeDefault();
    // How a hotkey reads in the tray menu: portable form, upper case.
    static QString trayShortcutText(const QKeySequence &seq);

    // The five hotkeys live as long as the application object; a failed setter leaves its
    // hotkey as it was and clears only its flag.
    GlobalHotKey *hotKey(Hotkey hotkey) const { return m_hotkeys[hotkey]; }
    GlobalHotKey *startStopHotKey() const { return m_hotkeys[StartStop]; }
    GlobalHotKey *captureFrameHotKey() const { return m_hotkeys[CaptureFrame]; }
    GlobalHotKey *screenshotsManagerHotKey() const { return m_hotkeys[ScreenshotsManager]; }
    GlobalHotKey *videoRecordHotKey() const { return m_hotkeys[VideoRecord]; }
    GlobalHotKey *showMainWindowHotKey() const { return m_hotkeys[ShowMainWindow]; }
    bool isStartStopHotkeyRegistered() const { return m_hotkeyOk[StartStop]; }
    bool isCaptureFrameHotkeyRegistered() const { return m_hotkeyOk[CaptureFrame]; }
    bool isScreenshotsManagerHotkeyRegistered() const { return m_hotkeyOk[ScreenshotsManager]; }
    bool isVideoRecordHotkeyRegistered() const { return m_hotkeyOk[VideoRecord]; }
    bool isShowMainWindowHotkeyRegistered() const { return m_hotkeyOk[ShowMainWindow]; }
    bool isWindowWithChatHotkeyRegistered() const { return true; }
    // How many of the five flags are false.
    int failedHotkeyCount() const;

    bool launchOnStartup() const { return m_launchOnStartup; }
    void setLaunchOnStartup(bool on);
    bool launchToTray() const { return m_launchToTray; }
    void setLaunchToTray(bool on) { m_launchToTray = on; }
    bool minimizeToTray() const { return m_minimizeToTray; }
    void setMinimizeToTray(bool on) { m_minimizeToTray = on; }
    bool closeToTray() const { return m_closeToTray; }
    void setCloseToTray(bool on) { m_closeToTray = on; }
    bool defaultScale() const { return m_defaultScale; }
    void setDefaultScale(bool on) { m_defaultScale = on; }
    int scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(int percent);
    QString recordingDir() const { return m_recordingDir; }
    void setRecordingDir(const QString &dir) { m_recordingDir = dir; }
    QRect recordingFrame() const { return m_recordingFrame; }
    void setRecordingFrame(const QRect &rect) { m_recordingFrame = rect; }
    int recordingControlsPosition() const { return m_recordingControlsPosition; }
    void setRecordingControlsPosition(int pos) { m_recordingControlsPosition = pos; }

    QKeySequence showMainWindowSequence() const { return m_showMainWindowSequence; }
    void setShowMainWindowSequence(const QKeySequence &seq);
    QKeySequence videoRecordKeySequence() const { return m_videoRecordKeySequence; }
    void setVideoRecordKeySequence(const QKeySequence &seq);
    QKeySequence captureFrameKeySequence() const { return m_captureFrameKeySequence; }
    void setCaptureFrameKeySequence(const QKeySequence &seq);
    QKeySequence screenshotsManagerKeySequence() const { return m_screenshotsManagerKeySequence; }
    void setScreenshotsManagerKeySequence(const QKeySequence &seq);
    QKeySequence startStopKeySequence() const { return m_startStopKeySequence; }
    void setStartStopKeySequence(const QKeySequence &seq);
    QKeySequence windowWithChatKeySequence() const { return m_windowWithChatKeySequence; }
    void setWindowWithChatKeySequence(const QKeySequence &) {}
    QKeySequence sendCommentKeySequence() const { return m_sendCommentKeySequence; }
    void setSendCommentKeySequence(const QKeySequence &seq);
    // The background chosen during this run ("rgb(...)" or a picture path); not stored.
    QString backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QString &image);

    // Read by the capture threads while recording.
    bool showWhatItypeOnVideo() const { return m_showWhatItypeOnVideo.load(); }
    void setShowWhatItypeOnVideo(bool on);
    int videorecMaxFPS() const { return m_videorecMaxFPS.load(); }
    void setVideorecMaxFPS(int fps);

    bool showLastSelectedArea() const { return m_showLastSelectedArea; }
    void setShowLastSelectedArea(bool on);
    int effectOnVideo() const { return m_effectOnVideo; }
    void setEffectOnVideo(int effect);
    int screenCaptureMethod() const { return m_screenCaptureMethod; }
    void setScreenCaptureMethod(int method);
    bool allowHardwareAcceleratedVideoEncoding() const { return m_allowHardwareEncoding; }
    void setAllowHardwareAcceleratedVideoEncoding(bool on);

    bool showFloatingPanel() const { return m_showFloatingPanel; }
    void setShowFloatingPanel(bool on);
    bool showHintAboutApp() const { return m_showHintAboutApp; }
    void setShowHintAboutApp(bool on);
    bool showTimeTrackingElements() const { return m_showTimeTrackingElements; }
    void setShowTimeTrackingElements(bool on);

    bool useAudioDevice() const { return m_useAudioDevice; }
    void setUseAudioDevice(bool on) { m_useAudioDevice = on; }
    bool useSystemAudioDevice() const { return m_useSystemAudioDevice; }
    void setUseSystemAudioDevice(bool on) { m_useSystemAudioDevice = on; }
    int galleryVisibleAfterScreenshot() const { return m_galleryVisibleAfterScreenshot; }
    void setGalleryVisibleAfterScreenshot(int v) { m_galleryVisibleAfterScreenshot = v; }
    QString lastAudioDevice() const { return m_lastAudioDevice; }
    void setLastAudioDevice(const QString &device) { m_lastAudioDevice = device; }
    int skipVideoTimer() const { return m_skipVideoTimer; }
    void setSkipVideoTimer(int v) { m_skipVideoTimer = v; }
    QRect screenGalleryGeometry() const { return m_screenGalleryGeometry; }
    void setScreenGalleryGeometry(const QRect &rect) { m_screenGalleryGeometry = rect; }
    int screenshotItemsIndex() const { return m_screenshotItemsIndex; }
    void setScreenshotItemsIndex(int v) { m_screenshotItemsIndex = v; }
    int screenshotThumbsIndex() const { return m_screenshotThumbsIndex; }
    void setScreenshotThumbsIndex(int v) { m_screenshotThumbsIndex = v; }

    QColor rectangleColor() const { return m_rectangleColor; }
    void setRectangleColor(const QColor &c);
    int rectangleLineWidth() const { return m_rectangleLineWidth; }
    void setRectangleLineWidth(int w);
    QColor arrowColor() const { return m_arrowColor; }
    void setArrowColor(const QColor &c);
    int arrowLineWidth() const { return m_arrowLineWidth; }
    void setArrowLineWidth(int w);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &c);
    int textSize() const { return m_textSize; }
    void setTextSize(int size);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &c);
    int lineWidth() const { return m_lineWidth; }
    void setLineWidth(int w);
    QColor polylineColor() const { return m_polylineColor; }
    void setPolylineColor(const QColor &c);
    int polylineWidth() const { return m_polylineWidth; }
    void setPolylineWidth(int w);

    bool autoSelectPainterToolEnabled() const { return m_autoSelectPainterToolEnabled; }
    void setAutoSelectPainterToolEnabled(bool on) { m_autoSelectPainterToolEnabled = on; }
    int autoSelectPainterTool() const { return m_autoSelectPainterTool; }
    void setAutoSelectPainterTool(int tool);

    // Kept in memory only.
    bool showChannelsArchive() const { return m_showChannelsArchive; }
    void setShowChannelsArchive(bool on) { m_showChannelsArchive = on; }
    bool allowContinuousRecord() const { return m_allowContinuousRecord; }
    void setAllowContinuousRecord(bool on);
    bool unreadsIncludeMutedChats() const { return m_unreadsIncludeMutedChats; }
    bool separateChatTrayIcon() const { return m_separateChatTrayIcon; }

    // Synchronisation of the shared settings with the service (off at start-up).
    void setServerSyncEnabled(bool on);
    bool isServerSyncEnabled() const { return m_putSettingsApi != nullptr; }
    // Pushes all shared values when synchronisation is on; a change made while a
    // push is in flight is pushed again after its reply.
    void syncToServer();
    // Applies the service's "client_settings" array (without pushing back).
    void applyServerSettings(const QJsonArray &clientSettings);

signals:
    void hotkeysUpdated();
    void unreadsIncludeMutedChatsChanged();
    void separateChatTrayIconChanged();
    void keepChatAlwaysOnTopChanged();
    void showTimeTrackingElementsChanged();
    void allowContinuousRecordChanged();
    // A hotkey's text for the tray menu changed (hotkey: a Settings::Hotkey; the text in
    // upper case, e.g. "CTRL+ALT+W"). The tray actions take their texts from here.
    void trayShortcutTextChanged(int hotkey, const QString &text);

private:
    // Every setter that the service shares with this program ends here.
    void pushIfSyncing();
    void applyHotkey(Hotkey hotkey, QKeySequence &stored, const QKeySequence &seq);

    QSettings m_settings;

    static constexpr int hotkeyCount = ShowMainWindow + 1;
    GlobalHotKey *m_hotkeys[hotkeyCount] = {};
    bool m_hotkeyOk[hotkeyCount] = {};

    bool m_launchOnStartup = false;
    bool m_launchToTray = false;
    bool m_minimizeToTray = false;
    bool m_closeToTray = false;
    bool m_defaultScale = false;
    int m_scaleFactor = 0;
    QString m_recordingDir;
    QRect m_recordingFrame;
    int m_recordingControlsPosition = 0;

    QKeySequence m_showMainWindowSequence;
    QKeySequence m_videoRecordKeySequence;
    QKeySequence m_captureFrameKeySequence;
    QKeySequence m_screenshotsManagerKeySequence;
    QKeySequence m_startStopKeySequence;
    QKeySequence m_windowWithChatKeySequence;
    QKeySequence m_sendCommentKeySequence;
    QString m_backgroundImage;

    std::atomic<bool> m_showWhatItypeOnVideo{true};
    std::atomic<int> m_videorecMaxFPS{60};
    bool m_showLastSelectedArea = true;
    int m_effectOnVideo = 0;
    int m_screenCaptureMethod = 0;
    bool m_allowHardwareEncoding = false;

    bool m_showFloatingPanel = true;
    bool m_showHintAboutApp = true;
    bool m_showTimeTrackingElements = true;

    bool m_useAudioDevice = false;
    bool m_useSystemAudioDevice = false;
    int m_galleryVisibleAfterScreenshot = 1;
    QString m_lastAudioDevice;
    int m_skipVideoTimer = 0;
    QRect m_screenGalleryGeometry;
    int m_screenshotItemsIndex = 0;
    int m_screenshotThumbsIndex = 2;

    QColor m_rectangleColor;
    int m_rectangleLineWidth = 0;
    QColor m_arrowColor;
    int m_arrowLineWidth = 0;
    QColor m_textColor;
    int m_textSize = 0;
    QColor m_lineColor;
    int m_lineWidth = 0;
    QColor m_polylineColor;
    int m_polylineWidth = 0;

    bool m_autoSelectPainterToolEnabled = false;
    int m_autoSelectPainterTool = 0;

    bool m_showChannelsArchive = true;
    bool m_allowContinuousRecord = false;
    bool m_unreadsIncludeMutedChats = false;
    bool m_separateChatTrayIcon = false;

    PutSettingsAPI *m_putSettingsApi = nullptr;
    bool m_pushPending = false;
};

#pragma once

#include <QString>

class QAction;

// The shared actions of the tray menu and the windows: one object per command, so
// enabling or relabelling it shows everywhere. Four texts carry the current hotkey.
class TrayActions
{
public:
    TrayActions();
    ~TrayActions();
    TrayActions(const TrayActions &) = delete;
    TrayActions &operator=(const TrayActions &) = delete;

    QAction *showMainWindow() const { return m_showMainWindow; }
    QAction *startStop() const { return m_startStop; }
    QAction *makeScreenshot() const { return m_makeScreenshot; }
    QAction *captureVideo() const { return m_captureVideo; }
    QAction *saveLastScreenRecording() const { return m_saveLastScreenRecording; }
    QAction *continuousRecording() const { return m_continuousRecording; }
    QAction *quit() const { return m_quit; }
    QAction *logout() const { return m_logout; }

    // The hotkey's text as the settings give it (native form, upper case).
    void setShowMainWindowShortcutText(const QString &text);
    void setStartStopShortcutText(const QString &text);
    void setScreenshotShortcutText(const QString &text);
    void setVideoShortcutText(const QString &text);

private:
    QAction *m_showMainWindow;
    QAction *m_startStop;
    QAction *m_makeScreenshot;
    QAction *m_captureVideo;
    QAction *m_saveLastScreenRecording;
    QAction *m_continuousRecording;
    QAction *m_quit;
    QAction *m_logout;
};

#pragma once

#include <QByteArray>

class QSettings;
class SingleApplication;

// The main-process role of the executable (started by the launcher with "--main-process"):
// one instance per user, the restart hand-over, then the GUI or a message to the
// running instance. Returns the process exit code.
int runMainProcess(int argc, char **argv);

// Ends the process with the code once runMainProcess has returned, without the exit
// handlers: the process's temporary folder goes, and the output is flushed.
[[noreturn]] void endMainProcess(int code);

// Fonts, logging, metrics, the hidden-start decision and the update gate, then the
// event loop and the orderly end of the run. Returns the event loop's result.
int runApplication(SingleApplication &app);

// Removes the user's data folder, the autostart entry and the settings.
void uninstallCleanup();

// ---- Start-up decisions ----

// The application font's pixel size for an interface scale in percent; 0 (leave the
// font's size as it is) for a scale the table does not hold.
int startupFontPixelSize(int scaleFactor);
// The value of QT_FONT_DPI for an interface scale in percent.
QByteArray startupFontDpi(int scaleFactor);

struct HiddenStart
{
    bool hideNow = false;     // the window starts hidden (and so does an update's restart)
    bool startHidden = false; // the process flag after the decision
};
// Hidden when asked for, or when started with the session while the user wants the tray;
// a start forced hidden by the last update is hidden as well.
HiddenStart decideHiddenStart(bool startHiddenOption, bool autostart, bool launchOnStartup,
                              bool launchToTray, bool forceHidden);

// The "forceHiddenStart" mark an update leaves for the next start: read once, and
// removed by the start that honoured it.
bool forceHiddenStart(const QSettings &settings);
void clearForceHiddenStart(QSettings &settings);

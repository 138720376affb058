#pragma once

class SingleApplication;

// The main-process role of the executable (started by the launcher with "--main-process"):
// one instance per user, the restart hand-over, then the GUI or a message to the
// running instance. Returns the process exit code.
int runMainProcess(int argc, char **argv);

// Fonts, logging, metrics, the hidden-start decision and the update gate, then the
// event loop and the orderly end of the run. Returns the event loop's result.
int runApplication(SingleApplication &app);

// Removes the user's data folder, the autostart entry and the settings.
void uninstallCleanup();

#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QIODevice;

// The same executable plays two roles: without the marker it is a launcher that starts
// itself again as the main process and relays the child's console output.

// The launcher's process id, given to the main process in its environment: the main
// process asks to be ended with SIGTERM when its launcher goes.
constexpr char launcherPidVariable[] = "TAVO_LAUNCHER_PID";

// True when any element of the raw argument vector (argv[0] included) contains
// "main-process" (case-sensitive).
bool isMainProcessRole(int argc, char **argv);

// Empty when the text matches one of the media library's console banner lines, else the
// text unchanged.
QString filterPlayerBanner(const QString &text);

// The main process's arguments: the launcher's own without the program path, then
// "--main-process", then "-platform" "xcb" for a Wayland session (any letter case).
QStringList mainProcessArguments(const QStringList &launcherArguments, const QString &sessionType);

// The environment with LD_LIBRARY_PATH and QT_QPA_PLATFORM_PLUGIN_PATH pointing into appDir.
QProcessEnvironment mainProcessEnvironment(QProcessEnvironment environment, const QString &appDir);

// Renames "tavo.desktop" of an earlier installation to "tavo_app.desktop" in the
// applications folder; nothing changes when the rename fails.
bool renameOldDesktopEntry(const QString &applicationsDir);

// Appends chunk to pending and returns its complete lines minus NUL bytes and banner lines;
// a partial last line stays in pending, unless atEnd or it grew past the line limit.
QByteArray takeRelayLines(QByteArray &pending, const QByteArray &chunk, bool atEnd);

// The launcher role: a console application running the main process to its end.
int runLauncher(int argc, char **argv);

// Runs one child process and relays its output, line by line, to two devices.
// finished() follows exactly once: with the child's exit code, 128 + the signal number
// after a crash, or StartFailedExitCode when the program could not be started.
class Launcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int StartFailedExitCode = 127;

    Launcher(QIODevice *out, QIODevice *err, QObject *parent = nullptr);

    void start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment, const QString &workingDirectory);
    // Passes an end signal on to the running child with the relay value (see
    // SystemEndWatcher); false when no child runs.
    bool relaySignal(int signal, int value);

signals:
    void finished(int exitCode);

private:
    void relay(QProcess::ProcessChannel channel, bool atEnd);
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void finish(int exitCode);

    QProcess *m_process;
    QIODevice *m_out;
    QIODevice *m_err;
    QByteArray m_pendingOut;
    QByteArray m_pendingErr;
    bool m_done = false;
};

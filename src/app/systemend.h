#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP, as the system sends them at a logout, a shutdown or from a
// terminal, reach the event loop through a pipe instead of ending the process where it
// stands. The first asks for the orderly end; a later one that another process sent asks
// to end at once. One watcher per process; it puts the earlier handlers back when it goes.
//
// endRequested and endNow are emitted one record at a time, before the next record is
// read: what a direct connection to endRequested does is done before any later signal
// of the same read can end the process.
class SystemEndWatcher : public QObject
{
    Q_OBJECT
public:
    enum class Action
    {
        Ignore,
        EndAsQuit,
        EndNow
    };
    // Who sent a signal.
    enum class Origin
    {
        // Another process, or the kernel for a terminal.
        Another,
        // The launcher that started this process, passing on what it had.
        Launcher,
        // This process itself (GLib raises SIGTERM when its session bus connection closes).
        Itself,
        // The kernel, because the launcher this process ends with is gone.
        ParentGone
    };
    // From the signal's information: `launcher` is the parent this process ends with (0:
    // none), `parentNow` the parent it has when the signal is read.
    static Origin originOf(int code, int pid, int self, int launcher, int parentNow);
    // What a signal asks for. `relay` is the value the launcher queues with the signals it
    // passes on (1: its first, 2: a later one). Only another process's signal, or the
    // launcher's second, ends at once.
    // A SIGHUP while the end is under way changes nothing: a session's end sends it
    // right after SIGTERM. Nor does the one SIGTERM or SIGINT after an end that no other
    // process's SIGTERM or SIGINT asked for (`copyDue`): the system hands a process's
    // signals to any of its threads, so a session's SIGTERM and SIGHUP reach the pipe in
    // either order, and the session's SIGTERM may come after the one GLib raised. A relay
    // of a signal the process may have had itself (a terminal's Ctrl+C reaches both) does
    // not count twice.
    static Action decide(bool ending, int signal, Origin origin, int relay = 0,
                         bool copyDue = false);
    // The relay value for signals the launcher passes on.
    static int relayValue(Action action) { return action == Action::EndNow ? 2 : 1; }

    explicit SystemEndWatcher(QObject *parent = nullptr);
    ~SystemEndWatcher() override;

    bool isInstalled() const { return m_notifier != nullptr; }
    // An orderly end was asked for (also before the event loop ran).
    bool isEnding() const { return m_ending; }
    // The session manager's request to save: the same orderly end, with its own name.
    void requestEnd(const char *why);
    // This process ends with `launcher`, its parent: the kernel sends SIGTERM when it is
    // gone (also when it went before this call). That SIGTERM never counts as a second.
    void endWithParent(qint64 launcher);

    static const char *signalName(int signal);

signals:
    void endRequested(int signal);
    void endNow(int signal);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
    bool m_ending = false;
    // The end under way was not asked for by another process's SIGTERM or SIGINT.
    bool m_copyDue = false;
    qint64 m_launcher = 0;
};

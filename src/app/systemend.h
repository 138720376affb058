#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP, as the system sends them at a logout, a shutdown or from a
// terminal, reach the event loop through a pipe instead of ending the process where it
// stands. The first asks for the orderly end; a later one asks to end at once. One
// watcher per process; it puts the earlier handlers back when it goes.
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
    // What a signal asks for. `relay` is the value the launcher queues with the signals it
    // passes on (1: its first, 2: a later one), 0 for a signal sent by anyone else.
    // A SIGHUP while the end is under way changes nothing: a session's end sends it
    // right after SIGTERM. Nor does the one SIGTERM or SIGINT after an end that only a
    // SIGHUP asked for (`hangUpOnly`): the system hands a process's signals to any of its
    // threads, so a session's SIGTERM and SIGHUP reach the pipe in either order. A relay of
    // a signal the process may have had itself (a terminal's Ctrl+C reaches both) does not
    // count twice.
    static Action decide(bool ending, int signal, int relay, bool hangUpOnly = false);
    // The relay value for signals the launcher passes on.
    static int relayValue(Action action) { return action == Action::EndNow ? 2 : 1; }

    explicit SystemEndWatcher(QObject *parent = nullptr);
    ~SystemEndWatcher() override;

    bool isInstalled() const { return m_notifier != nullptr; }
    // An orderly end was asked for (also before the event loop ran).
    bool isEnding() const { return m_ending; }
    // The session manager's request to save: the same orderly end, with its own name.
    void requestEnd(const char *why);

    static const char *signalName(int signal);

signals:
    void endRequested(int signal);
    void endNow(int signal);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
    bool m_ending = false;
    // The end under way was asked for by SIGHUP alone.
    bool m_hangUpOnly = false;
};

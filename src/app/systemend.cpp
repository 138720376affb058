#include "app/systemend.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int s_endPipe[2] = {-1, -1};
const int s_endSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction s_earlierActions[3];

struct SignalRecord
{
    int signal;
    int code;
    int pid;
    int value;
};

// Async-signal-safe: one write of a record smaller than PIPE_BUF.
void onEndSignal(int signal, siginfo_t *info, void *)
{
    const int saved = errno;
    SignalRecord r{signal, info ? info->si_code : 0, info ? int(info->si_pid) : 0, 0};
    if (info && info->si_code == SI_QUEUE)
        r.value = info->si_value.sival_int;
    const ssize_t n = ::write(s_endPipe[1], &r, sizeof r);
    (void)n;
    errno = saved;
}

const char *originNote(SystemEndWatcher::Origin origin)
{
    switch (origin) {
    case SystemEndWatcher::Origin::Itself:
        return " (raised by this process)";
    case SystemEndWatcher::Origin::ParentGone:
        return " (the launcher is gone)";
    case SystemEndWatcher::Origin::Another:
    case SystemEndWatcher::Origin::Launcher:
        break;
    }
    return "";
}

} // namespace

SystemEndWatcher::Origin SystemEndWatcher::originOf(int code, int pid, int self, int launcher,
                                                    int parentNow)
{
    if (pid == self)
        return Origin::Itself;
    // A relay is the launcher's also when it is read after the launcher has gone.
    if (code == SI_QUEUE && (pid == parentNow || (launcher > 0 && pid == launcher)))
        return Origin::Launcher;
    // The kernel sends the parent-death signal as if the parent had sent it.
    if (launcher > 0 && pid == launcher && code != SI_QUEUE && parentNow != launcher)
        return Origin::ParentGone;
    return Origin::Another;
}

SystemEndWatcher::Action SystemEndWatcher::decide(bool ending, int signal, Origin origin, int relay,
                                                  bool copyDue)
{
    switch (origin) {
    case Origin::Launcher:
        if (relay >= 2)
            return Action::EndNow;
        return ending ? Action::Ignore : Action::EndAsQuit;
    case Origin::Itself:
    case Origin::ParentGone:
        return ending ? Action::Ignore : Action::EndAsQuit;
    case Origin::Another:
        break;
    }
    if (!ending)
        return Action::EndAsQuit;
    return signal == SIGHUP || copyDue ? Action::Ignore : Action::EndNow;
}

const char *SystemEndWatcher::signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

SystemEndWatcher::SystemEndWatcher(QObject *parent) : QObject(parent)
{
    if (s_endPipe[0] >= 0 || ::pipe2(s_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "SystemEndWatcher: cannot watch for the system's end signals";
        return;
    }
    m_notifier = new QSocketNotifier(s_endPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SystemEndWatcher::readSignals);
    struct sigaction action = {};
    action.sa_sigaction = onEndSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i)
        ::sigaction(s_endSignals[i], &action, &s_earlierActions[i]);
}

SystemEndWatcher::~SystemEndWatcher()
{
    if (!m_notifier)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(s_endSignals[i], &s_earlierActions[i], nullptr);
    delete m_notifier;
    ::close(s_endPipe[0]);
    ::close(s_endPipe[1]);
    s_endPipe[0] = s_endPipe[1] = -1;
}

void SystemEndWatcher::requestEnd(const char *why)
{
    if (m_ending)
        return;
    qInfo() << "SystemEndWatcher:" << why << "- ending as Quit does";
    m_ending = true;
    // The session's SIGTERM may follow its request.
    m_copyDue = true;
    emit endRequested(0);
}

void SystemEndWatcher::endWithParent(qint64 launcher)
{
    m_launcher = launcher;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The launcher may have gone before the line above.
    if (qint64(::getppid()) != launcher)
        ::kill(::getpid(), SIGTERM);
}

void SystemEndWatcher::readSignals()
{
    SignalRecord r;
    while (::read(s_endPipe[0], &r, sizeof r) == ssize_t(sizeof r)) {
        const Origin origin =
            originOf(r.code, r.pid, int(::getpid()), int(m_launcher), int(::getppid()));
        const bool relayed = origin == Origin::Launcher;
        const Action action = decide(m_ending, r.signal, origin, relayed ? r.value : 0, m_copyDue);
        if (m_ending && origin == Origin::Another && r.signal != SIGHUP)
            m_copyDue = false;
        const QString name = QString::fromLatin1(signalName(r.signal)) +
                             (relayed ? QStringLiteral(" (relayed)") : QString());
        const char *note = originNote(origin);
        switch (action) {
        case Action::Ignore:
            qInfo().noquote() << "SystemEndWatcher:" << name
                              << QStringLiteral("while ending, nothing more to do") +
                                     QLatin1String(note);
            break;
        case Action::EndAsQuit:
            qInfo().noquote() << "SystemEndWatcher:" << name
                              << QStringLiteral("- ending as Quit does") + QLatin1String(note);
            m_ending = true;
            m_copyDue = r.signal == SIGHUP || origin != Origin::Another;
            emit endRequested(r.signal);
            break;
        case Action::EndNow:
            qInfo().noquote() << "SystemEndWatcher:" << name << "again - ending at once";
            m_ending = true;
            emit endNow(r.signal);
            break;
        }
    }
}

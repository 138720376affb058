#include "app/systemend.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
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

} // namespace

SystemEndWatcher::Action SystemEndWatcher::decide(bool ending, int signal, int relay,
                                                  bool hangUpOnly)
{
    if (relay >= 2)
        return Action::EndNow;
    if (relay == 1)
        return ending ? Action::Ignore : Action::EndAsQuit;
    if (!ending)
        return Action::EndAsQuit;
    return signal == SIGHUP || hangUpOnly ? Action::Ignore : Action::EndNow;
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
    m_hangUpOnly = false;
    emit endRequested(0);
}

void SystemEndWatcher::readSignals()
{
    SignalRecord r;
    while (::read(s_endPipe[0], &r, sizeof r) == ssize_t(sizeof r)) {
        // Only the launcher that started this process relays with a value.
        const bool relayed = r.code == SI_QUEUE && r.pid == int(::getppid());
        const Action action = decide(m_ending, r.signal, relayed ? r.value : 0, m_hangUpOnly);
        if (m_ending && r.signal != SIGHUP)
            m_hangUpOnly = false;
        const QString name = QString::fromLatin1(signalName(r.signal)) +
                             (relayed ? QStringLiteral(" (relayed)") : QString());
        switch (action) {
        case Action::Ignore:
            qInfo().noquote() << "SystemEndWatcher:" << name << "while ending, nothing more to do";
            break;
        case Action::EndAsQuit:
            qInfo().noquote() << "SystemEndWatcher:" << name << "- ending as Quit does";
            m_ending = true;
            m_hangUpOnly = r.signal == SIGHUP;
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

#include "inputprobe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

InputProbe::InputProbe(const QElapsedTimer *clock) : m_clock(clock)
{
    if (::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InputProbe::read);
    const int out = m_fds[1];
    m_writer = std::thread([this, out] {
        while (!m_stop) {
            const qint64 sent = m_clock->nsecsElapsed();
            // A full pipe drops the probe, not the bench.
            (void)!::write(out, &sent, sizeof sent);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

InputProbe::~InputProbe()
{
    m_stop = true;
    if (m_writer.joinable())
        m_writer.join();
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

InputProbe::Wait InputProbe::longestWait(qint64 from, qint64 to) const
{
    Wait longest;
    for (const Wait &wait : m_waits) {
        if (wait.sentAt >= from && wait.sentAt <= to && wait.length > longest.length)
            longest = wait;
    }
    return longest;
}

void InputProbe::read()
{
    const qint64 now = m_clock->nsecsElapsed();
    qint64 sent = 0;
    // Records are written whole (8 bytes, below the pipe's atomic size).
    while (::read(m_fds[0], &sent, sizeof sent) == ssize_t(sizeof sent))
        m_waits.append({sent, now - sent});
}

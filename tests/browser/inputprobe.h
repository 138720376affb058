#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <atomic>
#include <thread>

class QSocketNotifier;

// Stands in for the user's input: a thread writes its send time to a pipe every
// millisecond, and the GUI thread reads the pipe through a socket notifier, at the
// priority it reads the X server's events with. The longest any of those waited, among
// those sent in a window, is the longest the window kept an input waiting.
class InputProbe : public QObject
{
public:
    explicit InputProbe(const QElapsedTimer *clock);
    ~InputProbe() override;

    struct Wait
    {
        qint64 sentAt = -1;
        qint64 length = 0;
    };
    // The longest wait of an input sent from `from` to `to` (clock nanoseconds) and read.
    Wait longestWait(qint64 from, qint64 to) const;

private:
    void read();

    const QElapsedTimer *m_clock;
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    std::atomic_bool m_stop{false};
    std::thread m_writer;
    QVector<Wait> m_waits;
};

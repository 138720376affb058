#pragma once

#include <QString>
#include <QSystemSemaphore>

#include <memory>

// A system semaphore taken with a bound on the wait. QSystemSemaphore waits without
// one, and a key of the system's semaphores may be held by a process that keeps it
// (another program's semaphore whose key collides, a stopped holder): its acquire runs
// on a thread of its own, and when the bound passes first that thread keeps the
// semaphore and lets it go as soon as it gets it.
class BoundedSemaphore
{
public:
    enum Result
    {
        Acquired,
        Failed,
        TimedOut
    };

    BoundedSemaphore(const QString &key, int initialValue, QSystemSemaphore::AccessMode mode);
    // Releases the semaphore when this object holds it.
    ~BoundedSemaphore();

    // Waits at most boundMs; after noticeMs of waiting it says so on the log once.
    Result acquire(int boundMs, int noticeMs);
    bool release();
    QString errorString() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    bool m_held = false;
};

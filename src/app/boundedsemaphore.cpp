#include "app/boundedsemaphore.h"

#include "app/logging.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct BoundedSemaphore::State
{
    QString key;
    int initialValue = 1;
    QSystemSemaphore::AccessMode mode = QSystemSemaphore::Open;
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<QSystemSemaphore> semaphore;
    bool done = false;
    bool acquired = false;
    bool abandoned = false;
    QString error;
};

BoundedSemaphore::BoundedSemaphore(const QString &key, int initialValue,
                                   QSystemSemaphore::AccessMode mode)
    : m_state(std::make_shared<State>())
{
    m_state->key = key;
    m_state->initialValue = initialValue;
    m_state->mode = mode;
}

BoundedSemaphore::~BoundedSemaphore()
{
    if (m_held)
        release();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->abandoned = true;
}

BoundedSemaphore::Result BoundedSemaphore::acquire(int boundMs, int noticeMs)
{
    std::shared_ptr<State> state = m_state;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->done = false;
    }
    std::thread([state] {
        std::unique_lock<std::mutex> lock(state->mutex);
        if (!state->semaphore)
            state->semaphore =
                std::make_unique<QSystemSemaphore>(state->key, state->initialValue, state->mode);
        QSystemSemaphore *semaphore = state->semaphore.get();
        lock.unlock();
        const bool acquired = semaphore->acquire();
        lock.lock();
        if (state->abandoned) {
            // Nobody waits for it any more.
            if (acquired)
                semaphore->release();
            return;
        }
        state->acquired = acquired;
        state->error = acquired ? QString() : semaphore->errorString();
        state->done = true;
        state->changed.notify_all();
    }).detach();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::unique_lock<std::mutex> lock(state->mutex);
    if (noticeMs < boundMs &&
        !state->changed.wait_until(lock, start + std::chrono::milliseconds(noticeMs),
                                   [&] { return state->done; })) {
        // Also before the log opens, the log is to say why the start waits.
        logStartUp(QtInfoMsg, QStringLiteral("waiting for the system semaphore %1 for up to %2 ms")
                                  .arg(state->key)
                                  .arg(boundMs));
    }
    if (!state->changed.wait_until(lock, start + std::chrono::milliseconds(boundMs),
                                   [&] { return state->done; })) {
        state->abandoned = true;
        state->error = QStringLiteral("not free after %1 ms").arg(boundMs);
        // The thread keeps its semaphore object: it may still be inside its acquire.
        m_state = std::make_shared<State>();
        m_state->error = state->error;
        return TimedOut;
    }
    m_held = state->acquired;
    return m_held ? Acquired : Failed;
}

bool BoundedSemaphore::release()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_held || !m_state->semaphore)
        return false;
    m_held = false;
    return m_state->semaphore->release();
}

QString BoundedSemaphore::errorString() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->error;
}

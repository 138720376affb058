#include "app/boundedsemaphore.h"
#include "processrunner.h"
#include "stoppedholder.h"

#include "testmain.h"
#include <QElapsedTimer>
#include <QSystemSemaphore>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Removes the system's semaphore of `key` (a creating owner removes it as it goes).
void removeSemaphore(const QString &key)
{
    QSystemSemaphore(key, 1, QSystemSemaphore::Create);
}

} // namespace

// A system semaphore held by a process that never lets it go (stopped, or another
// program's semaphore under the same key) delays the taker by a bounded time only.
class TestBoundedSemaphore : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_key = QStringLiteral("TavoTestSemaphore-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(++m_count);
    }
    void cleanup() { removeSemaphore(m_key); }

    void freeSemaphoreIsTakenAtOnce()
    {
        BoundedSemaphore semaphore(m_key, 1, QSystemSemaphore::Open);
        QElapsedTimer t;
        t.start();
        QCOMPARE(semaphore.acquire(5000, 1000), BoundedSemaphore::Acquired);
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(semaphore.release());
        QCOMPARE(semaphore.acquire(5000, 1000), BoundedSemaphore::Acquired);
    }

    void stoppedHolderBoundsTheWait()
    {
        const pid_t holder = startStoppedHolder(m_key);
        QVERIFY(holder > 0);
        const int boundMs = 400;
        QElapsedTimer t;
        t.start();
        {
            BoundedSemaphore semaphore(m_key, 1, QSystemSemaphore::Open);
            QCOMPARE(semaphore.acquire(boundMs, 100), BoundedSemaphore::TimedOut);
            const qint64 waited = t.elapsed();
            QVERIFY2(waited >= boundMs, qPrintable(QString::number(waited)));
            QVERIFY(!semaphore.errorString().isEmpty());
        }
        // The holder lets go: the abandoned wait hands the semaphore back at once, so
        // the next taker gets it.
        endStoppedHolder(holder, SIGCONT);
        BoundedSemaphore next(m_key, 1, QSystemSemaphore::Open);
        QCOMPARE(next.acquire(scaledMs(5000), 1000), BoundedSemaphore::Acquired);
    }

    // The kernel undoes a holder's count when it dies.
    void killedHolderLetsGo()
    {
        const pid_t holder = startStoppedHolder(m_key);
        QVERIFY(holder > 0);
        endStoppedHolder(holder, SIGKILL);
        BoundedSemaphore semaphore(m_key, 1, QSystemSemaphore::Open);
        QCOMPARE(semaphore.acquire(scaledMs(5000), 1000), BoundedSemaphore::Acquired);
    }

private:
    QString m_key;
    int m_count = 0;
};

TAVO_TEST_GUILESS_MAIN(TestBoundedSemaphore)
#include "tst_boundedsemaphore.moc"

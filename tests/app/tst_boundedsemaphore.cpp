#include "app/boundedsemaphore.h"
#include "processrunner.h"

#include "testmain.h"
#include <QElapsedTimer>
#include <QSystemSemaphore>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process that takes the semaphore `key` (in the temporary folder `tmp`) and then
// stops, as a holder that never lets go; its pid, or -1.
pid_t startStoppedHolder(const QString &key, const QString &tmp = QString())
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        if (!tmp.isEmpty())
            qputenv("TMPDIR", tmp.toLocal8Bit());
        QSystemSemaphore semaphore(key, 1, QSystemSemaphore::Open);
        const char ok = semaphore.acquire() ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        ::raise(SIGSTOP);
        semaphore.release();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = '0';
    const bool read = ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    int status = 0;
    if (pid < 0 || !read || ok != '1' || ::waitpid(pid, &status, WUNTRACED) != pid ||
        !WIFSTOPPED(status)) {
        if (pid > 0)
            ::kill(pid, SIGKILL);
        return -1;
    }
    return pid;
}

void endHolder(pid_t pid, int how)
{
    ::kill(pid, how);
    if (how != SIGKILL)
        ::kill(pid, SIGCONT);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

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
        endHolder(holder, SIGCONT);
        BoundedSemaphore next(m_key, 1, QSystemSemaphore::Open);
        QCOMPARE(next.acquire(scaledMs(5000), 1000), BoundedSemaphore::Acquired);
    }

    // The kernel undoes a holder's count when it dies.
    void killedHolderLetsGo()
    {
        const pid_t holder = startStoppedHolder(m_key);
        QVERIFY(holder > 0);
        endHolder(holder, SIGKILL);
        BoundedSemaphore semaphore(m_key, 1, QSystemSemaphore::Open);
        QCOMPARE(semaphore.acquire(scaledMs(5000), 1000), BoundedSemaphore::Acquired);
    }

private:
    QString m_key;
    int m_count = 0;
};

TAVO_TEST_GUILESS_MAIN(TestBoundedSemaphore)
#include "tst_boundedsemaphore.moc"

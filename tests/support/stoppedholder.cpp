#include "stoppedholder.h"

#include <QSystemSemaphore>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

pid_t startStoppedHolder(const QString &key, const QString &tmp)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        if (!tmp.isEmpty())
            qputenv("TMPDIR", tmp.toLocal8Bit());
        {
            QSystemSemaphore semaphore(key, 1, QSystemSemaphore::Open);
            const char ok = semaphore.acquire() ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            ::raise(SIGSTOP);
            semaphore.release();
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = '0';
    const bool read = pid > 0 && ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    int status = 0;
    if (!read || ok != '1' || ::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        return -1;
    }
    return pid;
}

void endStoppedHolder(pid_t pid, int how)
{
    ::kill(pid, how);
    if (how != SIGKILL)
        ::kill(pid, SIGCONT);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

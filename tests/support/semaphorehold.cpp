#include "semaphorehold.h"

#include "stoppedholder.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/ipc.h>
#include <sys/sem.h>

SemaphoreHold::SemaphoreHold(Kind kind, const QString &key, const QString &tmp)
    : m_kind(kind), m_file(keyFile(tmp, key))
{
    if (kind == StoppedHolder)
        m_pid = startStoppedHolder(key, tmp);
    else
        m_set = createForeignSet();
}

SemaphoreHold::~SemaphoreHold()
{
    release();
}

QString SemaphoreHold::keyFile(const QString &tmp, const QString &key)
{
    QString name = QStringLiteral("qipc_systemsem_");
    for (QChar c : key) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            name += c;
    }
    name += QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    return tmp + QLatin1Char('/') + name;
}

bool SemaphoreHold::isHeld() const
{
    return m_kind == StoppedHolder ? m_pid > 0 : m_set >= 0;
}

void SemaphoreHold::release()
{
    if (m_pid > 0) {
        endStoppedHolder(m_pid, SIGCONT);
        m_pid = -1;
    }
    if (m_set >= 0) {
        ::semctl(m_set, 0, IPC_RMID);
        m_set = -1;
    }
    QFile::remove(m_file);
    for (const QString &taken : qAsConst(m_taken))
        QFile::remove(taken);
    m_taken.clear();
}

int SemaphoreHold::createForeignSet()
{
    // The key keeps only part of the file's inode, so it may already name a set that
    // someone else left: a new file (another inode) gives another key.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QFile::remove(m_file);
        QFile file(m_file);
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        file.close();
        const key_t key = ::ftok(QFile::encodeName(m_file).constData(), 'Q');
        if (key == -1)
            return -1;
        const int set = ::semget(key, 1, 0600 | IPC_CREAT | IPC_EXCL);
        if (set < 0) {
            if (errno == EEXIST) {
                // Keep the file's inode taken while the next one is made.
                const QString taken = m_file + QStringLiteral(".taken%1").arg(attempt);
                QFile::rename(m_file, taken);
                m_taken << taken;
                continue;
            }
            return -1;
        }
        if (::semctl(set, 0, SETVAL, 0) != 0) {
            ::semctl(set, 0, IPC_RMID);
            return -1;
        }
        return set;
    }
    return -1;
}

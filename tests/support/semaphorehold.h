#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// A hold on a system semaphore's key that the program cannot end: either a process that
// took the semaphore and stopped, or a set of another program that met the key, standing
// at 0. Keyed as Qt keys it under the temporary folder `tmp`; released when it goes.
class SemaphoreHold
{
public:
    enum Kind
    {
        StoppedHolder,
        ForeignSet
    };

    SemaphoreHold(Kind kind, const QString &key, const QString &tmp);
    ~SemaphoreHold();

    bool isHeld() const;
    void release();

    // The file whose inode gives a system semaphore's key in Qt (its letters and the SHA-1
    // of the key, under the temporary folder).
    static QString keyFile(const QString &tmp, const QString &key);

private:
    int createForeignSet();

    Kind m_kind;
    QString m_file;
    QStringList m_taken;
    pid_t m_pid = -1;
    int m_set = -1;
};

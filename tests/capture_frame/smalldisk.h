#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/statvfs.h>

// A small tmpfs of the test's own (mounting needs root): a full disk, a disk with a few
// bytes left, a read-only folder.
class SmallDisk
{
public:
    ~SmallDisk() { unmount(); }

    // False when the tmpfs cannot be mounted (not root).
    bool mount(qint64 bytes)
    {
        if (!m_dir.isValid())
            return false;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted =
            ::mount("tmpfs", mountPoint().constData(), "tmpfs", 0, options.constData()) == 0;
        return m_mounted;
    }

    QString path() const { return m_dir.path(); }

    qint64 freeBytes() const
    {
        struct statvfs st = {};
        if (::statvfs(mountPoint().constData(), &st) != 0)
            return -1;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

    // Fills the disk with a file named "filler" until `bytes` (a multiple of the page size)
    // are left.
    bool leaveFree(qint64 bytes)
    {
        const qint64 fill = freeBytes() - bytes;
        QFile filler(QDir(path()).filePath(QStringLiteral("filler")));
        if (fill < 0 || !filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(64 * 1024, 'f');
        for (qint64 left = fill; left > 0; left -= block.size()) {
            if (filler.write(block.constData(), qMin<qint64>(left, block.size())) < 0)
                return false;
        }
        return filler.flush() && freeBytes() == bytes;
    }

    bool makeReadOnly()
    {
        return ::mount("tmpfs", mountPoint().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

    // The files on the disk besides the filler.
    QStringList files() const
    {
        QStringList names = QDir(path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

    void unmount()
    {
        if (m_mounted)
            ::umount2(mountPoint().constData(), MNT_DETACH);
        m_mounted = false;
    }

private:
    QByteArray mountPoint() const { return QFile::encodeName(m_dir.path()); }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

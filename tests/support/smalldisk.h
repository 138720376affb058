#pragma once

#include <QString>

// A small tmpfs over a folder while it lives (mounting needs root), to run the program
// out of room or on a read-only disk.
class SmallDisk
{
public:
    SmallDisk(const QString &dir, int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    bool makeReadOnly();
    // Writes a filler file until no more than `leaveBytes` are free (0: not one byte).
    bool fill(qint64 leaveBytes = 0);
    void unfill();
    qint64 freeBytes() const;

private:
    QString filler() const { return m_dir + QStringLiteral("/filler"); }
    QString m_dir;
    bool m_mounted = false;
};

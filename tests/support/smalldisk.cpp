#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>

namespace {
bool runs(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

SmallDisk::SmallDisk(const QString &dir, int kilobytes) : m_dir(dir)
{
    QDir().mkpath(dir);
    m_mounted =
        runs(QStringLiteral("mount"),
             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
              QStringLiteral("size=%1k,mode=0700").arg(kilobytes), QStringLiteral("tmpfs"), dir});
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        runs(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir});
}

bool SmallDisk::makeReadOnly()
{
    return runs(QStringLiteral("mount"),
                {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dir});
}

bool SmallDisk::fill(qint64 leaveBytes)
{
    QFile f(filler());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    for (int chunk : {65536, 4096, 1}) {
        const QByteArray bytes(chunk, 'f');
        while ((leaveBytes == 0 || freeBytes() - chunk >= leaveBytes) && f.write(bytes) == chunk) {
        }
    }
    return f.size() > 0;
}

void SmallDisk::unfill()
{
    QFile::remove(filler());
}

qint64 SmallDisk::freeBytes() const
{
    QStorageInfo info(m_dir);
    info.refresh();
    return info.bytesAvailable();
}

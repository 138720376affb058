#include "settings/logarchive.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogArchive {

QString descriptionFileName()
{
    return QStringLiteral("user-description.txt");
}

QStringList logFileNames()
{
    QStringList names;
    for (int i = 1; i <= 3; ++i)
        names << QStringLiteral("logs-chat.%1.txt").arg(i);
    names << QStringLiteral("logs-chat.txt");
    for (int i = 1; i <= 3; ++i)
        names << QStringLiteral("logs.%1.txt").arg(i);
    names << QStringLiteral("logs-updater.txt") << QStringLiteral("logs.txt");
    return names;
}

bool writeDescription(const QString &folder, const QString &text)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + descriptionFileName());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // An older file keeps its mode through O_CREAT: narrow it too.
    ::fchmod(fd, 0600);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << text;
    stream.flush();
    const bool ok = stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
    file.close();
    return ok;
}

QByteArray zip(const QString &folder, const QStringList &names)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip archive(&buffer);
    if (!archive.open(QuaZip::mdCreate)) {
        qWarning() << "Couldn't create the log archive, error" << archive.getZipError();
        return QByteArray();
    }
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly)) {
            // Rotated copies and the other logs exist only once written: a missing one is
            // no fault.
            if (QFileInfo::exists(path))
                qWarning("Couldn't open input file: %s", path.toUtf8().constData());
            continue;
        }
        const QByteArray content = input.readAll();
        QuaZipFile entry(&archive);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name, path), nullptr, 0, Z_DEFLATED,
                        Z_DEFAULT_COMPRESSION, false, -MAX_WBITS, DEF_MEM_LEVEL,
                        Z_DEFAULT_STRATEGY)) {
            qWarning() << "Couldn't add" << name << "to the log archive, error"
                       << entry.getZipError();
            continue;
        }
        if (entry.write(content) != content.size())
            qWarning() << "Couldn't write" << name << "into the log archive";
        entry.close();
    }
    archive.close();
    if (archive.getZipError() != 0)
        qWarning() << "Closing the log archive failed, error" << archive.getZipError();
    buffer.close();
    return bytes;
}

} // namespace LogArchive

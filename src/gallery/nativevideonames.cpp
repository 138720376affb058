#include "gallery/nativevideonames.h"

#include "app/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NativeVideoNames {

namespace {
const char linkFolderName[] = "video-names";

// Native path -> link, for the life of the process.
QHash<QByteArray, QString> &links()
{
    static QHash<QByteArray, QString> table;
    return table;
}

int &linkCount()
{
    static int count = 0;
    return count;
}

QString linkFolder()
{
    const QString dir = PrivateFiles::processTempDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QLatin1String(linkFolderName));
}

bool nameable(const QByteArray &name)
{
    return QFile::encodeName(QFile::decodeName(name)) == name;
}
} // namespace

QList<QByteArray> unnamableVideos(const QString &dir, int limit)
{
    QList<QByteArray> names;
    DIR *folder = ::opendir(QFile::encodeName(dir).constData());
    if (!folder)
        return names;
    const int fd = ::dirfd(folder);
    while (names.size() < limit) {
        const dirent *entry = ::readdir(folder);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (!name.endsWith(".mp4") || nameable(name))
            continue;
        struct stat info;
        if (::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode))
            names.append(name);
    }
    ::closedir(folder);
    return names;
}

QString linkFor(const QByteArray &nativePath)
{
    const auto known = links().constFind(nativePath);
    if (known != links().constEnd() && QFileInfo(known.value()).isSymLink())
        return known.value();
    const QString folder = linkFolder();
    if (folder.isEmpty())
        return QString();
    // The name as far as it can be shown; a folder per link keeps equal names apart.
    const int slash = nativePath.lastIndexOf('/');
    QString shown = QString::fromUtf8(nativePath.mid(slash + 1));
    if (QFile::encodeName(shown).size() > NAME_MAX || shown.startsWith(QLatin1Char('.')))
        shown = QStringLiteral("video.mp4");
    const QString own = QDir(folder).filePath(QString::number(++linkCount()));
    if (!PrivateFiles::ensureDir(own))
        return QString();
    const QString link = QDir(own).filePath(shown);
    if (::symlink(nativePath.constData(), QFile::encodeName(link).constData()) != 0)
        return QString();
    links().insert(nativePath, link);
    return link;
}

bool isLink(const QString &path)
{
    for (auto it = links().constBegin(); it != links().constEnd(); ++it) {
        if (it.value() == path)
            return true;
    }
    return false;
}

QByteArray nativePath(const QString &path)
{
    for (auto it = links().constBegin(); it != links().constEnd(); ++it) {
        if (it.value() == path)
            return it.key();
    }
    return QFile::encodeName(path);
}

QString folderOf(const QString &path)
{
    const QByteArray native = nativePath(path);
    return QFile::decodeName(native.left(qMax(0, native.lastIndexOf('/'))));
}

bool remove(const QString &path)
{
    if (!isLink(path))
        return QFile::remove(path);
    const QByteArray native = nativePath(path);
    if (::unlink(native.constData()) != 0)
        return false;
    QFile::remove(path);
    links().remove(native);
    return true;
}

} // namespace NativeVideoNames

#include "recording/leftoverparts.h"

#include "capture_frame/capturefilename.h"
#include "recording/fileplacement.h"
#include "recording/transcoder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace LeftoverParts {

namespace {

// A recording's file is named after its target, a capture file name; a trim's by its prefix.
bool isOurName(const QString &name)
{
    return FilePlacement::isTemporaryName(name, captureBaseNamePattern()) ||
           FilePlacement::isTemporaryName(name, Transcoder::temporaryPrefix());
}

// A regular file (not a link to one) that this user owns: what createTemporary makes.
bool isOurFile(const QString &path, qint64 *size = nullptr)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::getuid())
        return false;
    if (size)
        *size = qint64(st.st_size);
    return true;
}

} // namespace

QStringList find(const QString &folder)
{
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (isOurName(name) && isOurFile(path))
            paths << path;
    }
    return paths;
}

int remove(const QStringList &paths)
{
    int removed = 0;
    for (const QString &path : paths) {
        qint64 size = 0;
        if (!isOurName(QFileInfo(path).fileName()) || !isOurFile(path, &size))
            continue;
        if (QFile::remove(path)) {
            qInfo().noquote() << "Removed the unfinished file" << path << "of" << size << "bytes";
            ++removed;
        } else {
            qWarning().noquote() << "Cannot remove the unfinished file" << path;
        }
    }
    return removed;
}

} // namespace LeftoverParts

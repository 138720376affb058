#include "recording/fileplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FilePlacement {

namespace {
constexpr int maxNameTries = 50;
// The random part of a temporary name: a 64-bit number in lower-case hex, zero-padded.
constexpr int randomDigits = 16;
constexpr qint64 copyChunk = 1 << 20;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

QString createTemporary(const QString &folder, const QString &prefix, QString *error,
                        int *errorNumber)
{
    const QDir dir(folder);
    int code = EEXIST;
    for (int i = 0; i < maxNameTries; ++i) {
        const QString name =
            QStringLiteral(".%1-%2.part")
                .arg(prefix)
                .arg(QRandomGenerator::global()->generate64(), randomDigits, 16, QLatin1Char('0'));
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        code = errno;
        if (code != EEXIST)
            break;
    }
    if (error)
        *error = systemError(code);
    if (errorNumber)
        *errorNumber = code;
    return QString();
}

bool isTemporaryName(const QString &name, const QString &prefixPattern)
{
    const QRegularExpression pattern(QStringLiteral("\\A\\.(?:%1)-[0-9a-f]{%2}\\.part\\z")
                                         .arg(prefixPattern, QString::number(randomDigits)));
    return pattern.match(name).hasMatch();
}

bool replace(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = systemError(errno);
    return false;
}

bool placeNew(const QString &from, const QString &to, QString *error, int *errorNumber)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int rc =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (rc == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the flag: a hard link is made only under a free name.
        rc = ::link(source.constData(), target.constData());
        if (rc == 0) {
            ::unlink(source.constData());
            return true;
        }
    }
    const int code = errno;
    if (error)
        *error = systemError(code);
    if (errorNumber)
        *errorNumber = code;
    return false;
}

bool copyOver(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    const QString temporary =
        createTemporary(QFileInfo(to).absolutePath(), QStringLiteral("copy"), error);
    if (temporary.isEmpty())
        return false;
    QFile copy(temporary);
    bool ok = copy.open(QIODevice::WriteOnly);
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(copyChunk);
        ok = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    ok = ok && copy.flush() && ::fsync(copy.handle()) == 0;
    if (!ok && error)
        *error = copy.error() != QFileDevice::NoError ? copy.errorString() : source.errorString();
    copy.close();
    if (ok && copy.error() != QFileDevice::NoError) {
        ok = false;
        if (error)
            *error = copy.errorString();
    }
    if (ok && replace(temporary, to, error))
        return true;
    QFile::remove(temporary);
    return false;
}

} // namespace FilePlacement

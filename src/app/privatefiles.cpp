#include "app/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>

namespace PrivateFiles {

bool ensureDir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool restrictFile(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(path).path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !file.exists())
            return false;
        file.close();
    }
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
    const bool ok = QFile::setPermissions(path, mode);
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::setPermissions(path + QLatin1String(suffix), mode);
    }
    return ok;
}

QString fileNamePart(const QString &text)
{
    // toPercentEncoding keeps ALPHA, DIGIT and "-._~": "~" is encoded, "@+" kept.
    QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral("@+"), "~");
    if (encoded.startsWith('.'))
        encoded.replace(0, 1, QByteArrayLiteral("%2E"));
    return QString::fromLatin1(encoded);
}

namespace {
std::atomic<bool> processDirMade{false};

QTemporaryDir &processDir()
{
    // QTemporaryDir makes the folder 0700 under a name nobody can guess.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavo-XXXXXX"));
    processDirMade = true;
    return dir;
}
} // namespace

QString processTempDir()
{
    QTemporaryDir &dir = processDir();
    if (!dir.isValid())
        return QString();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir.path();
}

void removeProcessTempDir()
{
    if (processDirMade)
        processDir().remove();
}

} // namespace PrivateFiles

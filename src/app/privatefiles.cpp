#include "app/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace PrivateFiles {

bool ensureDir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void restrictFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
    QFile::setPermissions(path, mode);
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::setPermissions(path + QLatin1String(suffix), mode);
    }
}

QString fileNamePart(const QString &text)
{
    // toPercentEncoding keeps ALPHA, DIGIT and "-._~": "~" is encoded, "@+" kept.
    QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral("@+"), "~");
    if (encoded.startsWith('.'))
        encoded.replace(0, 1, QByteArrayLiteral("%2E"));
    return QString::fromLatin1(encoded);
}

} // namespace PrivateFiles

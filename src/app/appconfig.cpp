#include "app/appconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace AppConfig {

QString dataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool ensureDataDir()
{
    const QString dir = dataDir();
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool makeOwnerOnlyFile(const QString &path)
{
    if (!QFile::exists(path)) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFile::exists(path))
            return false;
    }
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString configIniPath()
{
    return dataDir() + QStringLiteral("/config.ini");
}

QVariant value(const QString &key, const QVariant &defaultValue)
{
    QSettings ini(configIniPath(), QSettings::IniFormat);
    return ini.value(key, defaultValue);
}

} // namespace AppConfig

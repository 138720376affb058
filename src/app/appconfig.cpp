#include "app/appconfig.h"

#include "app/privatefiles.h"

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
    return !dir.isEmpty() && PrivateFiles::ensureDir(dir);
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

#include "app/appconfig.h"

#include <QSettings>
#include <QStandardPaths>

namespace AppConfig {

QString dataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString configIniPath() { return dataDir() + QStringLiteral("/config.ini"); }

QVariant value(const QString &key, const QVariant &defaultValue)
{
    QSettings ini(configIniPath(), QSettings::IniFormat);
    return ini.value(key, defaultValue);
}

} // namespace AppConfig

#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {
QByteArray swapEnv(const char *name, const QString &value)
{
    QByteArray old = qgetenv(name);
    qputenv(name, value.toUtf8());
    return old;
}
QString noBus()
{
    return QStringLiteral("unix:path=/nonexistent/tavo-bus");
}
void restoreEnv(const char *name, const QByteArray &value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

TestHome::TestHome() : m_dir(QDir::tempPath() + "/tavo-home-XXXXXX")
{
    QDir().mkpath(configDir());
    QDir().mkpath(dataDir());
    QDir().mkpath(path() + "/.cache");
    m_oldHome = swapEnv("HOME", path());
    m_oldConfig = swapEnv("XDG_CONFIG_HOME", configDir());
    m_oldData = swapEnv("XDG_DATA_HOME", dataDir());
    m_oldCache = swapEnv("XDG_CACHE_HOME", path() + "/.cache");
    m_oldBus = swapEnv("DBUS_SESSION_BUS_ADDRESS", noBus());
}

TestHome::~TestHome()
{
    restoreEnv("HOME", m_oldHome);
    restoreEnv("XDG_CONFIG_HOME", m_oldConfig);
    restoreEnv("XDG_DATA_HOME", m_oldData);
    restoreEnv("XDG_CACHE_HOME", m_oldCache);
    restoreEnv("DBUS_SESSION_BUS_ADDRESS", m_oldBus);
}

QString TestHome::configDir() const
{
    return path() + "/.config";
}
QString TestHome::dataDir() const
{
    return path() + "/.local/share";
}
QString TestHome::appDataDir() const
{
    return dataDir() + "/Morvatex/Tavo";
}
QString TestHome::settingsFile() const
{
    return configDir() + "/Morvatex/Tavo.conf";
}
QString TestHome::logFile() const
{
    return appDataDir() + "/logs.txt";
}

QString TestHome::readLog() const
{
    QFile f(logFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QProcessEnvironment TestHome::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", path());
    env.insert("XDG_CONFIG_HOME", configDir());
    env.insert("XDG_DATA_HOME", dataDir());
    env.insert("XDG_CACHE_HOME", path() + "/.cache");
    env.insert("DBUS_SESSION_BUS_ADDRESS", noBus());
    return env;
}

void TestHome::pointAt(const QString &apiUrl, const QString &socketUrl) const
{
    QDir().mkpath(appDataDir());
    QSettings ini(appDataDir() + "/config.ini", QSettings::IniFormat);
    ini.setValue("api_url", apiUrl);
    ini.setValue("socket_url", socketUrl);
}

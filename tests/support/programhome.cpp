#include "programhome.h"
#include "processrunner.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTest>

ProgramHome::ProgramHome()
{
    QDir(m_home.path()).mkpath("rt");
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(m_home.path()).mkpath("tmp");
    QDir().mkpath(m_home.configDir() + "/Morvatex");
    QSettings s(m_home.settingsFile(), QSettings::IniFormat);
    s.setValue("AppSettings/scaleFactor", 100);
}

QString ProgramHome::runtimeDir() const
{
    return m_home.path() + "/rt";
}

QProcessEnvironment ProgramHome::environment() const
{
    QProcessEnvironment env = m_home.environment();
    env.insert("XDG_RUNTIME_DIR", runtimeDir());
    env.insert("TMPDIR", m_home.path() + "/tmp");
    env.remove("XDG_SESSION_TYPE");
    return env;
}

QString ProgramHome::autostartDir() const
{
    return m_home.configDir() + "/autostart";
}

QStringList ProgramHome::autostartEntries() const
{
    return QDir(autostartDir()).entryList({"*.desktop"}, QDir::Files);
}

bool ProgramHome::waitForLog(const QString &text, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < scaledMs(timeoutMs)) {
        if (log().contains(text))
            return true;
        QTest::qWait(20);
    }
    qWarning().noquote() << "log so far:\n" << log();
    return false;
}

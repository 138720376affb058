#pragma once

#include "testhome.h"

#include <QFile>
#include <QSettings>

// A TestHome whose folder the settings of this process also use. QSettings fixes its
// user folder at its first use in a process, so each home points it here again.
class SettingsHome : public TestHome
{
public:
    SettingsHome()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir());
    }
};

// Whether only the owner may read and write the file (mode 0600).
inline bool isOwnerOnly(const QString &path)
{
    const auto perms = QFile::permissions(path);
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    return (perms & others) == 0 && (perms & QFile::ReadOwner) && (perms & QFile::WriteOwner) &&
           !(perms & QFile::ExeOwner);
}

#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A private HOME with its own XDG folders, so no test touches the real settings.
// The constructor points the current process at it (QStandardPaths reads the
// environment on every call); environment() gives the same set for children.
// The session bus address points nowhere, so no keyring of the user's session is
// reached; a test that wants a keyring starts its own (with-keyring.sh).
class TestHome
{
public:
    TestHome();
    ~TestHome();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString configDir() const;  // XDG_CONFIG_HOME
    QString dataDir() const;    // XDG_DATA_HOME
    QString appDataDir() const; // the program's data folder (Morvatex/Tavo)
    QString settingsFile() const;
    QString logFile() const;
    QString readLog() const;
    // Writes the program's config.ini in its data folder: the service it talks to.
    void pointAt(const QString &apiUrl, const QString &socketUrl) const;

    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig, m_oldData, m_oldCache, m_oldBus;
};

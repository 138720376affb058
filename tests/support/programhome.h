#pragma once

#include "testhome.h"

#include <QProcessEnvironment>
#include <QStringList>

// A private home for runs of the real program: besides the HOME/XDG folders of
// TestHome it has its own runtime and temporary folders (the single-instance lock
// and the system semaphores are keyed by them), so parallel tests never see each
// other's instance, and a fixed interface scale, so nothing depends on the screen.
class ProgramHome
{
public:
    ProgramHome();

    TestHome &home() { return m_home; }
    QString runtimeDir() const;
    QProcessEnvironment environment() const;
    QString log() const { return m_home.readLog(); }
    // The log's last lines, for a failure message: QTest cuts a message at 1 KB, which
    // the start of the log alone fills.
    QString logTail(int chars = 800) const { return "...\n" + log().right(chars); }
    QString autostartDir() const;
    QStringList autostartEntries() const;

    // Polls the log file until it holds the text; prints the log on failure.
    bool waitForLog(const QString &text, int timeoutMs = 10000) const;

private:
    TestHome m_home;
};

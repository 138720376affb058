#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// Runs a program to its end (or kills it at the deadline) and keeps its output.
struct ProcessResult
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;
};

ProcessResult runProcess(const QString &program, const QStringList &args,
                         const QProcessEnvironment &env, int timeoutMs = 20000,
                         const QString &workDir = QString());

// The built executable.
QString tavoExecutable();

// Test waits grow by TAVO_TEST_TIME_SCALE (1 to 20; the sanitizer build sets it), since
// instrumented programs run several times slower.
int testTimeScale();
int scaledMs(int ms);

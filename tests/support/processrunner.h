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

// Whether the run ended normally with `expectedCode` (a crash, a signal or a sanitizer's
// report at the end is never that); otherwise says how it ended, with `what` naming it.
bool endedWith(const ProcessResult &r, int expectedCode = 0, const char *what = "the program");

// Waits until the process has ended, at most timeoutMs (scaled), and answers whether it
// ended normally with `expectedCode`; otherwise says how it ended.
bool waitForExit(QProcess *p, int timeoutMs = 10000, int expectedCode = 0,
                 const char *what = "the program");

// The built executable.
QString tavoExecutable();

// Test waits grow by TAVO_TEST_TIME_SCALE (1 to 20; the sanitizer build sets it), since
// instrumented programs run several times slower.
int testTimeScale();
int scaledMs(int ms);

#include "processrunner.h"

#include <QElapsedTimer>

ProcessResult runProcess(const QString &program, const QStringList &args,
                         const QProcessEnvironment &env, int timeoutMs, const QString &workDir)
{
    ProcessResult r;
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    r.started = p.waitForStarted(10000);
    if (!r.started)
        return r;
    if (!p.waitForFinished(scaledMs(timeoutMs))) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(5000);
    }
    r.elapsedMs = t.elapsed();
    r.exitCode = p.exitCode();
    r.exitStatus = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString tavoExecutable()
{
    return QStringLiteral(TAVO_EXECUTABLE);
}

int testTimeScale()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("TAVO_TEST_TIME_SCALE", &ok);
    return ok ? qBound(1, scale, 20) : 1;
}

int scaledMs(int ms)
{
    return ms * testTimeScale();
}

#include "processrunner.h"

#include <QElapsedTimer>
#include <QtGlobal>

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

namespace {

bool reportEnd(bool normal, int code, int expectedCode, const char *what)
{
    if (normal && code == expectedCode)
        return true;
    if (normal)
        qWarning("%s ended with exit code %d, not %d", what, code, expectedCode);
    else
        qWarning("%s crashed (signal %d), it was to end with exit code %d", what, code,
                 expectedCode);
    return false;
}

} // namespace

bool endedWith(const ProcessResult &r, int expectedCode, const char *what)
{
    if (!r.started || r.timedOut) {
        qWarning("%s %s", what, r.started ? "did not end in time" : "did not start");
        return false;
    }
    return reportEnd(r.exitStatus == QProcess::NormalExit, r.exitCode, expectedCode, what);
}

bool waitForExit(QProcess *p, int timeoutMs, int expectedCode, const char *what)
{
    if (p->state() != QProcess::NotRunning && !p->waitForFinished(scaledMs(timeoutMs))) {
        qWarning("%s did not end in %d ms", what, scaledMs(timeoutMs));
        return false;
    }
    return reportEnd(p->exitStatus() == QProcess::NormalExit, p->exitCode(), expectedCode, what);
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

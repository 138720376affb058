#include "app/restarthandover.h"

#include <QFileInfo>

namespace RestartHandOver {

QProcessEnvironment successorEnvironment(qint64 self)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(predecessorVariable), QString::number(self));
    return environment;
}

qint64 takePredecessor()
{
    const QByteArray value = qgetenv(predecessorVariable);
    qunsetenv(predecessorVariable);
    bool ok = false;
    const qint64 pid = value.trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool isPredecessor(qint64 predecessor, qint64 self, qint64 instanceHolder,
                   bool predecessorRunsThisProgram)
{
    if (predecessor <= 0 || predecessor == self)
        return false;
    return instanceHolder == 0 || instanceHolder == self || instanceHolder == predecessor ||
           predecessorRunsThisProgram;
}

bool runsThisProgram(qint64 pid)
{
    if (pid <= 0)
        return false;
    const QString theirs = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    const QString ours = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return !theirs.isEmpty() && theirs == ours;
}

} // namespace RestartHandOver

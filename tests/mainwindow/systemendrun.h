#pragma once

// What the tests of the real program ending by the system share: its processes seen
// from outside, and the check that a stop reached the service once in all.

#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"

#include <QFile>
#include <QtTest>

#include <csignal>

namespace systemendrun {

inline const QString stopPath = QStringLiteral("/timers/change-dta-end");

inline void sendSignal(QProcess *p, int number)
{
    ::kill(pid_t(p->processId()), number);
}

// The launcher's main process among the children of `pid` (0 while there is none).
inline qint64 mainProcessUnder(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &child : f.readAll().trimmed().split(' ')) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child)));
        if (cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().split('\0').contains("--main-process"))
            return child.toLongLong();
    }
    return 0;
}

// Gone, or a zombie nobody reaped yet.
inline bool hasEnded(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = f.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// What is left of a process group at the end of a test (its bus and keyring) goes.
struct GroupKiller
{
    qint64 group = 0;
    ~GroupKiller()
    {
        if (group > 0)
            ::kill(pid_t(-group), SIGKILL);
    }
};

// The stop reached the service before the end, or waits in the outbox: the next start
// sends what waits, and nothing twice. With signIn the user signs in again first (the
// token was in a keyring this start does not reach). The stand-in gives the first timer
// of a run the id 300.
inline void expectStopOnceInAll(ProgramFixture &program, ProgramHome &home, bool signIn = false)
{
    QVERIFY(program.service.received("PUT", stopPath).size() <= 1);
    const QString drained = QStringLiteral("actions queue finished");
    const int drainedBefore = home.log().count(drained);
    QProcess *p = program.driver.start(home, program.service);
    if (signIn)
        program.signIn(home, p);
    // Signed in, the outbox has sent what it held.
    QTRY_VERIFY2_WITH_TIMEOUT(home.log().count(drained) > drainedBefore,
                              qPrintable(home.logTail(3000)), scaledMs(15000));
    const QList<StandInService::Received> stops = program.service.received("PUT", stopPath);
    QCOMPARE(stops.size(), 1);
    QCOMPARE(stops.first().query.queryItemValue("id"), QString("300"));
    QVERIFY(ProgramDriver::quit(home, p));
}

} // namespace systemendrun

#pragma once

#include "programdriver.h"
#include "standinservice.h"

#include <QString>

class ProgramHome;
class QProcess;

// What the tests of the real program that sign in with a password share: one stand-in
// service for the whole test program, reset before each test, a driver whose programs
// are killed after it, and the way from the sign-in form to a running timer. The steps
// check with QtTest's macros: a caller looks at QTest::currentTestFailed() afterwards.
class ProgramFixture
{
public:
    StandInService service;
    ProgramDriver driver;

    // initTestCase: starts the service; with fixedPort a restart of it comes back on the
    // same port, where the program looks for it.
    bool startService(bool fixedPort = true);
    // init: the service runs (again, when a test stopped it) and holds nothing of the
    // last test.
    bool resetService();
    // cleanup: kills every program still running.
    void cleanup();

    // Types `user` and the password "pw" into the sign-in form of the program's window;
    // the screenshot consent is given in its settings first.
    void signIn(ProgramHome &home, QProcess *p, const QString &user = defaultUser());
    // The same for the program of this process id (started by a launcher or a wrapper).
    void signIn(ProgramHome &home, qint64 pid, const QString &user = defaultUser());
    // Opens the first ticket of the main page (its timer's task from then on) once the
    // service has answered its tickets.
    void openFirstTicket(ProgramHome &home, const QString &mainWindow);
    // The start/stop hotkey, then the service has seen timersBefore + 1 starts.
    void startTimer(int timersBefore);
    // Signs in, opens the first ticket and starts its timer; the start is delivered and
    // nothing has stopped it yet.
    void signInAndTrack(ProgramHome &home, QProcess *p);
    void signInAndTrack(ProgramHome &home, qint64 pid);

    static QString defaultUser() { return QStringLiteral("user1@example.test"); }
};

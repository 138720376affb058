#include "app/systemend.h"

#include "testmain.h"
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <sys/wait.h>
#include <unistd.h>

using Action = SystemEndWatcher::Action;
using Origin = SystemEndWatcher::Origin;
Q_DECLARE_METATYPE(SystemEndWatcher::Action)
Q_DECLARE_METATYPE(SystemEndWatcher::Origin)

namespace {

// Sends the signals to this process from a child, as another process does.
bool sendFromAnotherProcess(std::initializer_list<int> numbers)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        for (int number : numbers)
            if (::kill(::getppid(), number) != 0)
                ::_exit(1);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// The end signals of the system reach the event loop: the first asks for the orderly
// end, a later one that another process sent for the end at once, except a SIGHUP (a
// session's end sends it right after SIGTERM) and a launcher's relay of what the process
// may have had itself. A signal the process raised itself, or the one the kernel sends
// when the launcher is gone, never ends at once.
class TestSystemEndWatcher : public QObject
{
    Q_OBJECT
private slots:
    void originOf_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("launcher");
        QTest::addColumn<int>("parentNow");
        QTest::addColumn<Origin>("origin");
        // This process is 100; its launcher, while alive, 50.
        QTest::newRow("kill from a shell") << int(SI_USER) << 70 << 50 << 50 << Origin::Another;
        QTest::newRow("terminal's Ctrl+C") << int(SI_KERNEL) << 0 << 50 << 50 << Origin::Another;
        QTest::newRow("raised by GLib") << int(SI_TKILL) << 100 << 50 << 50 << Origin::Itself;
        QTest::newRow("kill to itself") << int(SI_USER) << 100 << 0 << 1 << Origin::Itself;
        QTest::newRow("launcher's relay") << int(SI_QUEUE) << 50 << 50 << 50 << Origin::Launcher;
        QTest::newRow("relay from no parent") << int(SI_QUEUE) << 70 << 50 << 50 << Origin::Another;
        // What the launcher passed on before it was killed, read once it is gone.
        QTest::newRow("launcher's relay, read after it is gone")
            << int(SI_QUEUE) << 50 << 50 << 1 << Origin::Launcher;
        QTest::newRow("launcher gone") << int(SI_USER) << 50 << 50 << 1 << Origin::ParentGone;
        QTest::newRow("launcher gone, a subreaper adopts")
            << int(SI_USER) << 50 << 50 << 80 << Origin::ParentGone;
        // The parent kills while it lives: its own signal, not its death.
        QTest::newRow("plain kill from the launcher")
            << int(SI_USER) << 50 << 50 << 50 << Origin::Another;
        // Without a launcher to end with there is no parent-death signal.
        QTest::newRow("former parent, no launcher")
            << int(SI_USER) << 50 << 0 << 1 << Origin::Another;
    }
    void originOf()
    {
        QFETCH(int, code);
        QFETCH(int, pid);
        QFETCH(int, launcher);
        QFETCH(int, parentNow);
        QFETCH(Origin, origin);
        QCOMPARE(SystemEndWatcher::originOf(code, pid, 100, launcher, parentNow), origin);
    }

    void decide_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::addColumn<int>("number");
        QTest::addColumn<Origin>("origin");
        QTest::addColumn<int>("relay");
        QTest::addColumn<bool>("copyDue");
        QTest::addColumn<Action>("action");
        const Origin another = Origin::Another;
        const Origin launcher = Origin::Launcher;
        QTest::newRow("first SIGTERM")
            << false << SIGTERM << another << 0 << false << Action::EndAsQuit;
        QTest::newRow("first SIGHUP")
            << false << SIGHUP << another << 0 << false << Action::EndAsQuit;
        QTest::newRow("first SIGINT")
            << false << SIGINT << another << 0 << false << Action::EndAsQuit;
        QTest::newRow("second SIGTERM")
            << true << SIGTERM << another << 0 << false << Action::EndNow;
        QTest::newRow("second SIGINT") << true << SIGINT << another << 0 << false << Action::EndNow;
        QTest::newRow("SIGHUP after SIGTERM")
            << true << SIGHUP << another << 0 << false << Action::Ignore;
        QTest::newRow("launcher's first")
            << false << SIGTERM << launcher << 1 << false << Action::EndAsQuit;
        QTest::newRow("launcher's first, ending already")
            << true << SIGINT << launcher << 1 << false << Action::Ignore;
        QTest::newRow("launcher's second")
            << true << SIGTERM << launcher << 2 << false << Action::EndNow;
        QTest::newRow("launcher's second SIGHUP")
            << true << SIGHUP << launcher << 2 << false << Action::EndNow;
        // A session's SIGTERM and SIGHUP, taken by two threads, may reach the pipe SIGHUP
        // first: that SIGTERM is the same end; the next one is not.
        QTest::newRow("SIGTERM after SIGHUP")
            << true << SIGTERM << another << 0 << true << Action::Ignore;
        QTest::newRow("SIGINT after SIGHUP")
            << true << SIGINT << another << 0 << true << Action::Ignore;
        QTest::newRow("SIGHUP after SIGHUP")
            << true << SIGHUP << another << 0 << true << Action::Ignore;
        QTest::newRow("launcher's second after SIGHUP")
            << true << SIGTERM << launcher << 2 << true << Action::EndNow;
        // What the process raised itself (GLib, when the session bus goes) and the
        // launcher's death start the end, and never end it at once.
        QTest::newRow("raised first")
            << false << SIGTERM << Origin::Itself << 0 << false << Action::EndAsQuit;
        QTest::newRow("raised while ending")
            << true << SIGTERM << Origin::Itself << 0 << false << Action::Ignore;
        QTest::newRow("launcher gone first")
            << false << SIGTERM << Origin::ParentGone << 0 << false << Action::EndAsQuit;
        QTest::newRow("launcher gone while ending")
            << true << SIGTERM << Origin::ParentGone << 0 << false << Action::Ignore;
        QTest::newRow("raised while ending, SIGINT")
            << true << SIGINT << Origin::Itself << 0 << false << Action::Ignore;
    }
    void decide()
    {
        QFETCH(bool, ending);
        QFETCH(int, number);
        QFETCH(Origin, origin);
        QFETCH(int, relay);
        QFETCH(bool, copyDue);
        QFETCH(Action, action);
        QCOMPARE(SystemEndWatcher::decide(ending, number, origin, relay, copyDue), action);
    }

    // Real signals to this process, read from the event loop in order.
    void signalsReachTheEventLoop()
    {
        {
            SystemEndWatcher watcher;
            QVERIFY(watcher.isInstalled());
            QSignalSpy asked(&watcher, &SystemEndWatcher::endRequested);
            QSignalSpy now(&watcher, &SystemEndWatcher::endNow);
            QVERIFY(sendFromAnotherProcess({SIGTERM}));
            QTRY_COMPARE(asked.size(), 1);
            QCOMPARE(asked.first().first().toInt(), SIGTERM);
            QVERIFY(watcher.isEnding());
            QVERIFY(sendFromAnotherProcess({SIGHUP}));
            QVERIFY(sendFromAnotherProcess({SIGINT}));
            QTRY_COMPARE(now.size(), 1);
            QCOMPARE(now.first().first().toInt(), SIGINT);
            QCOMPARE(asked.size(), 1);
        }
        // The earlier handler is back: an ignored SIGHUP stays ignored.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction earlier = {};
        ::sigaction(SIGHUP, &ignore, &earlier);
        {
            SystemEndWatcher watcher;
            QVERIFY(watcher.isInstalled());
        }
        struct sigaction now = {};
        ::sigaction(SIGHUP, nullptr, &now);
        QVERIFY(now.sa_handler == SIG_IGN);
        ::sigaction(SIGHUP, &earlier, nullptr);
    }

    // A session's SIGHUP that reached the pipe before its SIGTERM: one orderly end; a
    // SIGTERM after those ends at once.
    void hangUpBeforeTerminate()
    {
        SystemEndWatcher watcher;
        QSignalSpy asked(&watcher, &SystemEndWatcher::endRequested);
        QSignalSpy now(&watcher, &SystemEndWatcher::endNow);
        QVERIFY(sendFromAnotherProcess({SIGHUP}));
        QVERIFY(sendFromAnotherProcess({SIGTERM}));
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toInt(), SIGHUP);
        QTest::qWait(100);
        QCOMPARE(now.size(), 0);
        QVERIFY(sendFromAnotherProcess({SIGTERM}));
        QTRY_COMPARE(now.size(), 1);
        QCOMPARE(now.first().first().toInt(), SIGTERM);
        QCOMPARE(asked.size(), 1);
    }

    // Three kinds queued at once are read in one turn: what the first asks for is done
    // before the next is looked at, so the end at once never comes first.
    void threeKindsInOneRead()
    {
        SystemEndWatcher watcher;
        QStringList order;
        connect(&watcher, &SystemEndWatcher::endRequested, this,
                [&order](int number) { order << QStringLiteral("asked %1").arg(number); });
        connect(&watcher, &SystemEndWatcher::endNow, this,
                [&order](int number) { order << QStringLiteral("now %1").arg(number); });
        // The event loop does not run until all three wait in the pipe.
        QVERIFY(sendFromAnotherProcess({SIGTERM, SIGINT, SIGHUP}));
        // The handlers may run in any order: whichever comes first asks for the orderly
        // end, and one of the others ends at once after it.
        QTRY_COMPARE(order.size(), 2);
        QVERIFY2(order.at(0).startsWith("asked") && order.at(1).startsWith("now"),
                 qPrintable(order.join(", ")));
    }

    // The session bus going makes GLib raise SIGTERM in the process while the orderly end
    // waits: that is no second signal. One from another process after it still is.
    void raisedSignalIsNoSecond()
    {
        SystemEndWatcher watcher;
        QSignalSpy asked(&watcher, &SystemEndWatcher::endRequested);
        QSignalSpy now(&watcher, &SystemEndWatcher::endNow);
        QVERIFY(sendFromAnotherProcess({SIGINT}));
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(::raise(SIGTERM) == 0);
        QVERIFY(::raise(SIGHUP) == 0);
        // Read after the raised ones: the first end at once is this one.
        QVERIFY(sendFromAnotherProcess({SIGINT}));
        QTRY_COMPARE(now.size(), 1);
        QCOMPARE(now.first().first().toInt(), SIGINT);
        QCOMPARE(asked.size(), 1);
    }

    // GLib's SIGTERM may be read before the session's own: that one belongs to the same
    // end; a further one ends at once.
    void raisedFirstThenTheSessions()
    {
        SystemEndWatcher watcher;
        QSignalSpy asked(&watcher, &SystemEndWatcher::endRequested);
        QSignalSpy now(&watcher, &SystemEndWatcher::endNow);
        QVERIFY(::raise(SIGTERM) == 0);
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toInt(), SIGTERM);
        QVERIFY(sendFromAnotherProcess({SIGTERM}));
        QVERIFY(sendFromAnotherProcess({SIGHUP}));
        QVERIFY(sendFromAnotherProcess({SIGINT}));
        QTRY_COMPARE(now.size(), 1);
        QCOMPARE(now.first().first().toInt(), SIGINT);
        QCOMPARE(asked.size(), 1);
    }

    // The session manager's request takes the same way once; the session's SIGTERM after
    // it is part of the same end.
    void sessionEndRequest()
    {
        SystemEndWatcher watcher;
        QSignalSpy asked(&watcher, &SystemEndWatcher::endRequested);
        QSignalSpy now(&watcher, &SystemEndWatcher::endNow);
        watcher.requestEnd("the session ends");
        watcher.requestEnd("the session ends");
        QCOMPARE(asked.size(), 1);
        QVERIFY(watcher.isEnding());
        QVERIFY(sendFromAnotherProcess({SIGTERM}));
        QVERIFY(sendFromAnotherProcess({SIGINT}));
        QTRY_COMPARE(now.size(), 1);
        QCOMPARE(now.first().first().toInt(), SIGINT);
        QCOMPARE(asked.size(), 1);
    }
};

TAVO_TEST_GUILESS_MAIN(TestSystemEndWatcher)
#include "tst_systemendwatcher.moc"

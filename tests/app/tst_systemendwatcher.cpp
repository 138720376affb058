#include "app/systemend.h"

#include "testmain.h"
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using Action = SystemEndWatcher::Action;
Q_DECLARE_METATYPE(SystemEndWatcher::Action)

// The end signals of the system reach the event loop: the first asks for the orderly
// end, a later one for the end at once, except a SIGHUP (a session's end sends it right
// after SIGTERM) and a launcher's relay of what the process may have had itself.
class TestSystemEndWatcher : public QObject
{
    Q_OBJECT
private slots:
    void decide_data()
    {
        QTest::addColumn<bool>("ending");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("relay");
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("hangUpOnly");
        QTest::newRow("first SIGTERM") << false << SIGTERM << 0 << Action::EndAsQuit << false;
        QTest::newRow("first SIGHUP") << false << SIGHUP << 0 << Action::EndAsQuit << false;
        QTest::newRow("first SIGINT") << false << SIGINT << 0 << Action::EndAsQuit << false;
        QTest::newRow("second SIGTERM") << true << SIGTERM << 0 << Action::EndNow << false;
        QTest::newRow("second SIGINT") << true << SIGINT << 0 << Action::EndNow << false;
        QTest::newRow("SIGHUP after SIGTERM") << true << SIGHUP << 0 << Action::Ignore << false;
        QTest::newRow("launcher's first") << false << SIGTERM << 1 << Action::EndAsQuit << false;
        QTest::newRow("launcher's first, ending already") << true << SIGINT << 1 << Action::Ignore << false;
        QTest::newRow("launcher's second") << true << SIGTERM << 2 << Action::EndNow << false;
        QTest::newRow("launcher's second SIGHUP") << true << SIGHUP << 2 << Action::EndNow << false;
        // A session's SIGTERM and SIGHUP, taken by two threads, may reach the pipe SIGHUP
        // first: that SIGTERM is the same end; the next one is not.
        QTest::newRow("SIGTERM after SIGHUP") << true << SIGTERM << 0 << Action::Ignore << true;
        QTest::newRow("SIGINT after SIGHUP") << true << SIGINT << 0 << Action::Ignore << true;
        QTest::newRow("SIGHUP after SIGHUP") << true << SIGHUP << 0 << Action::Ignore << true;
        QTest::newRow("launcher's second after SIGHUP") << true << SIGTERM << 2 << Action::EndNow
                                                        << true;
    }
    void decide()
    {
        QFETCH(bool, ending);
        QFETCH(int, number);
        QFETCH(int, relay);
        QFETCH(Action, action);
        QFETCH(bool, hangUpOnly);
        QCOMPARE(SystemEndWatcher::decide(ending, number, relay, hangUpOnly), action);
    }

    // Real signals to this process, read from the event loop in order.
    void signalsReachTheEventLoop()
    {
        {
            SystemEndWatcher watcher;
            QVERIFY(watcher.isInstalled());
            QSignalSpy asked(&watcher, &SystemEndWatcher::endRequested);
            QSignalSpy now(&watcher, &SystemEndWatcher::endNow);
            QVERIFY(::raise(SIGTERM) == 0);
            QTRY_COMPARE(asked.size(), 1);
            QCOMPARE(asked.first().first().toInt(), SIGTERM);
            QVERIFY(watcher.isEnding());
            QVERIFY(::raise(SIGHUP) == 0);
            QVERIFY(::raise(SIGINT) == 0);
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
        QVERIFY(::raise(SIGHUP) == 0);
        QVERIFY(::raise(SIGTERM) == 0);
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toInt(), SIGHUP);
        QTest::qWait(100);
        QCOMPARE(now.size(), 0);
        QVERIFY(::raise(SIGTERM) == 0);
        QTRY_COMPARE(now.size(), 1);
        QCOMPARE(now.first().first().toInt(), SIGTERM);
        QCOMPARE(asked.size(), 1);
    }

    // The session manager's request takes the same way once.
    void sessionEndRequest()
    {
        SystemEndWatcher watcher;
        QSignalSpy asked(&watcher, &SystemEndWatcher::endRequested);
        watcher.requestEnd("the session ends");
        watcher.requestEnd("the session ends");
        QCOMPARE(asked.size(), 1);
        QVERIFY(watcher.isEnding());
    }
};

TAVO_TEST_GUILESS_MAIN(TestSystemEndWatcher)
#include "tst_systemendwatcher.moc"

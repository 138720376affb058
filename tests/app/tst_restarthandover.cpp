#include "app/restarthandover.h"

#include "testmain.h"
#include <QProcess>
#include <QtTest>

using namespace RestartHandOver;

// A restart names the process it replaces in the new process's environment; the new
// process believes it only of a process that can be its predecessor.
class TestRestartHandOver : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv(predecessorVariable); }

    void successorIsToldWhomItReplaces()
    {
        qputenv("TAVO_HAND_OVER_PROBE", "kept");
        const QProcessEnvironment env = successorEnvironment(4242);
        QCOMPARE(env.value(predecessorVariable), QString("4242"));
        // Everything else is this process's own.
        QCOMPARE(env.value("TAVO_HAND_OVER_PROBE"), QString("kept"));
        qunsetenv("TAVO_HAND_OVER_PROBE");
    }

    void valueIsTakenOnce_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("predecessor");
        QTest::newRow("a process") << QByteArray("4242") << qint64(4242);
        QTest::newRow("with white space") << QByteArray(" 17\n") << qint64(17);
        QTest::newRow("empty") << QByteArray("") << qint64(0);
        QTest::newRow("not a number") << QByteArray("4242x") << qint64(0);
        QTest::newRow("negative") << QByteArray("-1") << qint64(0);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
    }
    void valueIsTakenOnce()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, predecessor);
        qputenv(predecessorVariable, value);
        QCOMPARE(takePredecessor(), predecessor);
        // Gone from this process's environment, so nothing it starts inherits it.
        QVERIFY(!qEnvironmentVariableIsSet(predecessorVariable));
        QCOMPARE(takePredecessor(), qint64(0));
        // A restart of this process names this process afresh.
        QCOMPARE(successorEnvironment(77).value(predecessorVariable), QString("77"));
    }

    void predecessorIsBelievedWhenItCanBeOne_data()
    {
        QTest::addColumn<qint64>("predecessor");
        QTest::addColumn<qint64>("holder");
        QTest::addColumn<bool>("runsThisProgram");
        QTest::addColumn<bool>("believed");
        const qint64 self = 1000;
        QTest::newRow("it holds the instance") << qint64(900) << qint64(900) << true << true;
        QTest::newRow("it has let go") << qint64(900) << qint64(0) << false << true;
        QTest::newRow("gone before this start looked") << qint64(900) << self << false << true;
        // A restart that itself still waits to take over from an ending run.
        QTest::newRow("it waits to take over") << qint64(900) << qint64(800) << true << true;
        QTest::newRow("gone, another copy runs") << qint64(900) << qint64(800) << false << false;
        QTest::newRow("names this process") << self << qint64(0) << true << false;
        QTest::newRow("names none") << qint64(0) << qint64(800) << false << false;
    }
    void predecessorIsBelievedWhenItCanBeOne()
    {
        QFETCH(qint64, predecessor);
        QFETCH(qint64, holder);
        QFETCH(bool, runsThisProgram);
        QFETCH(bool, believed);
        QCOMPARE(isPredecessor(predecessor, 1000, holder, runsThisProgram), believed);
    }

    void programOfAProcess()
    {
        QVERIFY(runsThisProgram(QCoreApplication::applicationPid()));
        QProcess other;
        other.start("sleep", {"30"});
        QVERIFY(other.waitForStarted());
        QVERIFY(!runsThisProgram(other.processId()));
        other.kill();
        other.waitForFinished();
        // Gone: no program at all.
        QVERIFY(!runsThisProgram(other.processId()));
        QVERIFY(!runsThisProgram(0));
    }
};

TAVO_TEST_GUILESS_MAIN(TestRestartHandOver)
#include "tst_restarthandover.moc"

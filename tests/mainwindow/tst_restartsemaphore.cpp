#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "semaphorehold.h"
#include "standinservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include "testmain.h"

using Hold = SemaphoreHold;

Q_DECLARE_METATYPE(Hold::Kind)

// The restart semaphore's key may meet a set that another process holds for good: the
// real program still starts, after a bounded wait that its log explains. The updater
// semaphore is taken over as it always was.
class TestRestartSemaphore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (scripts/test.sh)");
        QVERIFY(m_service.start());
    }
    void init() { QVERIFY(m_service.reset()); }
    void cleanup() { m_driver.killAll(); }

    void startsPastAHeldRestartSemaphore_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Hold::Kind>("kind");
        QTest::addColumn<bool>("quitWhileHeld");
        const QString restart = QStringLiteral("TavoRestartSemaphore");
        QTest::newRow("stopped holder") << restart << Hold::StoppedHolder << false;
        QTest::newRow("another program's set, quit while held")
            << restart << Hold::ForeignSet << true;
        QTest::newRow("updater semaphore of another copy")
            << QStringLiteral("TavoUpdaterSemaphore") << Hold::StoppedHolder << true;
    }
    void startsPastAHeldRestartSemaphore()
    {
        QFETCH(QString, key);
        QFETCH(Hold::Kind, kind);
        QFETCH(bool, quitWhileHeld);
        const bool restartHeld = key == QLatin1String("TavoRestartSemaphore");
        ProgramHome home;
        const QString tmp = home.environment().value("TMPDIR");
        QVERIFY(QDir().mkpath(tmp));
        Hold hold(kind, key, tmp);
        QVERIFY(hold.isHeld());

        QElapsedTimer t;
        t.start();
        QProcess *p = m_driver.start(home, m_service);
        // The wait is bounded at 10 s; then the sign-in window shows as at any start.
        const QString w = m_driver.windowOf(p, 10000 + 30000);
        const qint64 shownAfter = t.elapsed();
        QVERIFY2(!w.isEmpty(), qPrintable(home.logTail()));
        QTRY_COMPARE_WITH_TIMEOUT(ProgramDriver::windowName(w), QString("Tavo 0.1.446"),
                                  scaledMs(5000));
        qInfo("the sign-in window showed %lld ms after the start", shownAfter);
        QVERIFY(home.waitForLog("Font size:"));
        if (restartHeld) {
            QVERIFY2(shownAfter >= 10000, qPrintable(QString::number(shownAfter)));
            QVERIFY(home.waitForLog("can't acquire restart semaphore after"));
            QVERIFY2(home.log().contains("starting without a restart mark"),
                     qPrintable(home.logTail()));
        } else {
            // Created afresh, so another copy's hold does not delay the start.
            QVERIFY2(!home.log().contains("restart semaphore"), qPrintable(home.logTail()));
            QVERIFY2(shownAfter < 10000, qPrintable(QString::number(shownAfter)));
        }
        QVERIFY2(!home.log().contains("restart detected"), qPrintable(home.logTail()));

        // A second start (the quit) goes through the same wait and still reaches the
        // running instance.
        if (!quitWhileHeld)
            hold.release();
        QVERIFY(ProgramDriver::quit(home, p));
        hold.release();
    }

private:
    StandInService m_service;
    ProgramDriver m_driver;
};

TAVO_TEST_MAIN(TestRestartSemaphore)
#include "tst_restartsemaphore.moc"

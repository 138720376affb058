// The real program's end and its connection to the sound server: Qt's sound plug-in
// keeps one, served by a loop thread, from the start (the recording menu lists the
// microphones). However the run ends, that connection is never ended without the loop's
// lock while the loop still runs (libpulse may then abort the process at its end). A
// checker preloaded into the program writes down how each connection and loop ends.
#include "processrunner.h"
#include "programdriver.h"
#include "programhome.h"
#include "standinservice.h"

#include <QFile>
#include <QtTest>
#include "testmain.h"

#include <csignal>

class TestQuitSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void endLeavesTheSoundConnectionAlone_data();
    void endLeavesTheSoundConnectionAlone();

private:
    StandInService m_service;
    ProgramDriver m_driver;
};

namespace quitsound {
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace quitsound

void TestQuitSound::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") &&
        !QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native"))
        QSKIP("needs a sound server (scripts/test.sh)");
    m_service.setDemo(true);
    QVERIFY(m_service.start());
}

void TestQuitSound::cleanup()
{
    m_driver.killAll();
}

void TestQuitSound::endLeavesTheSoundConnectionAlone_data()
{
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<bool>("terminate");
    QTest::newRow("signed out, quit") << false << false;
    QTest::newRow("signed in, quit") << true << false;
    QTest::newRow("signed in, SIGTERM") << true << true;
}

void TestQuitSound::endLeavesTheSoundConnectionAlone()
{
    QFETCH(bool, signIn);
    QFETCH(bool, terminate);
    ProgramHome home;
    const QString checkLog = home.home().path() + "/pulse-check.txt";
    // A sanitizer's runtime wants to come first; the checker is loaded before it.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    QProcess *p = m_driver.start(
        home, m_service, {"--main-process"},
        {"env", "LD_PRELOAD=" PULSE_END_CHECK, "TAVO_PULSE_CHECK_LOG=" + checkLog,
         "ASAN_OPTIONS=" + asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0"});
    const QString signInWindow = m_driver.windowOf(p);
    QVERIFY2(!signInWindow.isEmpty(), qPrintable(home.logTail()));
    if (signIn) {
        ProgramDriver::signInAsDemo(signInWindow);
        const QString main = m_driver.windowNamed(p, "Worked today", 15000);
        QVERIFY2(!main.isEmpty(), qPrintable(home.logTail()));
    }
    // The recording menu has listed the microphones before the first window shows.
    const QString pluginLoop = QStringLiteral("started by libqtmedia_pulse.so");
    if (!quitsound::readAll(checkLog).contains(pluginLoop))
        QSKIP(qPrintable("Qt's sound plug-in made no connection here:\n" +
                         quitsound::readAll(checkLog)));

    if (terminate) {
        ::kill(pid_t(p->processId()), SIGTERM);
        QVERIFY(waitForExit(p, 30000, 0, "the program sent SIGTERM"));
    } else {
        QVERIFY(ProgramDriver::quit(home, p));
    }

    const QString checked = quitsound::readAll(checkLog);
    QVERIFY2(!checked.contains("without its lock"), qPrintable(checked));
    QVERIFY2(home.log().contains("Finished"), qPrintable(home.logTail()));
}

TAVO_TEST_MAIN(TestQuitSound)
#include "tst_quitsound.moc"

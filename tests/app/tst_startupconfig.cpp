// The real program reads "config.ini" at start-up and logs the addresses it takes.
#include "processrunner.h"
#include "programhome.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include "testmain.h"

class TestStartupConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void addressesFromConfigIni_data();
    void addressesFromConfigIni();
};

void TestStartupConfig::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
}

void TestStartupConfig::addressesFromConfigIni_data()
{
    QTest::addColumn<QString>("apiUrl"); // empty: key not written
    QTest::addColumn<QString>("socketUrl");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");

    QTest::newRow("both replaced")
        << "http://127.0.0.1:9/v2/"
        << "https://ann:pw-secret@127.0.0.1:9/"
        << QStringList{"readLocalConfig: using another API url:  \"http://127.0.0.1:9/v2\"",
                       "readLocalConfig: using another SOCKET url:  \"https://127.0.0.1:9\""}
        << QStringList{"pw-secret", "ignoring"};
    QTest::newRow("remote http refused")
        << "http://api.tavo.example/v2"
        << "" << QStringList{"readLocalConfig: ignoring api_url"}
        << QStringList{"using another API url", "using another SOCKET url"};
    QTest::newRow("no file") << ""
                             << "" << QStringList{} << QStringList{"readLocalConfig"};
}

void TestStartupConfig::addressesFromConfigIni()
{
    QFETCH(QString, apiUrl);
    QFETCH(QString, socketUrl);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, notLogged);

    ProgramHome home;
    if (!apiUrl.isEmpty() || !socketUrl.isEmpty()) {
        QVERIFY(QDir().mkpath(home.home().appDataDir()));
        QSettings ini(home.home().appDataDir() + "/config.ini", QSettings::IniFormat);
        if (!apiUrl.isEmpty())
            ini.setValue("api_url", apiUrl);
        if (!socketUrl.isEmpty())
            ini.setValue("socket_url", socketUrl);
    }
    QProcess program;
    program.setProcessEnvironment(home.environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(tavoExecutable(), {"--main-process", "--start-hidden"});
    QVERIFY(program.waitForStarted());
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:", 30000));
    const ProcessResult quit = runProcess(tavoExecutable(), {"--quit"}, home.environment(), 30000);
    QCOMPARE(quit.exitCode, 0);
    QVERIFY(waitForExit(&program, 30000));
    // The window reads the file while it is built, after its own settings.
    const QString log = home.log();
    const int window = log.indexOf("MainWindow::readSettings adjusted geometry:");
    for (const QString &line : logged) {
        QVERIFY2(log.contains(line), qPrintable(line + "\n" + log));
        QVERIFY2(log.indexOf(line) > window, qPrintable(line + "\n" + log));
    }
    for (const QString &text : notLogged)
        QVERIFY2(!home.log().contains(text), qPrintable(text + "\n" + home.log()));
}

TAVO_TEST_GUILESS_MAIN(TestStartupConfig)
#include "tst_startupconfig.moc"

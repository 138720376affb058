#include "api/accesstoken.h"
#include "app/globals.h"
#include "processrunner.h"
#include "programhome.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include "testmain.h"

class TestMainProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartRaisesThenQuitEnds();
    void secondStartWithQuitAndUninstallCleansUp();
    void firstStartWithQuitEndsAtOnce();
    void firstStartWithUninstallRemovesEverything();
    void restartTakesOverWhileOldOneRuns();
    void updateGate_data();
    void updateGate();
    void updateFoundStartsHelperWithoutWindow();
    void startHiddenShowsNoWindow();
    void firstStartWritesSettingsAndAutostart();
    void badRuntimeDbIsReportedAndStartGoesOn_data();
    void badRuntimeDbIsReportedAndStartGoesOn();
    void signInWindowWithoutGlDrivers_data();
    void signInWindowWithoutGlDrivers();

private:
    QProcess *startPrimary(ProgramHome &home, const QStringList &args = {},
                           QProcess::ProcessChannelMode mode = QProcess::ForwardedErrorChannel);
    QString appFolderWithTool(QTemporaryDir &dir, bool helper);
};

void TestMainProcess::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
}

QProcess *TestMainProcess::startPrimary(ProgramHome &home, const QStringList &args,
                                        QProcess::ProcessChannelMode mode)
{
    auto *p = new QProcess(this);
    p->setProcessEnvironment(home.environment());
    p->setProcessChannelMode(mode);
    p->start(tavoExecutable(), QStringList{"--main-process"} + args);
    connect(this, &QObject::destroyed, p, [p] { p->kill(); });
    return p;
}

// A copy of the program in its own folder, beside the fake maintenance tool (and the
// fake update helper): the program looks for both in its own folder.
QString TestMainProcess::appFolderWithTool(QTemporaryDir &dir, bool helper)
{
    const QString exe = dir.path() + "/tavo";
    QFile::copy(tavoExecutable(), exe);
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::copy(TAVO_TEST_SUPPORT_DIR "/fakes/maintenancetool", dir.path() + "/maintenancetool");
    if (helper)
        QFile::copy(TAVO_TEST_SUPPORT_DIR "/fakes/update_helper", dir.path() + "/update_helper");
    return exe;
}

void TestMainProcess::secondStartRaisesThenQuitEnds()
{
    ProgramHome home;
    QProcess *first = startPrimary(home);
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));

    // A second start through the launcher hands "raise" over and ends.
    ProcessResult second = runProcess(tavoExecutable(), {}, home.environment(), 10000);
    QVERIFY(second.started);
    QCOMPARE(second.exitCode, 0);
    qInfo("second start handed over in %lld ms", qint64(second.elapsedMs));
    QVERIFY(home.waitForLog("Received 'raise' message from another instance"));
    QCOMPARE(first->state(), QProcess::Running);

    ProcessResult quit = runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000);
    QCOMPARE(quit.exitCode, 0);
    QVERIFY(waitForExit(first, 5000));
    QVERIFY(home.log().contains("Received 'quit' message from another instance"));
    QVERIFY(home.log().contains("Finished Tavo 0.1.446"));
}

void TestMainProcess::secondStartWithQuitAndUninstallCleansUp()
{
    ProgramHome home;
    QProcess *first = startPrimary(home);
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));
    // What a run with the window leaves: an autostart entry and settings.
    QDir().mkpath(home.autostartDir());
    QFile entry(home.autostartDir() + "/Tavo_app.desktop");
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nName=Tavo\n");
    entry.close();
    QVERIFY(QFile::exists(home.home().settingsFile()));

    ProcessResult second =
        runProcess(tavoExecutable(), {"--quit", "--uninstall"}, home.environment(), 10000);
    QCOMPARE(second.exitCode, 0);
    QVERIFY(waitForExit(first, 5000));
    QVERIFY(!QDir(home.home().appDataDir()).exists());
    QCOMPARE(home.autostartEntries(), QStringList());
    QSettings settings(home.home().settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), QStringList());
}

void TestMainProcess::firstStartWithQuitEndsAtOnce()
{
    ProgramHome home;
    ProcessResult r =
        runProcess(tavoExecutable(), {"--main-process", "--quit"}, home.environment(), 10000);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!QFile::exists(home.home().logFile()));
    QCOMPARE(home.autostartEntries(), QStringList());
}

void TestMainProcess::firstStartWithUninstallRemovesEverything()
{
    ProgramHome home;
    QDir().mkpath(home.home().appDataDir());
    QFile data(home.home().appDataDir() + "/config.ini");
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write("[General]\n");
    data.close();
    QDir().mkpath(home.autostartDir());
    QFile entry(home.autostartDir() + "/Tavo_app.desktop");
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nName=Tavo\n");
    entry.close();

    ProcessResult r =
        runProcess(tavoExecutable(), {"--main-process", "--uninstall"}, home.environment(), 10000);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!QDir(home.home().appDataDir()).exists());
    QCOMPARE(home.autostartEntries(), QStringList());
    QSettings settings(home.home().settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), QStringList());
}

void TestMainProcess::restartTakesOverWhileOldOneRuns()
{
    ProgramHome home;
    QProcess *old = startPrimary(home);
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));

    // What the ending process writes before it starts its successor.
    Globals::instance()->initRuntimeDb();
    Globals::instance()->setRestart(true);
    Globals::instance()->closeRuntimeDb();

    QProcess *next = startPrimary(home, {}, QProcess::SeparateChannels);
    // Said before the log file is open: it goes to the standard error.
    QByteArray early;
    QTRY_VERIFY_WITH_TIMEOUT(
        (early += next->readAllStandardError()).contains("restart detected..."), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(home.log().count("MainWindow::readSettings adjusted geometry:"), 2,
                              10000);
    QCOMPARE(next->state(), QProcess::Running);
    Globals::instance()->initRuntimeDb();
    QVERIFY(!Globals::instance()->isRestart()); // taken and cleared
    Globals::instance()->closeRuntimeDb();

    // The old one still holds the instance: it gets the first "quit".
    QCOMPARE(runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000).exitCode, 0);
    QVERIFY(waitForExit(old, 5000));
    QCOMPARE(next->state(), QProcess::Running);
    // Then the new one owns the instance: a plain start only raises it.
    QVERIFY(home.waitForLog("took over the single instance from the previous run"));
    const ProcessResult raise = runProcess(tavoExecutable(), {}, home.environment(), 10000);
    QCOMPARE(raise.exitCode, 0);
    qInfo("raise handed over in %lld ms", qint64(raise.elapsedMs));
    QVERIFY(home.waitForLog("Received 'raise' message from another instance"));
    QCOMPARE(runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000).exitCode, 0);
    QVERIFY(waitForExit(next, 5000));
}

void TestMainProcess::updateGate_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("exitCode");
    QTest::addColumn<bool>("toolRuns");
    QTest::addColumn<bool>("updateFailed");
    QTest::addColumn<QString>("expected");
    const QString newer = "<update name=\"Tavo\" version=\"0.1.500\"/>";
    QTest::newRow("no update") << ""
                               << "0" << true << false << "Check update finished 0 0";
    QTest::newRow("same version") << "<update name=\"Tavo\" version=\"0.1.446.0\"/>"
                                  << "0" << true << false << "Check update finished 0 0";
    QTest::newRow("tool fails") << "Error: no repository"
                                << "1" << true << false << "Check update finished 1 0";
    QTest::newRow("tool cannot run")
        << ""
        << "0" << false << false << "check maintenance version error: ";
    // Killed after naming a newer version: an error, so the window starts.
    QTest::newRow("tool crashes") << newer << "crash" << true << false
                                  << "Check update error occured Crashed";
    QTest::newRow("update, but the last one failed")
        << newer << "0" << true << true << "Check update finished 0 0";
    // Found, but no update helper beside the program: it runs on.
    QTest::newRow("update without helper")
        << newer << "0" << true << false << "starting update_helper failed";
}

void TestMainProcess::updateGate()
{
    QFETCH(QString, output);
    QFETCH(QString, exitCode);
    QFETCH(bool, toolRuns);
    QFETCH(bool, updateFailed);
    QFETCH(QString, expected);
    ProgramHome home;
    QTemporaryDir app;
    const QString exe = appFolderWithTool(app, false);
    if (!toolRuns)
        QFile::setPermissions(app.path() + "/maintenancetool", QFile::ReadOwner);
    if (updateFailed) {
        QSettings s(home.home().settingsFile(), QSettings::IniFormat);
        s.setValue("updateFailed", true);
    }
    QProcessEnvironment env = home.environment();
    env.insert("FAKE_TOOL_OUTPUT", output);
    env.insert("FAKE_TOOL_EXIT", exitCode);
    auto *p = new QProcess(this);
    p->setProcessEnvironment(env);
    p->start(exe, {"--main-process"});
    QVERIFY(home.waitForLog(expected));
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));
    QCOMPARE(p->state(), QProcess::Running);
    QCOMPARE(runProcess(exe, {"--quit"}, home.environment(), 10000).exitCode, 0);
    QVERIFY(waitForExit(p, 5000));
}

void TestMainProcess::updateFoundStartsHelperWithoutWindow()
{
    ProgramHome home;
    QTemporaryDir app;
    const QString exe = appFolderWithTool(app, true);
    const QString helperLog = app.path() + "/helper.log";
    QProcessEnvironment env = home.environment();
    env.insert("FAKE_TOOL_OUTPUT", "<update name=\"Tavo\" version=\"0.1.447\"/>");
    env.insert("FAKE_HELPER_LOG", helperLog);
    ProcessResult r = runProcess(exe, {"--main-process", "--start-hidden"}, env, 15000);
    QVERIFY(!r.timedOut);
    QCOMPARE(r.exitCode, 0); // the program ends by itself once the helper runs
    const QString log = home.log();
    QVERIFY2(log.contains("launching " + app.path() + "/update_helper"), qPrintable(log));
    QVERIFY(!log.contains("MainWindow::readSettings adjusted geometry:"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(helperLog), 5000);
    QFile f(helperLog);
    QTRY_VERIFY([&] {
        f.close();
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("QT_AUTO_SCREEN");
    }());
    f.seek(0);
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains("args: -v --silentUpdate"), qPrintable(text));
    QVERIFY2(text.contains("QT_FONT_DPI=unset") && text.contains("QT_STYLE_OVERRIDE=unset"),
             qPrintable(text));
    // Started hidden: the updated program starts hidden too.
    QSettings settings(home.home().settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value("forceHiddenStart").toBool(), true);
}

void TestMainProcess::startHiddenShowsNoWindow()
{
    ProgramHome home;
    {
        // Signed in (no keyring here: the scrambled settings value), so no sign-in page
        // has to show.
        QSettings s(home.home().settingsFile(), QSettings::IniFormat);
        s.setValue("Authentication/access_token", AccessToken::encode("stored-token"));
    }
    // The stored token's app-init goes to a loopback port that takes the connection and
    // never answers: nothing leaves the machine, and no answer changes the page.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    {
        QDir().mkpath(home.home().appDataDir());
        QSettings ini(home.home().appDataDir() + "/config.ini", QSettings::IniFormat);
        const QString origin = QString("http://127.0.0.1:%1").arg(silent.serverPort());
        ini.setValue("api_url", origin + "/v2");
        ini.setValue("socket_url", origin);
    }
    QProcess *p = startPrimary(home, {"--start-hidden"});
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));
    const QString log = home.log();
    const QRegularExpressionMatch m =
        QRegularExpression("Event loop running (\\d+) ms after start").match(log);
    QVERIFY(m.hasMatch());
    qInfo("start-up to the event loop: %d ms", m.captured(1).toInt());
    // The token (with its keyring wait) is loaded before events flow.
    const int options = log.indexOf("session options ready");
    QVERIFY2(options >= 0 && options < m.capturedStart(), qPrintable(log));
    // No window of this process is mapped on the display.
    ProcessResult windows =
        runProcess("xdotool", {"search", "--onlyvisible", "--pid", QString::number(p->processId())},
                   QProcessEnvironment::systemEnvironment(), 5000);
    if (windows.started)
        QCOMPARE(windows.out.trimmed(), QByteArray());
    const ProcessResult quit = runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000);
    QVERIFY2(quit.exitCode == 0, quit.err.constData());
    QVERIFY(waitForExit(p, 5000));
}

void TestMainProcess::firstStartWritesSettingsAndAutostart()
{
    ProgramHome home;
    QProcess *p = startPrimary(home, {"--start-hidden"});
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));
    // Starting with the session is on by default, so the first run writes the entry.
    QCOMPARE(home.autostartEntries().size(), 1);
    ProcessResult quit = runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000);
    QCOMPARE(quit.exitCode, 0);
    QVERIFY(waitForExit(p, 5000));
    // The settings are written back at shutdown, every default included.
    QSettings settings(home.home().settingsFile(), QSettings::IniFormat);
    settings.beginGroup("AppSettings");
    for (const char *key : {"startStopKeySequence", "captureFrameKeySequence", "launchOnStartup",
                            "recordingDir", "scaleFactor", "separateChatTrayIcon"})
        QVERIFY2(settings.contains(key), key);
    QCOMPARE(settings.value("launchOnStartup").toBool(), true);
    QVERIFY(!home.log().contains("Could not parse"));
}

void TestMainProcess::badRuntimeDbIsReportedAndStartGoesOn_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("damaged file") << false;
    QTest::newRow("folder in its place") << true;
}

void TestMainProcess::badRuntimeDbIsReportedAndStartGoesOn()
{
    QFETCH(bool, folder);
    ProgramHome home;
    const QString path = home.home().appDataDir() + "/runtime.db";
    QVERIFY(QDir().mkpath(home.home().appDataDir()));
    if (folder) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    }
    QProcess *p = startPrimary(home, {"--start-hidden"}, QProcess::SeparateChannels);
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));
    ProcessResult quit = runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000);
    QCOMPARE(quit.exitCode, 0);
    QVERIFY(waitForExit(p, 5000));
    const QByteArray err = p->readAllStandardError();
    QVERIFY2(err.contains("unable to init runtime db"), err.constData());
}

void TestMainProcess::signInWindowWithoutGlDrivers_data()
{
    QTest::addColumn<QString>("integration");
    QTest::addColumn<bool>("glLoaded");
    QTest::newRow("default") << QString() << false;
    QTest::newRow("asked for by the environment") << "xcb_glx" << true;
}

// The sign-in window shows without the GL integration (and the drivers it loads),
// unless the environment asks for one, and without the recording libraries.
void TestMainProcess::signInWindowWithoutGlDrivers()
{
    QFETCH(QString, integration);
    QFETCH(bool, glLoaded);
    ProgramHome home;
    QProcessEnvironment env = home.environment();
    if (integration.isEmpty())
        env.remove("QT_XCB_GL_INTEGRATION");
    else
        env.insert("QT_XCB_GL_INTEGRATION", integration);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(tavoExecutable(), {"--main-process"});
    QVERIFY(p.waitForStarted());
    const QString pid = QString::number(p.processId());
    QTRY_VERIFY_WITH_TIMEOUT(!runProcess("xdotool", {"search", "--onlyvisible", "--pid", pid},
                                         QProcessEnvironment::systemEnvironment(), 5000)
                                  .out.trimmed()
                                  .isEmpty(),
                             20000);
    QFile maps("/proc/" + pid + "/maps");
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QCOMPARE(mapped.contains("libqxcb-glx-integration"), glLoaded);
    if (!glLoaded)
        QVERIFY(!mapped.contains("libGLX_mesa"));
    // The recording libraries open at the first recording, not with the window.
    QVERIFY(!mapped.contains("libavcodec"));
    const ProcessResult quit = runProcess(tavoExecutable(), {"--quit"}, home.environment(), 10000);
    QVERIFY2(quit.exitCode == 0, quit.err.constData());
    QVERIFY(waitForExit(&p, 10000));
}

TAVO_TEST_GUILESS_MAIN(TestMainProcess)
#include "tst_mainprocess.moc"

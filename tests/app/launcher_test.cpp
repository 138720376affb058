#include "testmain.h"
#include "app/launcher.h"

#include "processrunner.h"
#include "programhome.h"
#include "testhome.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <signal.h>
#include <sys/types.h>

#include <vector>

namespace {

const QString kFakeChild = QStringLiteral(TAVO_TEST_SUPPORT_DIR "/fakes/fakechild.sh");

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ChildRun
{
    int exitCode = -999;
    int finishedCount = 0;
    QByteArray out;
    QByteArray err;
};

ChildRun runChild(const QString &program, const QStringList &launcherArgs,
                  const QProcessEnvironment &env, const QString &workDir = QDir::tempPath())
{
    ChildRun run;
    QBuffer out(&run.out);
    QBuffer err(&run.err);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    Launcher launcher(&out, &err);
    QSignalSpy spy(&launcher, &Launcher::finished);
    launcher.start(program, mainProcessArguments(launcherArgs, QString()), env, workDir);
    if (spy.isEmpty())
        spy.wait(10000);
    QTest::qWait(0); // a second finished() would arrive here
    run.finishedCount = spy.count();
    if (!spy.isEmpty())
        run.exitCode = spy.first().first().toInt();
    return run;
}

// The processes whose parent is `parent`, read from /proc.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QByteArray stat = readFile("/proc/" + entry + "/stat");
        // "pid (name) state ppid ...": the name may hold blanks, so read after ")".
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            children << pid;
    }
    return children;
}

} // namespace

class LauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void roleTest_data();
    void roleTest();
    void childArguments_data();
    void childArguments();
    void childEnvironment();
    void bannerFilter_data();
    void bannerFilter();
    void relayLines_data();
    void relayLines();
    void relayLongLineWithoutEnd();
    void childRun_data();
    void childRun();
    void childGetsArgumentsEnvironmentAndFolder();
    void childThatCannotStart();
    void oldDesktopEntry_data();
    void oldDesktopEntry();
    void executableRunsItselfAsMainProcess_data();
    void executableRunsItselfAsMainProcess();
    void executableRenamesOldDesktopEntry();
    void executableEndsWithItsMainProcessCode_data();
    void executableEndsWithItsMainProcessCode();
};

void LauncherTest::roleTest_data()
{
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<bool>("main");
    QTest::newRow("plain") << QStringList{"/usr/bin/tavo"} << false;
    QTest::newRow("options") << QStringList{"tavo", "--autostart", "--start-hidden"} << false;
    QTest::newRow("marker") << QStringList{"tavo", "--main-process"} << true;
    QTest::newRow("marker inside") << QStringList{"tavo", "a", "xmain-processy"} << true;
    QTest::newRow("program path") << QStringList{"/opt/main-process/tavo"} << true;
    QTest::newRow("capital") << QStringList{"tavo", "--Main-process"} << false;
    QTest::newRow("all capitals") << QStringList{"tavo", "--MAIN-PROCESS"} << false;
    QTest::newRow("no arguments") << QStringList{} << false;
}

void LauncherTest::roleTest()
{
    QFETCH(QStringList, argv);
    QFETCH(bool, main);
    std::vector<QByteArray> storage;
    std::vector<char *> raw;
    for (const QString &a : argv)
        storage.push_back(a.toUtf8());
    for (QByteArray &a : storage)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    QCOMPARE(isMainProcessRole(int(argv.size()), raw.data()), main);
}

void LauncherTest::childArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QStringList>("expected");
    const QStringList xcb{"--main-process", "-platform", "xcb"};
    QTest::newRow("unset") << QStringList{"/a/tavo"} << QString() << QStringList{"--main-process"};
    QTest::newRow("x11") << QStringList{"/a/tavo", "--autostart"} << "x11"
                         << QStringList{"--autostart", "--main-process"};
    QTest::newRow("wayland") << QStringList{"/a/tavo"} << "wayland" << xcb;
    QTest::newRow("Wayland") << QStringList{"/a/tavo"} << "Wayland" << xcb;
    QTest::newRow("WAYLAND with option")
        << QStringList{"/a/tavo", "--quit"} << "WAYLAND"
        << QStringList{"--quit", "--main-process", "-platform", "xcb"};
    QTest::newRow("contains") << QStringList{"tavo"} << "xwayland-ish" << xcb;
    QTest::newRow("tty") << QStringList{"tavo"} << "tty" << QStringList{"--main-process"};
}

void LauncherTest::childArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, session);
    QFETCH(QStringList, expected);
    QCOMPARE(mainProcessArguments(args, session), expected);
}

void LauncherTest::childEnvironment()
{
    QProcessEnvironment base;
    base.insert("LD_LIBRARY_PATH", "/somewhere/else");
    base.insert("KEEP", "1");
    const QProcessEnvironment env = mainProcessEnvironment(base, "/opt/tavo");
    QCOMPARE(env.value("LD_LIBRARY_PATH"), QString("/opt/tavo/lib"));
    QCOMPARE(env.value("QT_QPA_PLATFORM_PLUGIN_PATH"), QString("/opt/tavo/plugins"));
    QCOMPARE(env.value("KEEP"), QString("1"));
}

void LauncherTest::bannerFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("version") << "QtAV 1.13.0(Mar  3 2021, 12:00:00)" << true;
    QTest::newRow("framework") << "Multimedia framework base on Qt and FFmpeg." << true;
    QTest::newRow("licence") << "Distributed under the terms of LGPLv2.1 or later." << true;
    QTest::newRow("authorship") << "Copyright (C) 2012-2021 Some Author someone@example.org"
                                << true;
    QTest::newRow("donation") << "Donate: http://www.qtav.org/donate.html" << true;
    QTest::newRow("source") << "Source: https://github.com/someone/QtAV" << true;
    QTest::newRow("home page") << "Home page: http://www.qtav.org" << true;
    QTest::newRow("capi") << "capi::version: 0.6.0" << true;
    QTest::newRow("inside a text") << "x Multimedia framework base on Qt and FFmpeg. y" << true;
    QTest::newRow("plain") << "Started" << false;
    QTest::newRow("other years") << "Copyright (C) 2011-2021 Some Author someone@example.org"
                                 << false;
    QTest::newRow("lower case") << "qtav 1.13.0(Mar  3 2021)" << false;
    QTest::newRow("other source") << "Source: https://example.org/tavo" << false;
    QTest::newRow("empty") << "" << false;
}

void LauncherTest::bannerFilter()
{
    QFETCH(QString, text);
    QFETCH(bool, dropped);
    QCOMPARE(filterPlayerBanner(text), dropped ? QString() : text);
}

void LauncherTest::relayLines_data()
{
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<QByteArray>("relayed");
    QTest::addColumn<QByteArray>("pendingAfter");
    QTest::newRow("whole lines") << QByteArray() << QByteArray("a\nb\n") << false
                                 << QByteArray("a\nb\n") << QByteArray();
    QTest::newRow("banner among lines")
        << QByteArray() << QByteArray("a\nQtAV 1.2.3(x)\nb\ncapi::version: 1.2.3\n") << false
        << QByteArray("a\nb\n") << QByteArray();
    QTest::newRow("partial kept") << QByteArray() << QByteArray("a\npart") << false
                                  << QByteArray("a\n") << QByteArray("part");
    QTest::newRow("partial completed") << QByteArray("par") << QByteArray("t\nnext") << false
                                       << QByteArray("part\n") << QByteArray("next");
    QTest::newRow("banner split over chunks")
        << QByteArray("QtAV 1.") << QByteArray("2.3(x)\nrest\n") << false << QByteArray("rest\n")
        << QByteArray();
    QTest::newRow("nul bytes") << QByteArray() << QByteArray("ab\0cd\n\0\n", 8) << false
                               << QByteArray("abcd\n\n") << QByteArray();
    QTest::newRow("tail at end") << QByteArray("ta") << QByteArray("il") << true
                                 << QByteArray("tail") << QByteArray();
    QTest::newRow("banner tail at end") << QByteArray() << QByteArray("x\ncapi::version: 1.2.3")
                                        << true << QByteArray("x\n") << QByteArray();
    QTest::newRow("empty lines") << QByteArray() << QByteArray("\n\n") << false
                                 << QByteArray("\n\n") << QByteArray();
    QTest::newRow("crlf") << QByteArray() << QByteArray("a\r\nQtAV 1.2.3(x)\r\n") << false
                          << QByteArray("a\r\n") << QByteArray();
    QTest::newRow("invalid utf-8 kept") << QByteArray() << QByteArray("\xff\xfe ok\n") << false
                                        << QByteArray("\xff\xfe ok\n") << QByteArray();
}

void LauncherTest::relayLines()
{
    QFETCH(QByteArray, pending);
    QFETCH(QByteArray, chunk);
    QFETCH(bool, atEnd);
    QFETCH(QByteArray, relayed);
    QFETCH(QByteArray, pendingAfter);
    QCOMPARE(takeRelayLines(pending, chunk, atEnd), relayed);
    QCOMPARE(pending, pendingAfter);
}

void LauncherTest::relayLongLineWithoutEnd()
{
    // A child that never ends its line must not make the launcher hoard its output.
    QByteArray pending;
    const QByteArray chunk(200 * 1024, 'x');
    QCOMPARE(takeRelayLines(pending, chunk, false), chunk);
    QVERIFY(pending.isEmpty());
}

void LauncherTest::childRun_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("logged");
    QTest::newRow("banner") << "banner" << QByteArray("keep 1\nkeep 2\n")
                            << QByteArray("keep err\n") << 0 << QString();
    QTest::newRow("nul") << "nul" << QByteArray("abcd\nlast") << QByteArray() << 0 << QString();
    QTest::newRow("exit 2") << "exit2" << QByteArray("bye\n") << QByteArray() << 2
                            << "Tavo process finished 2 QProcess::NormalExit";
    QTest::newRow("crash") << "crash" << QByteArray("dying\n") << QByteArray() << 128 + 11
                           << "Tavo process finished 11 QProcess::CrashExit";
}

void LauncherTest::childRun()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);
    QFETCH(QString, logged);
    if (!logged.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, logged.toUtf8());
    const ChildRun run =
        runChild(kFakeChild, {"tavo", mode}, QProcessEnvironment::systemEnvironment());
    QCOMPARE(run.finishedCount, 1);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

void LauncherTest::childGetsArgumentsEnvironmentAndFolder()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVO_FAKE_OTHER", "kept");
    env.insert("LD_LIBRARY_PATH", "/inherited");
    const QString dir = QDir(QDir::tempPath()).canonicalPath();
    const ChildRun run = runChild(kFakeChild, {"/x/tavo", "env", "--autostart"},
                                  mainProcessEnvironment(env, "/opt/tavo"), dir);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("arg=env\narg=--autostart\narg=--main-process\n"
                                 "ld=/opt/tavo/lib\nplugins=/opt/tavo/plugins\nother=kept\n"
                                 "pwd=" +
                                 dir.toUtf8() + "\n"));
}

void LauncherTest::childThatCannotStart()
{
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Tavo process failed to start: .*no-such-program"));
    const ChildRun run = runChild(QDir::tempPath() + "/no-such-dir/no-such-program", {"tavo"},
                                  QProcessEnvironment::systemEnvironment());
    QCOMPARE(run.finishedCount, 1);
    QCOMPARE(run.exitCode, Launcher::StartFailedExitCode);
}

void LauncherTest::oldDesktopEntry_data()
{
    QTest::addColumn<bool>("hasOld");
    QTest::addColumn<bool>("hasNew");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("old only") << true << false << true;
    QTest::newRow("both") << true << true << false;
    QTest::newRow("none") << false << false << false;
    QTest::newRow("new only") << false << true << false;
}

void LauncherTest::oldDesktopEntry()
{
    QFETCH(bool, hasOld);
    QFETCH(bool, hasNew);
    QFETCH(bool, renamed);
    QTemporaryDir dir;
    const QString oldPath = dir.path() + "/tavo.desktop";
    const QString newPath = dir.path() + "/tavo_app.desktop";
    if (hasOld)
        writeFile(oldPath, "old");
    if (hasNew)
        writeFile(newPath, "new");
    QCOMPARE(renameOldDesktopEntry(dir.path()), renamed);
    QCOMPARE(QFile::exists(oldPath), hasOld && !renamed);
    if (renamed)
        QCOMPARE(readFile(newPath), QByteArray("old"));
    else if (hasNew)
        QCOMPARE(readFile(newPath), QByteArray("new"));
    if (hasOld && !renamed)
        QCOMPARE(readFile(oldPath), QByteArray("old"));
}

void LauncherTest::executableRunsItselfAsMainProcess_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("platform");
    // The offscreen platform is asked for in the environment; only a Wayland session
    // makes the launcher override it with "-platform xcb".
    QTest::newRow("no session type") << QString() << "offscreen";
    QTest::newRow("Wayland") << "Wayland"
                             << "xcb";
}

void LauncherTest::executableRunsItselfAsMainProcess()
{
    QFETCH(QString, session);
    QFETCH(QString, platform);
    if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    ProgramHome home;
    QProcessEnvironment env = home.environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!session.isEmpty())
        env.insert("XDG_SESSION_TYPE", session);

    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(tavoExecutable(), QStringList());
    QVERIFY(launcher.waitForStarted());
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));

    const ProcessResult quit = runProcess(tavoExecutable(), {"--quit"}, env);
    QCOMPARE(quit.exitCode, 0);
    // Guards against a hang only: a loaded machine ends the program slowly.
    QVERIFY(launcher.waitForFinished(scaledMs(30000)));
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), 0);
    QCOMPARE(launcher.readAllStandardOutput(), QByteArray());

    // One main process ran the application, on the platform the launcher chose.
    const QString log = home.log();
    QCOMPARE(log.count("[log] [info] \"Started\" Tavo"), 1);
    QVERIFY2(log.contains("Started Platform " + platform), qPrintable(log));
}

void LauncherTest::executableRenamesOldDesktopEntry()
{
    ProgramHome home;
    const QString apps = home.home().dataDir() + "/applications";
    QVERIFY(QDir().mkpath(apps));
    writeFile(apps + "/tavo.desktop", "[Desktop Entry]\n");
    // A first start with --quit ends at once, after the launcher's rename.
    QProcessEnvironment env = home.environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const ProcessResult r = runProcess(tavoExecutable(), {"--quit"}, env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!QFile::exists(apps + "/tavo.desktop"));
    QCOMPARE(readFile(apps + "/tavo_app.desktop"), QByteArray("[Desktop Entry]\n"));
}

void LauncherTest::executableEndsWithItsMainProcessCode_data()
{
    QTest::addColumn<int>("signal");
    // SIGTERM ends the main process as Quit does (code 0); a kill it cannot handle.
    QTest::newRow("killed") << int(SIGKILL);
}

void LauncherTest::executableEndsWithItsMainProcessCode()
{
    QFETCH(int, signal);
    ProgramHome home;
    QProcessEnvironment env = home.environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess launcher;
    launcher.setProcessEnvironment(env);
    launcher.start(tavoExecutable(), QStringList());
    QVERIFY(launcher.waitForStarted());
    QVERIFY(home.waitForLog("MainWindow::readSettings adjusted geometry:"));

    const QList<qint64> children = childrenOf(launcher.processId());
    QCOMPARE(children.size(), 1);
    QVERIFY(::kill(pid_t(children.first()), signal) == 0);

    // Guards against a hang only: a loaded machine ends the program slowly.
    QVERIFY(launcher.waitForFinished(scaledMs(30000)));
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QCOMPARE(launcher.exitCode(), 128 + signal);
    const QByteArray err = launcher.readAllStandardError();
    QVERIFY2(
        err.contains(
            QStringLiteral("Tavo process finished %1 QProcess::CrashExit").arg(signal).toUtf8()),
        err.constData());
}

TAVO_TEST_GUILESS_MAIN(LauncherTest)
#include "launcher_test.moc"

#include "app/updatecontroller.h"
#include "processrunner.h"
#include "testhome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <signal.h>

// The controller against the fake maintenance tool of tests/support/fakes, copied
// into a temporary application folder.
class TestUpdateController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void versionText_data();
    void versionText();
    void checkArguments_data();
    void checkArguments();
    void answers_data();
    void answers();
    void toolArgumentsFollowItsVersion_data();
    void toolArgumentsFollowItsVersion();
    void missingToolIsAnError();
    void crashedToolIsAnError();
    void silentToolIsGivenUpAtDeadline_data();
    void silentToolIsGivenUpAtDeadline();
    void secondCallWhileRunningGivesOneAnswer();
    void retryFromErrorHandlerRunsRealCheck_data();
    void retryFromErrorHandlerRunsRealCheck();
    void toolLeftAtShutdownIsReleased_data();
    void toolLeftAtShutdownIsReleased();
    void launchUpdaterWithoutHelperGoesOn();
    // Last: once the application was told to quit, no event loop runs again.
    void launchUpdaterStartsHelperAndQuits();

private:
    void installTool();
    QScopedPointer<QTemporaryDir> m_appDir;
    QScopedPointer<TestHome> m_home;
};

static const char *fakeEnv[] = {"FAKE_TOOL_VERSION", "FAKE_TOOL_OUTPUT", "FAKE_TOOL_EXIT",
                                "FAKE_TOOL_HANG",    "FAKE_TOOL_LOG",    "FAKE_TOOL_PIDS",
                                "FAKE_HELPER_LOG"};

void TestUpdateController::init()
{
    m_home.reset(new TestHome);
    m_appDir.reset(new QTemporaryDir);
    for (const char *name : fakeEnv)
        qunsetenv(name);
}

void TestUpdateController::cleanup()
{
    for (const char *name : fakeEnv)
        qunsetenv(name);
    m_appDir.reset();
    m_home.reset();
}

void TestUpdateController::installTool()
{
    QVERIFY(QFile::copy(QStringLiteral(TAVO_TEST_SUPPORT_DIR "/fakes/maintenancetool"),
                        m_appDir->path() + "/maintenancetool"));
}

void TestUpdateController::versionText_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("text");
    QTest::newRow("tool 4.6.1") << QByteArray("IFW Version: 4.6.1, built with Qt 5.15.2.\n")
                                << "4.6.1";
    QTest::newRow("no marker") << QByteArray("4.0.0") << "4.0.0";
    QTest::newRow("cut at zero byte")
        << QByteArray("IFW Version: 3.2.2, x\0Version: 9, y", 34) << "3.2.2";
    QTest::newRow("marker without comma") << QByteArray("Version: 5") << "Version: 5";
}

void TestUpdateController::versionText()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, text);
    QCOMPARE(UpdateController::toolVersionText(output), text);
}

void TestUpdateController::checkArguments_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("argument");
    QTest::newRow("4.6.1") << "4.6.1"
                           << "ch";
    QTest::newRow("4.0") << "4.0"
                         << "ch";
    QTest::newRow("4.8.0") << "4.8.0"
                           << "ch";
    QTest::newRow("10.1") << "10.1"
                          << "ch";
    QTest::newRow("3.2.2") << "3.2.2"
                           << "--checkupdates";
    QTest::newRow("unreadable") << "IFW"
                                << "--checkupdates";
    QTest::newRow("empty") << ""
                           << "--checkupdates";
    QTest::newRow("trailing line break") << "4.6.1\n"
                                         << "ch";
    QTest::newRow("more output after the version") << "4.6.1, built\nBuild date: Jan 1"
                                                   << "--checkupdates";
}

void TestUpdateController::checkArguments()
{
    QFETCH(QString, version);
    QFETCH(QString, argument);
    QCOMPARE(UpdateController::checkArguments(version), QStringList{argument});
}

void TestUpdateController::answers_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("exitCode");
    QTest::addColumn<QString>("found"); // empty: no update
    const QByteArray newer =
        "<updates>\n <update name=\"Tavo\" version=\"0.1.447\" size=\"1\"/>\n</updates>\n";
    QTest::newRow("nothing printed") << QByteArray() << "0"
                                     << "";
    QTest::newRow("newer") << newer << "0"
                           << "0.1.447";
    QTest::newRow("newer, tool exits 1") << newer << "1"
                                         << "0.1.447";
    QTest::newRow("same with trailing zero")
        << QByteArray("<update name=\"Tavo\" version=\"0.1.446.0\"/>") << "0"
        << "";
    QTest::newRow("same") << QByteArray("<update name=\"Tavo\" version=\"0.1.446\"/>") << "0"
                          << "";
    QTest::newRow("older") << QByteArray("<update name=\"Tavo\" version=\"0.1.9\"/>") << "0"
                           << "";
    QTest::newRow("newer minor with zero")
        << QByteArray("<update name=\"Tavo\" VERSION=\"0.2.0\"/>") << "0"
        << "0.2";
    QTest::newRow("other component only")
        << QByteArray("<update name=\"Runtime\" version=\"9.0\"/>") << "0"
        << "";
    QTest::newRow("first deciding line wins")
        << QByteArray("Tavo without version\n<update name=\"Tavo\" version=\"0.1.440\"/>\n"
                      "<update name=\"Tavo\" version=\"0.1.999\"/>")
        << "0"
        << "";
    QTest::newRow("error text") << QByteArray("Error: no network") << "3"
                                << "";
}

void TestUpdateController::answers()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, exitCode);
    QFETCH(QString, found);
    installTool();
    qputenv("FAKE_TOOL_OUTPUT", output);
    qputenv("FAKE_TOOL_EXIT", exitCode.toLatin1());
    UpdateController controller;
    controller.setApplicationDir(m_appDir->path());
    QSignalSpy foundSpy(&controller, &UpdateController::updateFound);
    QSignalSpy notFound(&controller, &UpdateController::updateNotFound);
    QSignalSpy errors(&controller, &UpdateController::checkUpdateError);
    controller.checkUpdate();
    QVERIFY(controller.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(foundSpy.count() + notFound.count() + errors.count(), 1, 10000);
    QVERIFY(!controller.isRunning());
    QCOMPARE(errors.count(), 0);
    if (found.isEmpty()) {
        QCOMPARE(notFound.count(), 1);
    } else {
        QCOMPARE(foundSpy.count(), 1);
        QCOMPARE(foundSpy.at(0).at(0).value<QVersionNumber>(), QVersionNumber::fromString(found));
    }
}

void TestUpdateController::toolArgumentsFollowItsVersion_data()
{
    QTest::addColumn<QString>("toolVersion");
    QTest::addColumn<QString>("calls");
    QTest::newRow("4.6.1") << "4.6.1"
                           << "--version\nch\n";
    QTest::newRow("4.7.0") << "4.7.0"
                           << "--version\nch\n";
    QTest::newRow("3.2.2") << "3.2.2"
                           << "--version\n--checkupdates\n";
}

void TestUpdateController::toolArgumentsFollowItsVersion()
{
    QFETCH(QString, toolVersion);
    QFETCH(QString, calls);
    installTool();
    const QString log = m_appDir->path() + "/calls.log";
    qputenv("FAKE_TOOL_VERSION", toolVersion.toLatin1());
    qputenv("FAKE_TOOL_LOG", log.toLocal8Bit());
    UpdateController controller;
    controller.setApplicationDir(m_appDir->path());
    QSignalSpy notFound(&controller, &UpdateController::updateNotFound);
    controller.checkUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(notFound.count(), 1, 10000);
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), calls);
}

void TestUpdateController::missingToolIsAnError()
{
    UpdateController controller;
    controller.setApplicationDir(m_appDir->path());
    QSignalSpy errors(&controller, &UpdateController::checkUpdateError);
    QSignalSpy notFound(&controller, &UpdateController::updateNotFound);
    QSignalSpy found(&controller, &UpdateController::updateFound);
    controller.checkUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 5000);
    QVERIFY(!controller.isRunning());
    const QString message = errors.at(0).at(0).toString();
    const QString prefix = "check maintenance version error: ";
    QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
    QTest::qWait(100);
    QCOMPARE(notFound.count() + found.count() + errors.count(), 1);
}

void TestUpdateController::crashedToolIsAnError()
{
    installTool();
    // What it printed before it died is not taken for an answer.
    qputenv("FAKE_TOOL_OUTPUT", "<update name=\"Tavo\" version=\"0.1.447\"/>\n");
    qputenv("FAKE_TOOL_EXIT", "crash");
    UpdateController controller;
    controller.setApplicationDir(m_appDir->path());
    QSignalSpy errors(&controller, &UpdateController::checkUpdateError);
    QSignalSpy notFound(&controller, &UpdateController::updateNotFound);
    QSignalSpy found(&controller, &UpdateController::updateFound);
    controller.checkUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
    QCOMPARE(errors.at(0).at(0).toString(), QString("maintenance tool crashed"));
    QVERIFY(!controller.isRunning());
    QTest::qWait(200);
    QCOMPARE(notFound.count() + found.count() + errors.count(), 1);
}

void TestUpdateController::silentToolIsGivenUpAtDeadline_data()
{
    QTest::addColumn<QString>("hang");
    QTest::newRow("version query") << "version";
    QTest::newRow("check") << "check";
}

void TestUpdateController::silentToolIsGivenUpAtDeadline()
{
    QFETCH(QString, hang);
    installTool();
    qputenv("FAKE_TOOL_HANG", hang.toLatin1());
    qputenv("FAKE_TOOL_OUTPUT", "<update name=\"Tavo\" version=\"9.0\"/>");
    UpdateController controller;
    controller.setApplicationDir(m_appDir->path());
    controller.setDeadline(300);
    QSignalSpy errors(&controller, &UpdateController::checkUpdateError);
    QSignalSpy notFound(&controller, &UpdateController::updateNotFound);
    QSignalSpy found(&controller, &UpdateController::updateFound);
    QElapsedTimer clock;
    clock.start();
    controller.checkUpdate();
    QVERIFY(errors.wait(5000));
    QVERIFY(clock.elapsed() >= 250);
    qInfo("given up after %lld ms (deadline 300 ms)", qint64(clock.elapsed()));
    QVERIFY(!controller.isRunning());
    // The killed processes bring no second answer.
    QTest::qWait(300);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(notFound.count() + found.count(), 0);
}

void TestUpdateController::secondCallWhileRunningGivesOneAnswer()
{
    installTool();
    UpdateController controller;
    controller.setApplicationDir(m_appDir->path());
    QSignalSpy notFound(&controller, &UpdateController::updateNotFound);
    controller.checkUpdate();
    controller.checkUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(notFound.count(), 1, 10000);
    QTest::qWait(200);
    QCOMPARE(notFound.count(), 1);
    // Once idle, a new check runs again.
    controller.checkUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(notFound.count(), 2, 10000);
}

void TestUpdateController::retryFromErrorHandlerRunsRealCheck_data()
{
    QTest::addColumn<QByteArray>("hang");
    QTest::addColumn<QByteArray>("exit");
    QTest::addColumn<QString>("calls");
    QTest::newRow("deadline in version query")
        << QByteArray("version") << QByteArray() << "--version\n--version\nch\n";
    QTest::newRow("deadline in check")
        << QByteArray("check") << QByteArray() << "--version\nch\n--version\nch\n";
    QTest::newRow("crashed check")
        << QByteArray() << QByteArray("crash") << "--version\nch\n--version\nch\n";
}

// The killed or crashed tool of the first check must not answer the second one,
// and the first check's version query must not start a check of its own.
void TestUpdateController::retryFromErrorHandlerRunsRealCheck()
{
    QFETCH(QByteArray, hang);
    QFETCH(QByteArray, exit);
    QFETCH(QString, calls);
    installTool();
    const QString log = m_appDir->path() + "/calls.log";
    qputenv("FAKE_TOOL_LOG", log.toLocal8Bit());
    qputenv("FAKE_TOOL_HANG", hang);
    qputenv("FAKE_TOOL_EXIT", exit);
    qputenv("FAKE_TOOL_OUTPUT", "<update name=\"Tavo\" version=\"0.1.447\"/>\n");
    UpdateController controller;
    controller.setApplicationDir(m_appDir->path());
    // Long enough for the step before the hanging one on a loaded machine: the deadline
    // must end the step that hangs, which the calls below tell.
    controller.setDeadline(hang.isEmpty() ? 10000 : scaledMs(2000));
    QSignalSpy errors(&controller, &UpdateController::checkUpdateError);
    QSignalSpy notFound(&controller, &UpdateController::updateNotFound);
    QSignalSpy found(&controller, &UpdateController::updateFound);
    bool retried = false;
    connect(&controller, &UpdateController::checkUpdateError, &controller, [&] {
        if (retried)
            return;
        retried = true;
        qunsetenv("FAKE_TOOL_HANG");
        qunsetenv("FAKE_TOOL_EXIT");
        qputenv("FAKE_TOOL_OUTPUT", "<update name=\"Tavo\" version=\"0.1.448\"/>\n");
        controller.setDeadline(10000);
        controller.checkUpdate();
        QVERIFY(controller.isRunning());
    });
    controller.checkUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(found.count() + notFound.count() + errors.count(), 2,
                              scaledMs(15000));
    QTest::qWait(300);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(notFound.count(), 0);
    QCOMPARE(found.count(), 1);
    QCOMPARE(found.at(0).at(0).value<QVersionNumber>(), QVersionNumber(0, 1, 448));
    QVERIFY(!controller.isRunning());
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), calls);
}

// The process ids the fake tool wrote, one a line.
static QList<int> pidsIn(const QString &path)
{
    QFile f(path);
    QList<int> pids;
    if (!f.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            pids << line.toInt();
    return pids;
}

void TestUpdateController::toolLeftAtShutdownIsReleased_data()
{
    QTest::addColumn<QByteArray>("hang");
    QTest::newRow("version query") << QByteArray("version");
    QTest::newRow("check") << QByteArray("check");
}

void TestUpdateController::toolLeftAtShutdownIsReleased()
{
    QFETCH(QByteArray, hang);
    installTool();
    const QString pids = m_appDir->path() + "/pids";
    qputenv("FAKE_TOOL_PIDS", pids.toLocal8Bit());
    qputenv("FAKE_TOOL_HANG", hang);
    auto *controller = new UpdateController;
    controller->setApplicationDir(m_appDir->path());
    controller->checkUpdate();
    const int expectedCalls = hang == "version" ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(pidsIn(pids).size(), expectedCalls, 5000);
    const int pid = pidsIn(pids).last();
    QCOMPARE(::kill(pid, 0), 0); // the hanging tool runs
    delete controller;
    // Gone with the controller, not left running for its minute.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) == -1 && errno == ESRCH, 2000);
}

void TestUpdateController::launchUpdaterStartsHelperAndQuits()
{
    QVERIFY(QFile::copy(QStringLiteral(TAVO_TEST_SUPPORT_DIR "/fakes/update_helper"),
                        m_appDir->path() + "/update_helper"));
    const QString log = m_appDir->path() + "/helper.log";
    qputenv("FAKE_HELPER_LOG", log.toLocal8Bit());
    qputenv("QT_STYLE_OVERRIDE", "fusion");
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_SCALE_FACTOR", "2");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    QSettings().setValue("updateFailed", true);
    QSettings().sync();

    bool started = false;
    QTimer::singleShot(0, [&] { started = UpdateController::launchUpdater(m_appDir->path()); });
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, [&] { loop.exit(7); });
    QCOMPARE(loop.exec(), 0); // ended by the application's quit
    QVERIFY(started);
    QVERIFY(!QSettings().contains("updateFailed"));
    // The helper runs detached: wait for its last line.
    auto readLog = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("QT_AUTO_SCREEN_SCALE_FACTOR="), 5000);
    const QString text = readLog();
    QVERIFY2(text.contains("args: -v --silentUpdate\n"), qPrintable(text));
    QVERIFY2(text.contains("pwd: " + m_appDir->path() + "\n"), qPrintable(text));
    for (const char *name :
         {"QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_AUTO_SCREEN_SCALE_FACTOR"})
        QVERIFY2(text.contains(QString("%1=unset").arg(name)), qPrintable(text));
}

void TestUpdateController::launchUpdaterWithoutHelperGoesOn()
{
    bool started = true;
    QTimer::singleShot(0, [&] { started = UpdateController::launchUpdater(m_appDir->path()); });
    QEventLoop loop;
    QTimer::singleShot(300, &loop, [&] { loop.exit(7); });
    QCOMPARE(loop.exec(), 7); // nothing quit the application
    QVERIFY(!started);
}

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    QCoreApplication app(argc, argv);
    TestUpdateController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatecontroller.moc"

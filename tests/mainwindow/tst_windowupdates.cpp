#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "app/updatecontroller.h"
#include "kits/singleapplication.h"
#include "mainwindow/mainwindow.h"
#include "processrunner.h"
#include "testhome.h"
#include "widgets/clickablelabel.h"
#include "windowtestsupport.h"

#include <QPlainTextEdit>
#include <QSettings>
#include <QtTest>

// Updates against the fake maintenance tool and update helper, the changelog,
// restarting, and messages from later starts through the real single-instance kit
// (this test is the running instance; the built program is the later start).
class TestWindowUpdates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void updateFoundHiddenAndIdleInstallsAtOnce();
    void updateWaits_data();
    void updateWaits();
    void updateWaitingWhileVisibleInstallsOnHide();
    void helperThatCannotStartLeavesAnOrdinaryStart();
    void changelogShowsTheCarriedText();
    void changelogBackdropClosesOnLeftClickOnly();
    void unreadableChangelogShowsNothing_data();
    void unreadableChangelogShowsNothing();
    void restartStartsTheSameArguments();
    void restartThatCannotStartRunsOn();
    void laterStartRaisesHiddenWindow();
    void laterStartQuits_data();
    void laterStartQuits();
    void badMessagesAreIgnored_data();
    void badMessagesAreIgnored();

private:
    void installFakes();
    // The fake maintenance tool offers version 0.1.447 from now on.
    static void offerUpdate();
    // A check with that update on offer; true once the controller found it.
    bool checkFindsUpdate();
    QString helperLog() const { return m_appDir->path() + "/helper.log"; }
    QProcessEnvironment childEnvironment() const;
    QList<QWidget *> changelogWidgets() const;

    QScopedPointer<TestHome> m_home;
    QScopedPointer<QTemporaryDir> m_appDir;
    QScopedPointer<MainWindow> m_window;
};

void TestWindowUpdates::initTestCase()
{
    QVERIFY(setUpWindowTest());
}

void TestWindowUpdates::init()
{
    m_home.reset(new TestHome);
    QVERIFY(Globals::instance()->initRuntimeDb());
    m_appDir.reset(new QTemporaryDir);
    installFakes();
    qunsetenv("FAKE_TOOL_OUTPUT");
    qputenv("FAKE_HELPER_LOG", helperLog().toUtf8());
    Globals::instance()->updateController()->setApplicationDir(m_appDir->path());
    m_window.reset(new MainWindow);
}

void TestWindowUpdates::cleanupTestCase()
{
    shutDownWindowTest();
}

void TestWindowUpdates::cleanup()
{
    m_window.reset();
    Globals *g = Globals::instance();
    g->setRecording(false);
    g->setUninstall(false);
    g->setRestart(false);
    g->closeRuntimeDb();
    g->updateController()->setApplicationDir(QString());
    m_appDir.reset();
    m_home.reset();
}

void TestWindowUpdates::installFakes()
{
    for (const char *name : {"maintenancetool", "update_helper"})
        QVERIFY(QFile::copy(QString(TAVO_TEST_SUPPORT_DIR "/fakes/") + name,
                            m_appDir->path() + "/" + name));
}

QProcessEnvironment TestWindowUpdates::childEnvironment() const
{
    QProcessEnvironment env = m_home->environment();
    env.insert("XDG_RUNTIME_DIR", qEnvironmentVariable("XDG_RUNTIME_DIR"));
    env.insert("TMPDIR", qEnvironmentVariable("TMPDIR"));
    return env;
}

void TestWindowUpdates::offerUpdate()
{
    qputenv("FAKE_TOOL_OUTPUT", "<update name=\"Tavo\" version=\"0.1.447\"/>\n");
}

bool TestWindowUpdates::checkFindsUpdate()
{
    QSignalSpy found(Globals::instance()->updateController(), &UpdateController::updateFound);
    offerUpdate();
    m_window->checkUpdate();
    return found.wait(10000);
}

void TestWindowUpdates::updateFoundHiddenAndIdleInstallsAtOnce()
{
    WindowLog log;
    offerUpdate();
    QVERIFY(!m_window->isVisible());
    const int rc = runUntilQuit([this] { m_window->checkUpdate(); }, 10000);
    QCOMPARE(rc, 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(helperLog()), 5000);
    auto helperArgs = [this] {
        QFile file(helperLog());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY(helperArgs().contains("args: -v --silentUpdate\n"));
    QCOMPARE(QSettings().value("forceHiddenStart").toBool(), true);
    QVERIFY(log.count("MainWindow is hidden, timer is not active, autoupdate seems ok, can "
                      "autoupdate") == 1);
    QCOMPARE(log.count("should update now..."), 1);
}

void TestWindowUpdates::updateWaits_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("failedBefore");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("line");
    QTest::newRow("window visible")
        << true << false << false
        << "MainWindow is visible, timer is not active, autoupdate seems ok, can't autoupdate";
    QTest::newRow("last update failed")
        << false << true << false
        << "MainWindow is hidden, timer is not active, autoupdate has failed, can't autoupdate";
    QTest::newRow("capture recording")
        << false << false << true
        << "MainWindow is hidden, timer is not active, autoupdate seems ok, can't autoupdate";
}

void TestWindowUpdates::updateWaits()
{
    QFETCH(bool, visible);
    QFETCH(bool, failedBefore);
    QFETCH(bool, recording);
    QFETCH(QString, line);
    WindowLog log;
    QSettings().setValue("updateFailed", failedBefore);
    Globals::instance()->setRecording(recording);
    if (visible) {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    }
    QVERIFY(checkFindsUpdate());
    QTest::qWait(300);
    QVERIFY2(log.count(line) == 1, qPrintable(log.text()));
    QVERIFY(!QFile::exists(helperLog()));
    QVERIFY(!QSettings().contains("forceHiddenStart"));
    auto *label = m_window->findChild<ClickableLabel *>("updateLabel");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("New version 0.1.447"));
    QVERIFY(!label->isHidden());
    // A later check without an update takes the notice away.
    QSignalSpy notFound(Globals::instance()->updateController(), &UpdateController::updateNotFound);
    qputenv("FAKE_TOOL_OUTPUT", "");
    m_window->checkUpdate();
    QVERIFY(notFound.wait(10000));
    QVERIFY(label->text().isEmpty());
    QVERIFY(label->isHidden());
}

void TestWindowUpdates::updateWaitingWhileVisibleInstallsOnHide()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    QVERIFY(checkFindsUpdate());
    QTest::qWait(200);
    QVERIFY(!QFile::exists(helperLog()));
    const int rc = runUntilQuit([this] { m_window->hide(); }, 10000);
    QCOMPARE(rc, 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(helperLog()), 5000);
    QCOMPARE(QSettings().value("forceHiddenStart").toBool(), true);
}

void TestWindowUpdates::helperThatCannotStartLeavesAnOrdinaryStart()
{
    QVERIFY(QFile::remove(m_appDir->path() + "/update_helper"));
    offerUpdate();
    const int rc = runUntilQuit([this] { m_window->checkUpdate(); }, 3000);
    QCOMPARE(rc, -99);
    QVERIFY(!QSettings().contains("forceHiddenStart"));
}

QList<QWidget *> TestWindowUpdates::changelogWidgets() const
{
    QList<QWidget *> found;
    for (const char *name : {"changelogBackdrop", "changelogWindow"})
        if (QWidget *w = m_window->findChild<QWidget *>(name))
            found << w;
    return found;
}

void TestWindowUpdates::changelogShowsTheCarriedText()
{
    QFile carried(":/assets/changelog");
    QVERIFY(carried.open(QIODevice::ReadOnly));
    const QByteArray text = carried.readAll();
    QVERIFY(text.size() > 20);
    m_window->showChangelog();
    auto *window = m_window->findChild<QWidget *>("changelogWindow");
    auto *backdrop = m_window->findChild<QWidget *>("changelogBackdrop");
    QVERIFY(window && backdrop);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), "Tavo " + Globals::appVersion() + " Changelog");
    QCOMPARE(window->size(), QSize(uiMetric(700), uiMetric(600)));
    auto *edit = window->findChild<QPlainTextEdit *>();
    QVERIFY(edit && edit->isReadOnly());
    QCOMPARE(edit->toPlainText(), QString::fromUtf8(text));
    QVERIFY(backdrop->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    // Closing the window takes the backdrop along.
    window->close();
    QTRY_VERIFY(changelogWidgets().isEmpty());
}

void TestWindowUpdates::changelogBackdropClosesOnLeftClickOnly()
{
    m_window->showChangelog();
    auto *backdrop = m_window->findChild<QWidget *>("changelogBackdrop");
    QVERIFY(backdrop);
    QVERIFY(QTest::qWaitForWindowExposed(backdrop));
    QTest::mouseClick(backdrop, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(backdrop, Qt::MiddleButton, {}, QPoint(10, 10));
    QTest::qWait(100);
    QCOMPARE(changelogWidgets().size(), 2);
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(changelogWidgets().isEmpty());
}

void TestWindowUpdates::unreadableChangelogShowsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("starts with a zero byte") << QByteArray("\0- text", 7) << true;
}

void TestWindowUpdates::unreadableChangelogShowsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    const QString path = m_appDir->path() + "/changelog";
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    WindowLog log;
    m_window->setChangelogPath(path);
    m_window->showChangelog();
    QTest::qWait(100);
    QVERIFY(changelogWidgets().isEmpty());
    QCOMPARE(log.count("showing changelog..."), 0);
}

void TestWindowUpdates::restartStartsTheSameArguments()
{
    const QString script = m_appDir->path() + "/restarted.sh";
    const QString argsLog = m_appDir->path() + "/restarted.args";
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv "
                "\"$0.tmp\" \"" +
                argsLog.toUtf8() + "\"\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_window->setRestartProgram(script);
    QVERIFY(!Globals::instance()->isRestart());
    const int rc = runUntilQuit([this] { m_window->restartApp(); }, 5000);
    QCOMPARE(rc, 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsLog), 5000);
    QStringList args;
    QVERIFY(readRestartArgs(argsLog, &args));
    QCOMPARE(args, QCoreApplication::arguments().mid(1));
    // The new process is to find the mark; this fake leaves it.
    QVERIFY(Globals::instance()->isRestart());
}

void TestWindowUpdates::restartThatCannotStartRunsOn()
{
    WindowLog log;
    m_window->setRestartProgram(m_appDir->path() + "/no-such-program");
    const int rc = runUntilQuit([this] { m_window->restartApp(); }, 1000);
    QCOMPARE(rc, -99);
    QVERIFY(!Globals::instance()->isRestart());
    QCOMPARE(log.count("restart failed"), 1);
}

void TestWindowUpdates::laterStartRaisesHiddenWindow()
{
    auto *app = qobject_cast<SingleApplication *>(qApp);
    QVERIFY(app && app->isPrimary());
    connect(app, &SingleApplication::receivedMessage, m_window.data(),
            &MainWindow::onInstanceMessage);
    WindowLog log;
    QVERIFY(!m_window->isVisible());
    auto *second = new QProcess(this);
    second->setProcessEnvironment(childEnvironment());
    second->start(tavoExecutable(), {"--main-process"});
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 10000);
    // The later start ends once this side has taken the message: keep the loop running.
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 10000);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(log.count("Received 'raise' message from another instance"), 1);
    delete second;
}

void TestWindowUpdates::laterStartQuits_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("uninstall");
    QTest::newRow("quit") << "--quit" << false;
    QTest::newRow("uninstall") << "--uninstall" << true;
}

void TestWindowUpdates::laterStartQuits()
{
    QFETCH(QString, option);
    QFETCH(bool, uninstall);
    auto *app = qobject_cast<SingleApplication *>(qApp);
    connect(app, &SingleApplication::receivedMessage, m_window.data(),
            &MainWindow::onInstanceMessage);
    QProcess second;
    second.setProcessEnvironment(childEnvironment());
    const int rc = runUntilQuit(
        [&] {
            second.start(tavoExecutable(), {"--main-process", option});
        },
        10000);
    QCOMPARE(rc, 0);
    // Guards against a hang only: a loaded machine ends the program slowly.
    QVERIFY(second.waitForFinished(scaledMs(30000)));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(Globals::instance()->isUninstall(), uninstall);
    QVERIFY(!m_window->isVisible());
}

void TestWindowUpdates::badMessagesAreIgnored_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("logged");
    QTest::newRow("unknown") << QByteArray("restart") << "Received 'restart' message";
    QTest::newRow("capitals") << QByteArray("QUIT") << "Received 'QUIT' message";
    QTest::newRow("trailing line break") << QByteArray("quit\n") << "Received 'quit\\x0a' message";
    QTest::newRow("empty") << QByteArray() << "Received '' message";
    QTest::newRow("one megabyte") << QByteArray(1 << 20, 'q')
                                  << "Received '" + QString(256, 'q') +
                                         "... (1048576 bytes)' message";
}

void TestWindowUpdates::badMessagesAreIgnored()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, logged);
    WindowLog log;
    const int rc = runUntilQuit([&] { m_window->onInstanceMessage(7, message); }, 300);
    QCOMPARE(rc, -99);
    QVERIFY(!m_window->isVisible());
    QVERIFY(!Globals::instance()->isUninstall());
    QCOMPARE(log.count("message from another instance"), 1);
    QVERIFY2(log.count(logged + " from another instance") == 1, qPrintable(log.text().left(600)));
    // The log keeps a bounded excerpt.
    QVERIFY(log.text().size() < 2000);
}

int main(int argc, char **argv)
{
    // This process is the running instance: the kit's key follows the program's names,
    // its lock and socket live in a private runtime folder shared with the later starts.
    QTemporaryDir runtime;
    QTemporaryDir temp;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("TMPDIR", temp.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setOrganizationDomain(ApiConstants::serviceDomain());
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    SingleApplication app(argc, argv, true,
                          SingleApplication::User | SingleApplication::ExcludeAppVersion |
                              SingleApplication::ExcludeAppPath,
                          1000);
    if (!app.isPrimary())
        qFatal("another instance holds the private runtime folder");
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWindowUpdates test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowupdates.moc"

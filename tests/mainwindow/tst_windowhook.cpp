#include "app/globals.h"
#include "mainwindow/mainwindow.h"
#include "testhome.h"
#include "windowtestsupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>
#include "testmain.h"

// The input hook on an X server without RECORD (with-xvfb.sh and TAVO_XVFB_ARGS): it
// cannot start, is retried four times, then the user is asked. Without XTEST the box
// is answered from inside the process.
class TestWindowHook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void failingHookIsRetriedThenRestarts();
    void restartThatCannotStartRunsOn();

private:
    // Runs until quit or the deadline, answering the error box with Retry; gives the
    // loop's answer and the box's title and text.
    int runAnsweringBox(QString *title, QString *text, int timeoutMs);
    void writeFake();

    QScopedPointer<TestHome> m_home;
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<MainWindow> m_window;
};

void TestWindowHook::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the private X server of with-xvfb.sh");
    QVERIFY(setUpWindowTest());
}

void TestWindowHook::init()
{
    m_home.reset(new TestHome);
    QVERIFY(Globals::instance()->initRuntimeDb());
    m_dir.reset(new QTemporaryDir);
}

void TestWindowHook::cleanupTestCase()
{
    shutDownWindowTest();
}

void TestWindowHook::cleanup()
{
    m_window.reset();
    Globals::instance()->setRestart(false);
    Globals::instance()->closeRuntimeDb();
    m_dir.reset();
    m_home.reset();
}

void TestWindowHook::writeFake()
{
    QFile f(m_dir->path() + "/restarted.sh");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv "
            "\"$0.tmp\" \"$0.args\"\n");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

int TestWindowHook::runAnsweringBox(QString *title, QString *text, int timeoutMs)
{
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        *title = box->windowTitle();
        *text = box->text();
        if (box->buttons().size() == 1)
            box->buttons().first()->click();
    });
    return runUntilQuit(
        [&] {
            // Built inside the loop: the hook's first failure arrives queued.
            m_window.reset(new MainWindow);
            MainWindow::TrayTimings timings;
            timings.hookRetryMs = 200;
            m_window->setTrayTimings(timings);
            poll.start(20);
        },
        timeoutMs);
}

void TestWindowHook::failingHookIsRetriedThenRestarts()
{
    writeFake();
    WindowLog log;
    QElapsedTimer clock;
    clock.start();
    QString title, text;
    QTimer setProgram;
    connect(&setProgram, &QTimer::timeout, this, [&] {
        if (m_window) {
            m_window->setRestartProgram(m_dir->path() + "/restarted.sh");
            setProgram.stop();
        }
    });
    setProgram.start(0);
    const int rc = runAnsweringBox(&title, &text, 15000);
    QCOMPARE(rc, 0);
    QCOMPARE(log.count(", retrying..."), 4);
    QCOMPARE(log.count(", showing dialog..."), 1);
    // Four retries 200 ms apart came before the box.
    QVERIFY(clock.elapsed() >= 4 * 200);
    const QRegularExpressionMatch m =
        QRegularExpression("uiohookworker error (-?\\d+) , showing dialog").match(log.text());
    QVERIFY2(m.hasMatch(), qPrintable(log.text()));
    QCOMPARE(title, QString("KeyMouseEvents Error"));
    QCOMPARE(text, QString("Error %1 occured. Please call to support").arg(m.captured(1)));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->path() + "/restarted.sh.args"), 5000);
    QStringList args;
    QVERIFY(readRestartArgs(m_dir->path() + "/restarted.sh.args", &args));
    QCOMPARE(args, QCoreApplication::arguments().mid(1));
    QVERIFY(Globals::instance()->isRestart());
}

void TestWindowHook::restartThatCannotStartRunsOn()
{
    WindowLog log;
    QString title, text;
    QTimer setProgram;
    connect(&setProgram, &QTimer::timeout, this, [&] {
        if (m_window) {
            m_window->setRestartProgram(m_dir->path() + "/missing");
            setProgram.stop();
        }
    });
    setProgram.start(0);
    const int rc = runAnsweringBox(&title, &text, 4000);
    // Nothing quit: the loop ran to its deadline with the window alive.
    QCOMPARE(rc, -99);
    QCOMPARE(title, QString("KeyMouseEvents Error"));
    QCOMPARE(log.count("restart failed"), 1);
    QVERIFY(!Globals::instance()->isRestart());
    QVERIFY(m_window);
}

TAVO_TEST_MAIN(TestWindowHook)
#include "tst_windowhook.moc"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "editors/ticketnameeditcompleter.h"
#include "mainwindow/mainwindow.h"
#include "processrunner.h"
#include "settings/settings.h"
#include "testhome.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>
#include "testmain.h"

// The window's tray on a private X server (with-xvfb.sh) with a tray of its own, so
// the tray can be killed and started again without touching anybody else's.
class TestWindowTray : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void iconShowsAtSignInOnly();
    void iconHiddenFromOutsideComesBack();
    void restartedTrayGetsTheIconBack();
    void menuHoldsTheEntriesInOrder();
    void minimizedNoticeOnlyOnce();
    void closedWithTagPopupOpenGoesToTray();
    void clickRaisesHiddenWindow();
    void recordingGreysOutCaptureAndQuit();
    void desktopChangeStopsOnlyARunningRecording();
    // Last: it quits the application.
    void rightClickAndKeyboardQuit();

private:
    bool startTray();
    void stopTray();
    QWidget *trayWindow() const;
    bool embedded() const;
    QString xdotool(const QStringList &args) const;

    QScopedPointer<TestHome> m_home;
    QScopedPointer<MainWindow> m_window;
    QProcess *m_tray = nullptr;
    QList<ScreenFacts> m_screens;
};

QString TestWindowTray::xdotool(const QStringList &args) const
{
    return QString::fromUtf8(
               runProcess("xdotool", args, QProcessEnvironment::systemEnvironment(), 5000).out)
        .trimmed();
}

bool TestWindowTray::startTray()
{
    m_tray = new QProcess(this);
    m_tray->setProgram("trayer");
    m_tray->setArguments({"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                          "200", "--height", "24", "--SetDockType", "false", "--transparent",
                          "false"});
    m_tray->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_tray->start();
    if (!m_tray->waitForStarted(5000))
        return false;
    // Ready once it owns the tray selection.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < scaledMs(5000)) {
        if (!xdotool({"search", "--class", "trayer"}).isEmpty())
            return true;
        QTest::qWait(20);
    }
    return false;
}

void TestWindowTray::stopTray()
{
    if (!m_tray)
        return;
    m_tray->kill();
    m_tray->waitForFinished(5000);
    delete m_tray;
    m_tray = nullptr;
}

QWidget *TestWindowTray::trayWindow() const
{
    for (QWidget *w : QApplication::allWidgets())
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w;
    return nullptr;
}

// The icon's X window sits inside the tray, not on the root window.
bool TestWindowTray::embedded() const
{
    QWidget *w = trayWindow();
    if (!w || !w->internalWinId())
        return false;
    const QString info = QString::fromUtf8(
        runProcess("xwininfo", {"-children", "-id", QString::number(w->internalWinId())},
                   QProcessEnvironment::systemEnvironment(), 5000)
            .out);
    const QString root =
        QRegularExpression("Root window id: (0x[0-9a-f]+)").match(info).captured(1);
    const QString parent =
        QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(info).captured(1);
    return !root.isEmpty() && !parent.isEmpty() && parent != root;
}

void TestWindowTray::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the private X server of with-xvfb.sh");
    QVERIFY(setUpWindowTest());
    QVERIFY(startTray());
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 5000);
}

void TestWindowTray::init()
{
    m_home.reset(new TestHome);
    m_screens = {{nullptr, QRect(0, 0, 1280, 800), QRect(0, 24, 1280, 776), QSizeF(340, 210)}};
    setScreenListSource([this] { return m_screens; });
    m_window.reset(new MainWindow);
}

void TestWindowTray::cleanup()
{
    m_window.reset();
    setScreenListSource({});
    Globals::instance()->setRecording(false);
    m_home.reset();
}

void TestWindowTray::cleanupTestCase()
{
    stopTray();
    shutDownWindowTest();
}

void TestWindowTray::iconShowsAtSignInOnly()
{
    QVERIFY(!m_window->trayIcon()->isVisible());
    QTest::qWait(300);
    QVERIFY(!embedded());
    m_window->showTrayOnSignIn();
    QTRY_VERIFY_WITH_TIMEOUT(embedded(), 1500);
    QCOMPARE(m_window->findChildren<QTimer *>("trayWatchdog").size(), 1);
    // Each sign-in of a run adds one more watchdog.
    m_window->showTrayOnSignIn();
    QCOMPARE(m_window->findChildren<QTimer *>("trayWatchdog").size(), 2);
}

void TestWindowTray::iconHiddenFromOutsideComesBack()
{
    WindowLog log;
    m_window->showTrayOnSignIn();
    QTRY_VERIFY_WITH_TIMEOUT(embedded(), 1500);
    QCOMPARE(log.count("detected tray icon missing"), 0);
    m_window->trayIcon()->hide();
    QVERIFY(!embedded());
    QElapsedTimer t;
    t.start();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->trayIcon()->isVisible(), 1500);
    QTRY_VERIFY_WITH_TIMEOUT(embedded(), 1500 - int(t.elapsed()));
    QCOMPARE(log.count("detected tray icon missing, attempting to show it again..."), 1);
}

void TestWindowTray::restartedTrayGetsTheIconBack()
{
    m_window->showTrayOnSignIn();
    QTRY_VERIFY_WITH_TIMEOUT(embedded(), 1500);
    stopTray();
    QTRY_VERIFY_WITH_TIMEOUT(!embedded(), 3000);
    QVERIFY(startTray());
    QTRY_VERIFY_WITH_TIMEOUT(embedded(), 1500);
}

void TestWindowTray::menuHoldsTheEntriesInOrder()
{
    TrayActions *a = Globals::instance()->trayActions();
    const QList<QAction *> expected{a->showMainWindow(),      a->startStop(),
                                    a->makeScreenshot(),      a->captureVideo(),
                                    a->continuousRecording(), a->saveLastScreenRecording()};
    const QList<QAction *> entries = m_window->trayMenu()->actions();
    QCOMPARE(entries.size(), 8);
    QCOMPARE(entries.mid(0, 6), expected);
    QVERIFY(entries.at(6)->isSeparator());
    QCOMPARE(entries.at(7), a->quit());
    QCOMPARE(entries.at(7)->text(), QString("&Quit"));
    QVERIFY(!a->startStop()->isEnabled());
    QCOMPARE(m_window->trayIcon()->contextMenu(), m_window->trayMenu());
}

void TestWindowTray::minimizedNoticeOnlyOnce()
{
    m_window->showTrayOnSignIn();
    QTRY_VERIFY_WITH_TIMEOUT(embedded(), 1500);
    auto balloons = [] {
        QStringList texts;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qstrcmp(w->metaObject()->className(), "QBalloonTip") == 0 && w->isVisible())
                for (QLabel *l : w->findChildren<QLabel *>())
                    texts << l->text();
        return texts;
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    m_window->hideToTray();
    QVERIFY(!m_window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(balloons().contains("Minimized to tray"), 3000);
    QVERIFY(balloons().contains(
        "Tavo is still running in system tray.\nYou can change this from settings page."));
    QVERIFY(!m_window->showMinimizedNotification());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qstrcmp(w->metaObject()->className(), "QBalloonTip") == 0)
            w->close();
    QTRY_VERIFY(balloons().isEmpty());

    m_window->show();
    m_window->hideToTray();
    QTest::qWait(300);
    QVERIFY(balloons().isEmpty());

    // Across runs: the next window reads the cleared flag.
    m_window.reset();
    QCOMPARE(QSettings().value("MainWindow/showMinimizedNotification").toBool(), false);
    m_window.reset(new MainWindow);
    QVERIFY(!m_window->showMinimizedNotification());
}

void TestWindowTray::closedWithTagPopupOpenGoesToTray()
{
    Globals::instance()->settings()->setCloseToTray(true);
    m_window->showTrayOnSignIn();
    QTRY_VERIFY_WITH_TIMEOUT(embedded(), 1500);
    // The tag field of a page inside the window.
    auto *field = new TicketNameEditCompleter(m_window.data());
    field->setGeometry(10, 40, 400, 30);
    field->setCompletions({"bug", "build"});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    field->show();
    field->showAllCompletions();
    QTRY_VERIFY(field->isPopupVisible());

    QVERIFY(m_window->close() || !m_window->isVisible());
    QVERIFY(!field->isPopupVisible());
    // The window's own close handling ran: hidden to the tray, not quit.
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(m_window->trayIcon()->isVisible());
    Globals::instance()->settings()->setCloseToTray(false);
}

void TestWindowTray::clickRaisesHiddenWindow()
{
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->windowState(), Qt::WindowNoState);
    m_window->onTrayIconActivated(QSystemTrayIcon::Context);
    m_window->onTrayIconActivated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!m_window->isVisible());
    m_window->onTrayIconActivated(QSystemTrayIcon::Trigger);
    QVERIFY(m_window->isVisible());
}

void TestWindowTray::recordingGreysOutCaptureAndQuit()
{
    m_window->connectRecordingHandlers();
    m_window->connectRecordingHandlers();
    Globals *g = Globals::instance();
    TrayActions *a = g->trayActions();
    QSignalSpy video(a->captureVideo(), &QAction::triggered);
    emit g->recordingStarted();
    QVERIFY(g->isRecording());
    QVERIFY(!a->makeScreenshot()->isEnabled());
    QVERIFY(!a->captureVideo()->isEnabled());
    QVERIFY(!a->quit()->isEnabled());
    QVERIFY(a->showMainWindow()->isEnabled());
    emit g->recordingStopped();
    QVERIFY(!g->isRecording());
    QVERIFY(a->makeScreenshot()->isEnabled());
    QVERIFY(a->captureVideo()->isEnabled());
    QVERIFY(a->quit()->isEnabled());
    QCOMPARE(video.count(), 0);
}

void TestWindowTray::desktopChangeStopsOnlyARunningRecording()
{
    Globals *g = Globals::instance();
    Settings *settings = g->settings();
    QSignalSpy video(g->trayActions()->captureVideo(), &QAction::triggered);
    m_window->connectRecordingHandlers();

    // A change while nothing records only moves the copy along.
    m_screens[0].availableGeometry = QRect(0, 30, 1280, 770);
    m_screens[0].geometry = QRect(0, 0, 1366, 800);
    emit m_window->virtualScreenGeometryChanged();
    QCOMPARE(video.count(), 0);

    emit g->recordingStarted();
    // Same geometry as at the last change: the recording goes on.
    emit m_window->virtualScreenGeometryChanged();
    QCOMPARE(video.count(), 0);

    settings->setAllowContinuousRecord(true);
    m_screens[0].geometry = QRect(0, 0, 1920, 1080);
    emit m_window->virtualScreenGeometryChanged();
    QCOMPARE(video.count(), 0);

    settings->setAllowContinuousRecord(false);
    emit m_window->virtualScreenGeometryChanged();
    QCOMPARE(video.count(), 1);
    emit m_window->virtualScreenGeometryChanged();
    QCOMPARE(video.count(), 1);
    emit g->recordingStopped();
}

void TestWindowTray::rightClickAndKeyboardQuit()
{
    m_window->showTrayOnSignIn();
    QTRY_VERIFY_WITH_TIMEOUT(embedded(), 1500);
    const QString wid = QString::number(trayWindow()->internalWinId());
    QTimer poll;
    const int rc = runUntilQuit(
        [&] {
            xdotool({"mousemove", "--window", wid, "4", "4", "click", "3"});
            connect(&poll, &QTimer::timeout, this, [&] {
                if (!m_window->trayMenu()->isVisible())
                    return;
                poll.stop();
                xdotool({"key", "Up", "Return"});
            });
            poll.start(20);
        },
        10000);
    QCOMPARE(rc, 0);
}

TAVO_TEST_MAIN(TestWindowTray)
#include "tst_windowtray.moc"

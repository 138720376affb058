// The main window's continuous recording in a Wayland session, through the fake capture
// plug-in: its frames are recorded, the capture session passes from one recorder to the
// next while the switch is on, and is released when it goes off or the screens change.
#include "mediaprobe.h"

#include "app/globals.h"
#include "app/pipewirecaptureinterface.h"
#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "app/waylandcapture.h"
#include "mainwindow/mainwindow.h"
#include "processrunner.h"
#include "settings/settings.h"
#include "testhome.h"
#include "windowtestsupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace {
QString installedPlugin()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/") +
           QFileInfo(QStringLiteral(FAKE_PIPEWIRE)).fileName();
}

QObject *fakePlugin()
{
    return dynamic_cast<QObject *>(WaylandCapture::interface());
}

int sessionsCreated()
{
    int n = 0;
    QMetaObject::invokeMethod(fakePlugin(), "created", Q_RETURN_ARG(int, n));
    return n;
}

int sessionsReleased()
{
    int n = 0;
    QMetaObject::invokeMethod(fakePlugin(), "released", Q_RETURN_ARG(int, n));
    return n;
}

WaylandCapture *currentSession()
{
    Globals *globals = Globals::instance();
    return globals->hasWaylandCapture() ? globals->waylandCapture(0) : nullptr;
}
} // namespace

class TestWindowContinuousWayland : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void sessionPassesOnWhileSwitchedOn();
    void screenChangeTakesANewSession();

private:
    bool running() const
    {
        return m_window->runningContinuousRecorder() && !m_window->continuousBusy() &&
               !Globals::instance()->isContinuousRecording();
    }
    void toggle() { Globals::instance()->trayActions()->continuousRecording()->trigger(); }
    QStringList savedFiles() const
    {
        return QDir(m_recordings->path()).entryList({"contiuous_*.mp4"}, QDir::Files, QDir::Name);
    }

    QScopedPointer<TestHome> m_home;
    QScopedPointer<QTemporaryDir> m_recordings;
    QScopedPointer<MainWindow> m_window;
    QList<ScreenFacts> m_screens;
};

void TestWindowContinuousWayland::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the private X server of with-xvfb.sh");
    QVERIFY(setUpWindowTest());
    QFile::remove(installedPlugin());
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/lib"));
    QVERIFY(QFile::copy(QStringLiteral(FAKE_PIPEWIRE), installedPlugin()));
    QVERIFY(fakePlugin());
    fakePlugin()->setProperty("sessions", true);
}

void TestWindowContinuousWayland::init()
{
    m_home.reset(new TestHome);
    m_recordings.reset(new QTemporaryDir);
    Settings *settings = Globals::instance()->settings();
    settings->setUseAudioDevice(false);
    settings->setVideorecMaxFPS(10);
    settings->setRecordingDir(m_recordings->path());
    Globals::instance()->setWayland(true);
    m_screens = {{nullptr, QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720), QSizeF(340, 190)}};
    setScreenListSource([this] { return m_screens; });
    m_window.reset(new MainWindow);
    // The tray's switch is the settings page's.
    m_window->createSettingsForm();
    m_window->setContinuousRegionChooser({});
    m_window->setContinuousRegion(QRect(0, 0, 320, 240));
}

void TestWindowContinuousWayland::cleanup()
{
    m_window.reset();
    Globals::instance()->settings()->setAllowContinuousRecord(false);
    Globals::instance()->setContinuousRecording(false);
    QTRY_VERIFY(!Globals::instance()->hasWaylandCapture());
    Globals::instance()->setWayland(false);
    setScreenListSource({});
    m_recordings.reset();
    m_home.reset();
}

void TestWindowContinuousWayland::cleanupTestCase()
{
    QFile::remove(installedPlugin());
    shutDownWindowTest();
}

void TestWindowContinuousWayland::sessionPassesOnWhileSwitchedOn()
{
    const int created = sessionsCreated();
    const int released = sessionsReleased();
    toggle();
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QPointer<WaylandCapture> session = currentSession();
    QVERIFY(session);
    QCOMPARE(sessionsCreated(), created + 1);

    QTest::qWait(2500);
    Globals::instance()->trayActions()->saveLastScreenRecording()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(savedFiles().size(), 1, scaledMs(10000));
    // The plug-in's frames: solid colours, changing from frame to frame.
    const QString file = m_recordings->filePath(savedFiles().first());
    const QVector<QColor> colours = MediaProbe::frameColours(file, QRect(0, 0, 320, 240));
    QVERIFY2(colours.size() >= 10, qPrintable(QString::number(colours.size())));
    QVERIFY(colours.first() != colours.at(1));

    // The next recorder records on the same session.
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QCOMPARE(currentSession(), session.data());
    QCOMPARE(sessionsCreated(), created + 1);
    QCOMPARE(sessionsReleased(), released);

    // Off: the session goes.
    toggle();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->runningContinuousRecorder() && !m_window->continuousBusy(),
                             scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(session.isNull(), scaledMs(3000));
    QCOMPARE(sessionsReleased(), released + 1);
    QVERIFY(!Globals::instance()->hasWaylandCapture());
}

void TestWindowContinuousWayland::screenChangeTakesANewSession()
{
    const int created = sessionsCreated();
    toggle();
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QPointer<WaylandCapture> session = currentSession();
    QVERIFY(session);

    m_screens[0].geometry = QRect(0, 0, 1280, 700);
    emit m_window->virtualScreenGeometryChanged();
    emit m_window->virtualScreenGeometryChanged();
    // The old session closes; its end starts the next recorder on a new one.
    QTRY_VERIFY_WITH_TIMEOUT(session.isNull(), scaledMs(5000));
    QTRY_VERIFY_WITH_TIMEOUT(running(), scaledMs(5000));
    QVERIFY(currentSession());
    QCOMPARE(sessionsCreated(), created + 2);
    QTest::qWait(scaledMs(500));
    QCOMPARE(sessionsCreated(), created + 2);
    QVERIFY(Globals::instance()->settings()->allowContinuousRecord());
}

TAVO_TEST_MAIN(TestWindowContinuousWayland)
#include "tst_windowcontinuouswayland.moc"

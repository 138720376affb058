// The Wayland capture session with a capture plug-in of ours: missing, installed
// later, refusing sessions, failing after some frames, and ended by the GUI thread
// while a capture thread grabs.
#include "app/globals.h"
#include "app/waylandcapture.h"
#include "settingshome.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QPluginLoader>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include "testmain.h"

#include <atomic>
#include <thread>

class TestWaylandCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void withoutPluginEachObjectGoes();
    void pluginInstalledLaterIsLoaded();
    void refusedSessionEnds();
    void failingGrabEndsOnce();
    void guiEndsWhileCaptureThreadGrabs();

private:
    static void oneEventLoopTurn();
    static int counter(const char *name);
    QString installedPlugin() const;
    QObject *plugin() const;
    void installPlugin();

    SettingsHome m_home;
};

QString TestWaylandCapture::installedPlugin() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/") +
           QFileInfo(QStringLiteral(FAKE_PIPEWIRE)).fileName();
}

QObject *TestWaylandCapture::plugin() const
{
    return QPluginLoader(WaylandCapture::pluginPath()).instance();
}

void TestWaylandCapture::installPlugin()
{
    QDir().mkpath(QFileInfo(installedPlugin()).path());
    if (!QFile::exists(installedPlugin()))
        QVERIFY(QFile::copy(QStringLiteral(FAKE_PIPEWIRE), installedPlugin()));
    QVERIFY(plugin());
}

int TestWaylandCapture::counter(const char *name)
{
    int value = -1;
    QMetaObject::invokeMethod(QPluginLoader(WaylandCapture::pluginPath()).instance(), name,
                              Qt::DirectConnection, Q_RETURN_ARG(int, value));
    return value;
}

void TestWaylandCapture::oneEventLoopTurn()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

void TestWaylandCapture::initTestCase()
{
    QFile::remove(installedPlugin());
}

void TestWaylandCapture::cleanupTestCase()
{
    QFile::remove(installedPlugin());
}

void TestWaylandCapture::init()
{
    oneEventLoopTurn();
    QVERIFY(!Globals::instance()->hasWaylandCapture());
    if (QObject *p = QFile::exists(installedPlugin()) ? plugin() : nullptr) {
        p->setProperty("sessions", true);
        QMetaObject::invokeMethod(p, "setFailAfter", Q_ARG(int, 0));
    }
}

void TestWaylandCapture::withoutPluginEachObjectGoes()
{
    Globals *g = Globals::instance();
    QSignalSpy closed(g, &Globals::pipewireClosed);
    for (int round = 1; round <= 2; ++round) {
        QPointer<WaylandCapture> capture = g->waylandCapture(30);
        QVERIFY(capture);
        QVERIFY(capture->isFailed());
        QVERIFY(g->hasWaylandCapture());
        QImage image;
        const QRect area(0, 0, 10, 10);
        QVERIFY(!capture->grabFrame(&image, &area));
        QVERIFY(!capture->attach());
        oneEventLoopTurn();
        QVERIFY(!capture);
        QVERIFY(!g->hasWaylandCapture());
        QCOMPARE(closed.count(), round);
    }
    QVERIFY(WaylandCapture::grab().isNull());
}

void TestWaylandCapture::pluginInstalledLaterIsLoaded()
{
    installPlugin();
    plugin()->setProperty("sessions", true);
    Globals *g = Globals::instance();
    QSignalSpy closed(g, &Globals::pipewireClosed);
    const int created = counter("created");
    QPointer<WaylandCapture> capture = g->waylandCapture(30);
    QCOMPARE(counter("created"), created + 1);
    QCOMPARE(g->waylandCapture(30), capture.data());
    QVERIFY(!capture->isFailed());
    QVERIFY(capture->attach());
    QImage image;
    const QRect area(5, 5, 40, 30);
    QVERIFY(capture->grabFrame(&image, &area));
    QCOMPARE(image.size(), QSize(40, 30));
    QCOMPARE(image.pixelColor(3, 3), QColor(0xff0000));
    capture->detach();
    oneEventLoopTurn();
    QVERIFY(capture);

    const int released = counter("released");
    capture->end();
    QVERIFY(!capture->grabFrame(&image, &area));
    oneEventLoopTurn();
    QVERIFY(!capture);
    QCOMPARE(counter("released"), released + 1);
    QCOMPARE(closed.count(), 1);
}

void TestWaylandCapture::refusedSessionEnds()
{
    installPlugin();
    plugin()->setProperty("sessions", false);
    Globals *g = Globals::instance();
    QSignalSpy closed(g, &Globals::pipewireClosed);
    const int released = counter("released");
    QPointer<WaylandCapture> capture = g->waylandCapture(30);
    QVERIFY(capture->isFailed());
    oneEventLoopTurn();
    QVERIFY(!capture);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(counter("released"), released);
}

void TestWaylandCapture::failingGrabEndsOnce()
{
    installPlugin();
    QMetaObject::invokeMethod(plugin(), "setFailAfter", Q_ARG(int, 30));
    Globals *g = Globals::instance();
    QSignalSpy closed(g, &Globals::pipewireClosed);
    QSignalSpy destroyed(g->waylandCapture(30), &QObject::destroyed);
    QPointer<WaylandCapture> capture = g->waylandCapture(30);
    const int released = counter("released");
    const int frames = counter("frames");
    QVERIFY(capture->attach());

    std::atomic<int> grabbed{0};
    std::thread loop([&capture = *capture, &grabbed] {
        const QRect area(0, 0, 16, 16);
        QImage image;
        // The capture loop goes on asking after the failure; later grabs do nothing.
        for (int i = 0; i < 40; ++i) {
            if (capture.grabFrame(&image, &area))
                ++grabbed;
        }
        capture.detach();
    });
    loop.join();
    QCOMPARE(grabbed.load(), 30);
    QCOMPARE(counter("frames"), frames + 31);
    oneEventLoopTurn();
    QVERIFY(!capture);
    QCOMPARE(destroyed.count(), 1);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(counter("released"), released + 1);

    // The next recording gets a new session.
    QMetaObject::invokeMethod(plugin(), "setFailAfter", Q_ARG(int, 0));
    QPointer<WaylandCapture> next = g->waylandCapture(30);
    QVERIFY(!next->isFailed());
    next->end();
    oneEventLoopTurn();
    QVERIFY(!next);
}

void TestWaylandCapture::guiEndsWhileCaptureThreadGrabs()
{
    installPlugin();
    Globals *g = Globals::instance();
    QSignalSpy closed(g, &Globals::pipewireClosed);
    const int released = counter("released");
    QPointer<WaylandCapture> capture = g->waylandCapture(30);
    QVERIFY(capture->attach());
    std::atomic<int> grabbed{0};
    std::atomic<bool> started{false};
    WaylandCapture *raw = capture.data();
    // A plain thread: its join is an ordering ThreadSanitizer sees.
    std::thread loop([raw, &grabbed, &started] {
        const QRect area(0, 0, 32, 32);
        QImage image;
        while (raw->grabFrame(&image, &area)) {
            ++grabbed;
            started = true;
        }
        raw->detach();
    });
    while (!started)
        QThread::yieldCurrentThread();
    // The GUI thread ends the session while frames are taken; the object stays until
    // the capture loop has let it go.
    capture->end();
    oneEventLoopTurn();
    loop.join();
    QVERIFY(grabbed.load() > 0);
    oneEventLoopTurn();
    QVERIFY(!capture);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(counter("released"), released + 1);
}

TAVO_TEST_MAIN(TestWaylandCapture)
#include "tst_waylandcapture.moc"

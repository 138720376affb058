// The Wayland screenshot path: the capture runs on a worker thread with the fake
// capture plug-in, which is missing at first and copied beside the test later.
#include "app/waylandcapture.h"
#include "settingshome.h"
#include "tracking/screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QThread>
#include <QtTest>
#include "testmain.h"

class TestScreenshotWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void withoutPluginNothingIsCaptured();
    void pluginInstalledLaterIsLoaded();
    void pluginFailureCapturesNothing();

private:
    static bool captureOnWorker(Screenshot *shot, const QDateTime &at);
    QString installedPlugin() const;

    SettingsHome m_home;
};

QString TestScreenshotWayland::installedPlugin() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/") +
           QFileInfo(QStringLiteral(FAKE_PIPEWIRE)).fileName();
}

void TestScreenshotWayland::initTestCase()
{
    Q_INIT_RESOURCE(tavo_assets);
    QFile::remove(installedPlugin());
    QVERIFY(!QFile::exists(installedPlugin()));
}

void TestScreenshotWayland::cleanupTestCase()
{
    QFile::remove(installedPlugin());
    qunsetenv("TAVO_FAKE_PIPEWIRE");
}

bool TestScreenshotWayland::captureOnWorker(Screenshot *shot, const QDateTime &at)
{
    bool ok = false;
    QThread *worker = QThread::create([&] { ok = shot->takeScreenShotWayland(at); });
    worker->start();
    worker->wait();
    delete worker;
    return ok;
}

void TestScreenshotWayland::withoutPluginNothingIsCaptured()
{
    QCOMPARE(WaylandCapture::pluginPath(),
             QCoreApplication::applicationDirPath() + "/lib/tavopipewire");
    QVERIFY(QDir::isAbsolutePath(WaylandCapture::pluginPath()));
    QTest::ignoreMessage(QtWarningMsg, "Screenshot::takeScreenShotWayland ERROR");
    Screenshot shot;
    QVERIFY(!captureOnWorker(&shot, QDateTime::currentDateTimeUtc()));
    QVERIFY(shot.screenshot().isEmpty());
    QVERIFY(WaylandCapture::grab().isNull());
}

void TestScreenshotWayland::pluginInstalledLaterIsLoaded()
{
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/lib"));
    QVERIFY(QFile::copy(QStringLiteral(FAKE_PIPEWIRE), installedPlugin()));
    const QDateTime at(QDate(2026, 5, 2), QTime(8, 30, 0), Qt::UTC);
    Screenshot shot;
    QVERIFY(captureOnWorker(&shot, at));
    QCOMPARE(shot.dateTime(), at);
    QVERIFY(shot.screenshot().startsWith("\xFF\xD8"));
    const QImage jpeg = QImage::fromData(shot.screenshot(), "JPEG");
    QCOMPARE(jpeg.size(), QSize(854, 480)); // 1920 x 480 / 1080 = 853.3, rounded up by the scaler
    // The first band is red, the fourth yellow, the lower half white.
    QVERIFY(qRed(jpeg.pixel(50, 100)) > 200 && qGreen(jpeg.pixel(50, 100)) < 60);
    QVERIFY(qRed(jpeg.pixel(373, 100)) > 200 && qGreen(jpeg.pixel(373, 100)) > 200 &&
            qBlue(jpeg.pixel(373, 100)) < 60);
    QVERIFY(qGreen(jpeg.pixel(700, 400)) > 200);
    QCOMPARE(shot.pixmap().size(), jpeg.size());
}

void TestScreenshotWayland::pluginFailureCapturesNothing()
{
    qputenv("TAVO_FAKE_PIPEWIRE", "fail");
    QTest::ignoreMessage(QtWarningMsg, "Screenshot::takeScreenShotWayland ERROR");
    Screenshot shot;
    QVERIFY(!captureOnWorker(&shot, QDateTime::currentDateTimeUtc()));
    QVERIFY(shot.screenshot().isEmpty());
    qunsetenv("TAVO_FAKE_PIPEWIRE");
}

TAVO_TEST_MAIN(TestScreenshotWayland)
#include "tst_screenshotwayland.moc"

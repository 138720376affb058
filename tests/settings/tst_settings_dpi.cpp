#include "processrunner.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>
#include "testmain.h"

class TestSettingsDpi : public QObject
{
    Q_OBJECT
private slots:
    void firstStartScaleFollowsDpi_data();
    void firstStartScaleFollowsDpi();
};

void TestSettingsDpi::firstStartScaleFollowsDpi_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("scale");
    QTest::newRow("144") << 144 << 150;
    QTest::newRow("96") << 96 << 100;
}

void TestSettingsDpi::firstStartScaleFollowsDpi()
{
    QFETCH(int, dpi);
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xdpyinfo = QStandardPaths::findExecutable("xdpyinfo");
    if (xvfb.isEmpty() || xdpyinfo.isEmpty())
        QSKIP("Xvfb or xdpyinfo is not installed");

    int display = 150;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
           QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
        ++display;
    const QString name = QStringLiteral(":%1").arg(display);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(xvfb, {name, "-dpi", QString::number(dpi), "-screen", "0", "1920x1080x24",
                        "-nolisten", "tcp", "-noreset"});
    QVERIFY(server.waitForStarted());
    auto stopServer = qScopeGuard([&server] {
        server.terminate();
        if (!server.waitForFinished(3000))
            server.kill();
        server.waitForFinished(2000);
    });

    TestHome home;
    QProcessEnvironment env = home.environment();
    env.insert("DISPLAY", name);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("QT_SCALE_FACTOR");
    env.remove("QT_FONT_DPI");
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        ready = runProcess(xdpyinfo, {"-display", name}, env, 2000).exitCode == 0;
        if (!ready)
            QThread::msleep(50);
    }
    QVERIFY2(ready, "the X server did not answer");

    const ProcessResult r = runProcess(QStringLiteral(SCALE_PROBE), {}, env);
    QVERIFY2(r.started && r.exitCode == 0, r.err.constData());
    QFETCH(int, scale);
    QCOMPARE(r.out.trimmed().toInt(), scale);
    QSettings stored(home.settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value("AppSettings/scaleFactor").toInt(), scale);

    // Once stored, the value is kept.
    const ProcessResult again = runProcess(QStringLiteral(SCALE_PROBE), {}, env);
    QCOMPARE(again.out.trimmed().toInt(), scale);
}

TAVO_TEST_GUILESS_MAIN(TestSettingsDpi)
#include "tst_settings_dpi.moc"

#include "privatexserver.h"
#include "processrunner.h"
#include "testhome.h"

#include <QSettings>
#include <QStandardPaths>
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

    // A server of its own: another run's server on the same number would answer with its
    // own resolution.
    PrivateXServer server(QSize(1920, 1080), {QStringLiteral("-dpi"), QString::number(dpi)});
    QVERIFY2(server.start(), "the X server did not start");
    const QString name = server.display();

    TestHome home;
    QProcessEnvironment env = home.environment();
    env.insert("DISPLAY", name);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("QT_SCALE_FACTOR");
    env.remove("QT_FONT_DPI");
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

#include "app/mainprocess.h"
#include "settingshome.h"

#include <QSettings>
#include <QtTest>

// The decisions the start-up takes before any window exists.
class TestStartupDecisions : public QObject
{
    Q_OBJECT
private slots:
    void fontForScale_data();
    void fontForScale();
    void hiddenStart_data();
    void hiddenStart();
    void forceHiddenMark_data();
    void forceHiddenMark();
};

void TestStartupDecisions::fontForScale_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("pixels"); // 0: the font's size stays as the system gives it
    QTest::addColumn<QByteArray>("dpi");
    QTest::newRow("100") << 100 << 14 << QByteArray("96");
    QTest::newRow("110") << 110 << 15 << QByteArray("105");
    QTest::newRow("120") << 120 << 17 << QByteArray("115");
    QTest::newRow("125") << 125 << 17 << QByteArray("120");
    QTest::newRow("130") << 130 << 18 << QByteArray("124");
    QTest::newRow("140") << 140 << 19 << QByteArray("134");
    QTest::newRow("150") << 150 << 21 << QByteArray("144");
    QTest::newRow("200") << 200 << 28 << QByteArray("192");
    // 250 × 13.8 / 100 is 34.5 exactly in decimal: the half goes up.
    QTest::newRow("250, half up") << 250 << 35 << QByteArray("240");
    QTest::newRow("300") << 300 << 41 << QByteArray("288");
    QTest::newRow("175, not in the table") << 175 << 0 << QByteArray("168");
    QTest::newRow("0") << 0 << 0 << QByteArray("0");
}

void TestStartupDecisions::fontForScale()
{
    QFETCH(int, scale);
    QFETCH(int, pixels);
    QFETCH(QByteArray, dpi);
    QCOMPARE(startupFontPixelSize(scale), pixels);
    QCOMPARE(startupFontDpi(scale), dpi);
}

void TestStartupDecisions::hiddenStart_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<bool>("onStartup");
    QTest::addColumn<bool>("toTray");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("hideNow");
    QTest::addColumn<bool>("startHidden");
    QTest::newRow("plain start") << false << false << true << true << false << false << false;
    QTest::newRow("start-hidden option")
        << true << false << false << false << false << true << true;
    QTest::newRow("autostart to tray") << false << true << true << true << false << true << true;
    QTest::newRow("autostart, tray off")
        << false << true << true << false << false << false << false;
    QTest::newRow("autostart, start with session off")
        << false << true << false << true << false << false << false;
    QTest::newRow("by hand, tray on") << false << false << true << true << false << false << false;
    // Forced by the last update: hidden now, but an update found now is not forced again.
    QTest::newRow("forced") << false << false << false << false << true << false << true;
    QTest::newRow("forced and autostart to tray")
        << false << true << true << true << true << true << true;
}

void TestStartupDecisions::hiddenStart()
{
    QFETCH(bool, option);
    QFETCH(bool, autostart);
    QFETCH(bool, onStartup);
    QFETCH(bool, toTray);
    QFETCH(bool, forced);
    QFETCH(bool, hideNow);
    QFETCH(bool, startHidden);
    const HiddenStart d = decideHiddenStart(option, autostart, onStartup, toTray, forced);
    QCOMPARE(d.hideNow, hideNow);
    QCOMPARE(d.startHidden, startHidden);
}

void TestStartupDecisions::forceHiddenMark_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<bool>("forced");
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
    QTest::newRow("text true") << QVariant("true") << true;
}

void TestStartupDecisions::forceHiddenMark()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, forced);
    SettingsHome home;
    {
        QSettings s;
        s.setValue("AppSettings/scaleFactor", 125);
        if (stored.isValid())
            s.setValue("forceHiddenStart", stored);
    }
    QSettings settings;
    QCOMPARE(forceHiddenStart(settings), forced);
    clearForceHiddenStart(settings);
    settings.sync();
    QSettings after;
    QVERIFY(!after.contains("forceHiddenStart"));
    QCOMPARE(after.value("AppSettings/scaleFactor").toInt(), 125); // nothing else goes
    QCOMPARE(forceHiddenStart(after), false);
}

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    QCoreApplication app(argc, argv);
    TestStartupDecisions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startupdecisions.moc"

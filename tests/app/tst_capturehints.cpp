#include "app/globals.h"
#include "settingshome.h"

#include <QtTest>
#include "testmain.h"

static QList<int> storedCounters()
{
    QSettings s;
    QList<int> out;
    for (const QVariant &v : s.value("HintSettings/hintCounter").toList())
        out.append(v.toInt());
    return out;
}

static void store(const QVariant &counters, bool show = true)
{
    QSettings s;
    s.setValue("HintSettings/showHint", show);
    s.setValue("HintSettings/hintCounter", counters);
    s.sync();
}

class TestCaptureHints : public QObject
{
    Q_OBJECT
private slots:
    void firstStartTurnsHintsOn();
    void modesWithoutHint_data();
    void modesWithoutHint();
    void lastCounterTurnsHintsOff();
    void eachHintAtMostThreeTimes();
    void shortListIsExtended_data();
    void shortListIsExtended();
    void randomRichHint();
};

void TestCaptureHints::firstStartTurnsHintsOn()
{
    SettingsHome home;
    Globals *g = Globals::instance();
    QVERIFY(g->showHints(-1));
    QCOMPARE(storedCounters(), (QList<int>{3, 3, 3, 3, 3}));
    QSettings s;
    QVERIFY(s.value("HintSettings/showHint").toBool());
}

void TestCaptureHints::modesWithoutHint_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("text") << 3;
    QTest::newRow("unknown") << 8;
    QTest::newRow("negative") << -1;
}

void TestCaptureHints::modesWithoutHint()
{
    QFETCH(int, mode);
    SettingsHome home;
    QVERIFY(Globals::instance()->captureHint(mode).isEmpty());
    QVERIFY(!QFile::exists(home.settingsFile()));
}

void TestCaptureHints::lastCounterTurnsHintsOff()
{
    SettingsHome home;
    Globals *g = Globals::instance();
    g->showHints(1);
    store(QVariantList{0, 0, 1, 0, 0});
    QCOMPARE(g->captureHint(1), QStringLiteral("Hold SHIFT to draw square"));
    QCOMPARE(storedCounters(), (QList<int>{0, 0, 0, 0, 0}));
    QSettings s;
    QCOMPARE(s.value("HintSettings/showHint").toBool(), false);
    QVERIFY(!g->showHints(-1));
    QVERIFY(g->captureHint(1).isEmpty());
}

void TestCaptureHints::eachHintAtMostThreeTimes()
{
    SettingsHome home;
    Globals *g = Globals::instance();
    g->showHints(1);
    QMap<QString, int> shown;
    for (int round = 0; round < 20; ++round) {
        for (int mode : {0, 1, 2, 4, 5, 6, 7}) {
            const QString hint = g->captureHint(mode);
            if (!hint.isEmpty())
                ++shown[hint];
        }
    }
    QCOMPARE(shown.size(), 5);
    for (auto it = shown.begin(); it != shown.end(); ++it)
        QVERIFY2(it.value() == 3, qPrintable(it.key()));
    // The counters live in the file, so a later run shows nothing more.
    QCOMPARE(storedCounters(), (QList<int>{0, 0, 0, 0, 0}));
    QVERIFY(!QSettings().value("HintSettings/showHint").toBool());
}

void TestCaptureHints::shortListIsExtended_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("three entries") << QVariant(QVariantList{1, 0, 2}) << QList<int>{1, 0, 2, 3, 3};
    QTest::newRow("not a list") << QVariant(QRect(1, 2, 3, 4)) << QList<int>{3, 3, 3, 3, 3};
}

void TestCaptureHints::shortListIsExtended()
{
    QFETCH(QVariant, stored);
    SettingsHome home;
    store(stored, false);
    QVERIFY(Globals::instance()->hintSettings());
    QTEST(storedCounters(), "expected");
}

void TestCaptureHints::randomRichHint()
{
    const QString hint = Globals::instance()->nextCaptureHint();
    QVERIFY(hint.startsWith("<b><span style=\"color:#d44d32;\">Screenshots mode: </span></b>") ||
            hint == "<i>You can define hotkeys for different tools and actions on the Settings "
                    "screen</i>");
}

TAVO_TEST_MAIN(TestCaptureHints)
#include "tst_capturehints.moc"

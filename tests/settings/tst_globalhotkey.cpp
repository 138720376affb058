#include "app/trayactions.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include "testmain.h"

// Registration of the global hotkeys, their match against the hook's key texts and the
// five hotkeys of the settings with their flags, count and tray texts.
namespace {

QStringList messages;
QtMessageHandler previousHandler = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    messages << text;
    previousHandler(type, context, text);
}

void press(const QString &text)
{
    emit KeyMouseEventsTracker::instance()->keyPressed(text);
}

QKeySequence seq(const char *text)
{
    return QKeySequence::fromString(QLatin1String(text), QKeySequence::NativeText);
}

} // namespace

class TestGlobalHotKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(&captureMessages); }
    void init() { messages.clear(); }

    // Steps on two hotkeys a and b: "a=TEXT" sets a's shortcut, "a+" / "a-" registers or
    // unregisters; each with the expected answer.
    void registration_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("registry");
        QTest::newRow("two different")
            << QStringList{"a=CTRL+ALT+W", "b=ALT+1"} << QList<bool>{true, true}
            << QStringList{"Alt+1", "Ctrl+Alt+W"};
        QTest::newRow("duplicate refused, b keeps its old")
            << QStringList{"a=CTRL+ALT+W", "b=ALT+1", "b=CTRL+ALT+W"}
            << QList<bool>{true, true, false} << QStringList{"Alt+1", "Ctrl+Alt+W"};
        QTest::newRow("modifier order does not matter")
            << QStringList{"a=CTRL+ALT+W", "b=ALT+CTRL+W"} << QList<bool>{true, false}
            << QStringList{"Ctrl+Alt+W"};
        QTest::newRow("free after unregister")
            << QStringList{"a=CTRL+ALT+W", "a-", "b=CTRL+ALT+W", "a+"}
            << QList<bool>{true, true, true, false} << QStringList{"Ctrl+Alt+W"};
        QTest::newRow("empty cannot register nor unregister")
            << QStringList{"a+", "a-", "a="} << QList<bool>{false, false, false} << QStringList{};
        QTest::newRow("non-ASCII refused, old kept")
            << QStringList{"a=ALT+1", QStringLiteral("a=ALT+\u0416"), "a-"}
            << QList<bool>{true, false, true} << QStringList{};
        QTest::newRow("off succeeds for a sequence not held")
            << QStringList{"a=ALT+1", "a-", "a-"} << QList<bool>{true, true, true} << QStringList{};
        QTest::newRow("other's unregister does not free mine")
            << QStringList{"a=ALT+1", "b=ALT+2", "b-", "b=ALT+1"}
            << QList<bool>{true, true, true, false} << QStringList{"Alt+1"};
    }

    void registration()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, registry);
        GlobalHotKey a;
        GlobalHotKey b;
        for (int i = 0; i < steps.size(); ++i) {
            const QString &step = steps.at(i);
            GlobalHotKey &hotkey = step.at(0) == QLatin1Char('a') ? a : b;
            bool answer = false;
            if (step.at(1) == QLatin1Char('='))
                answer = hotkey.setShortcut(step.mid(2));
            else
                answer = hotkey.setRegistered(step.at(1) == QLatin1Char('+'));
            QVERIFY2(answer == answers.at(i), qPrintable(step));
        }
        QStringList held;
        for (const QKeySequence &s : GlobalHotKey::registeredShortcuts())
            held << s.toString(QKeySequence::PortableText);
        QCOMPARE(held, registry);
        // Leave the registry empty for the next row.
        a.setRegistered(false);
        b.setRegistered(false);
        QVERIFY(GlobalHotKey::registeredShortcuts().isEmpty());
    }

    void failedSetShortcutKeepsTheOld()
    {
        GlobalHotKey a;
        GlobalHotKey b;
        QVERIFY(a.setShortcut("CTRL+ALT+W"));
        QVERIFY(b.setShortcut("ALT+1"));
        QVERIFY(!b.setShortcut("CTRL+ALT+W"));
        QCOMPARE(b.shortcut(), QString("ALT+1"));
        QVERIFY(b.isRegistered());
        QVERIFY(b.setRegistered(false));
        QVERIFY(!b.setShortcut(""));
        QCOMPARE(b.shortcut(), QString("ALT+1"));
        QVERIFY(!b.isRegistered());
        a.setRegistered(false);
    }

    void matchesExactly_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("activations");
        QTest::newRow("same") << "CTRL+ALT+W" << 1;
        QTest::newRow("other order") << "ALT+CTRL+W" << 1;
        QTest::newRow("more keys") << "CTRL+ALT+SHIFT+W" << 0;
        QTest::newRow("fewer keys") << "CTRL+W" << 0;
        QTest::newRow("modifiers only") << "CTRL+ALT" << 0;
        QTest::newRow("unknown word") << "CTRL+SUPER+W" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void matchesExactly()
    {
        QFETCH(QString, pressed);
        QFETCH(int, activations);
        GlobalHotKey hotkey;
        QVERIFY(hotkey.setShortcut("CTRL+ALT+W"));
        QSignalSpy spy(&hotkey, &GlobalHotKey::activated);
        press(pressed);
        QCOMPARE(spy.count(), activations);
        QCOMPARE(messages.count(QStringLiteral("global hotkey: \"CTRL+ALT+W\"")), activations);
        hotkey.setRegistered(false);
        press(pressed);
        QCOMPARE(spy.count(), activations);
    }

    void settingsFlagsAndTrayTexts()
    {
        SettingsHome home;
        Settings s;
        QCOMPARE(s.failedHotkeyCount(), 0);
        QVERIFY(s.isStartStopHotkeyRegistered());
        QVERIFY(s.isWindowWithChatHotkeyRegistered());
        QCOMPARE(s.startStopHotKey()->shortcut(), QString("CTRL+ALT+W"));
        QCOMPARE(s.videoRecordHotKey()->shortcut(), QString("CTRL+SHIFT+`"));
        QCOMPARE(GlobalHotKey::registeredShortcuts().size(), 5);

        QSignalSpy updated(&s, &Settings::hotkeysUpdated);
        QSignalSpy tray(&s, &Settings::trayShortcutTextChanged);
        QSignalSpy capture(s.captureFrameHotKey(), &GlobalHotKey::activated);

        // Taken by the start/stop hotkey: refused, the old one keeps answering.
        s.setCaptureFrameKeySequence(seq("Ctrl+Alt+W"));
        QVERIFY(!s.isCaptureFrameHotkeyRegistered());
        QCOMPARE(s.failedHotkeyCount(), 1);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(tray.count(), 0);
        QCOMPARE(s.captureFrameKeySequence(), seq("Alt+1"));
        press("ALT+1");
        QCOMPARE(capture.count(), 1);

        // A non-Latin key: refused the same way.
        s.setVideoRecordKeySequence(QKeySequence(Qt::CTRL + 0x0416));
        QVERIFY(!s.isVideoRecordHotkeyRegistered());
        QCOMPARE(s.failedHotkeyCount(), 2);
        QCOMPARE(updated.count(), 2);
        QCOMPARE(tray.count(), 0);
        QCOMPARE(s.videoRecordHotKey()->shortcut(), QString("CTRL+SHIFT+`"));

        // An empty sequence.
        s.setShowMainWindowSequence(QKeySequence());
        QCOMPARE(s.failedHotkeyCount(), 3);
        QCOMPARE(s.showMainWindowSequence(), seq("Ctrl+Alt+1"));

        // Success clears the flag and changes the tray text.
        s.setCaptureFrameKeySequence(seq("Alt+2"));
        QVERIFY(s.isCaptureFrameHotkeyRegistered());
        QCOMPARE(s.failedHotkeyCount(), 2);
        QCOMPARE(updated.count(), 4);
        QCOMPARE(tray.count(), 1);
        QCOMPARE(tray.at(0).at(1).toString(), QString("ALT+2"));
        press("ALT+1");
        press("ALT+2");
        QCOMPARE(capture.count(), 2);

        // The freed sequence can go to another hotkey; no tray text for the manager.
        s.setScreenshotsManagerKeySequence(seq("Alt+1"));
        QVERIFY(s.isScreenshotsManagerHotkeyRegistered());
        QCOMPARE(tray.count(), 1);
        QCOMPARE(updated.count(), 5);

        // Direct registration calls leave the flags alone.
        QVERIFY(s.startStopHotKey()->setRegistered(false));
        QVERIFY(s.isStartStopHotkeyRegistered());
    }

    // A later settings object (tests, reloads) finds the sequences free again.
    void sequencesFreedWithTheSettings()
    {
        SettingsHome home;
        {
            Settings s;
            QCOMPARE(s.failedHotkeyCount(), 0);
        }
        QVERIFY(GlobalHotKey::registeredShortcuts().isEmpty());
        Settings s;
        QCOMPARE(s.failedHotkeyCount(), 0);
    }

    void trayActionsFollowOnlySuccess()
    {
        SettingsHome home;
        TrayActions actions;
        Settings s;
        connect(&s, &Settings::trayShortcutTextChanged, this,
                [&actions](int hotkey, const QString &text) {
                    if (hotkey == Settings::StartStop)
                        actions.setStartStopShortcutText(text);
                });
        s.setStartStopKeySequence(seq("Ctrl+Alt+S"));
        QCOMPARE(actions.startStop()->text(), QString("Start/Stop CTRL+ALT+S"));
        s.setStartStopKeySequence(seq("Alt+R")); // held by the screenshots manager
        QCOMPARE(actions.startStop()->text(), QString("Start/Stop CTRL+ALT+S"));
        QVERIFY(!s.isStartStopHotkeyRegistered());
    }
};

TAVO_TEST_MAIN(TestGlobalHotKey)
#include "tst_globalhotkey.moc"

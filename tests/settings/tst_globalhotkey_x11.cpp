#include "processrunner.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"

#include <QApplication>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include "testmain.h"

// The default hotkeys with the real input hook and key presses made by xdotool.
namespace {

// The hook's threads log too, so the captured lines are kept under a lock.
QMutex messagesLock;
QStringList messages;
QtMessageHandler previousHandler = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&messagesLock);
        messages << text;
    }
    previousHandler(type, context, text);
}

int countOf(const QString &line)
{
    QMutexLocker lock(&messagesLock);
    return messages.count(line);
}

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

} // namespace

class TestGlobalHotKeyX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(&captureMessages); }

    void cleanupTestCase() { KeyMouseEventsTracker::instance()->stopUiohookWorker(); }

    void defaultStartStop()
    {
        SettingsHome home;
        Settings settings;
        QCOMPARE(settings.failedHotkeyCount(), 0);
        QSignalSpy hookStarted(UiohookWorker::instance(), &UiohookWorker::started);
        KeyMouseEventsTracker::instance()->startUiohookWorker();
        // Emitted on the hook's own thread, maybe before a wait would begin.
        QTRY_VERIFY_WITH_TIMEOUT(hookStarted.count() > 0, scaledMs(5000));

        QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed);
        QSignalSpy startStop(settings.startStopHotKey(), &GlobalHotKey::activated);
        QSignalSpy others(settings.captureFrameHotKey(), &GlobalHotKey::activated);

        xdotool({"key", "ctrl+alt+w"});
        QTRY_VERIFY(pressed.count() >= 3);
        QTRY_COMPARE(startStop.count(), 1);
        QCOMPARE(countOf(QStringLiteral("global hotkey: \"CTRL+ALT+W\"")), 1);

        const int before = pressed.count();
        xdotool({"key", "ctrl+alt+shift+w"});
        QTRY_VERIFY(pressed.count() >= before + 4);
        QTest::qWait(200);
        QCOMPARE(startStop.count(), 1);
        QCOMPARE(others.count(), 0);
        QCOMPARE(countOf(QStringLiteral("global hotkey: \"CTRL+ALT+W\"")), 1);
    }
};

TAVO_TEST_MAIN(TestGlobalHotKeyX11)
#include "tst_globalhotkey_x11.moc"

// The settings window's hotkey rows with the real input hook and key presses made by
// xdotool on the test's own X server.
#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "settings/settingsform.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"
#include "widgets/keysequenceeditfocused.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

QKeySequence seq(const char *text)
{
    return QKeySequence::fromString(QLatin1String(text), QKeySequence::PortableText);
}

} // namespace

class TestSettingsFormX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void captureHotkeyDeadOnlyWhileEditing();
    void hiddenDuringAnEditTheHotkeyWorksAgain();
    void typingKeyIsRefusedCombinationTaken();
    void storedTypingKeyIsIgnoredAtStart();

private:
    void focusEditor(SettingsForm::HotkeyRow row);
    // Presses the combination and waits until the hook has reported it.
    void press(const QString &keys);

    std::unique_ptr<SettingsHome> m_home;
    std::unique_ptr<SettingsForm> m_form;
};

void TestSettingsFormX11::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    m_home.reset(new SettingsHome);
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
    QApplication::setQuitOnLastWindowClosed(false);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QSignalSpy hookStarted(UiohookWorker::instance(), &UiohookWorker::started);
    KeyMouseEventsTracker::instance()->startUiohookWorker();
    // Emitted on the hook's own thread, maybe before a wait would begin.
    QTRY_VERIFY_WITH_TIMEOUT(hookStarted.count() > 0, scaledMs(5000));
}

void TestSettingsFormX11::cleanupTestCase()
{
    KeyMouseEventsTracker::instance()->stopUiohookWorker();
    Globals::instance()->shutdown();
}

void TestSettingsFormX11::init()
{
    {
        QSettings file;
        file.remove(QStringLiteral("AppSettings"));
        file.setValue(QStringLiteral("AppSettings/captureFrameKeySequence"), seq("Alt+1"));
        file.setValue(QStringLiteral("AppSettings/screenshotsManagerKeySequence"), seq("Alt+R"));
        file.setValue(QStringLiteral("AppSettings/startStopKeySequence"), seq("Ctrl+Alt+W"));
        file.sync();
    }
    Globals::instance()->settings()->load();
    m_form.reset(new SettingsForm);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestSettingsFormX11::cleanup()
{
    m_form.reset();
    Globals::instance()->settings()->setServerSyncEnabled(false);
}

void TestSettingsFormX11::focusEditor(SettingsForm::HotkeyRow row)
{
    KeySequenceEditFocused *editor = m_form->hotkeyEditor(row);
    editor->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(editor->hasFocus());
    QVERIFY(m_form->isEditingHotkey());
}

void TestSettingsFormX11::press(const QString &keys)
{
    QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed);
    xdotool({"key", keys});
    QTRY_VERIFY(!pressed.isEmpty());
}

void TestSettingsFormX11::captureHotkeyDeadOnlyWhileEditing()
{
    Settings *settings = Globals::instance()->settings();
    QSignalSpy capture(settings->captureFrameHotKey(), &GlobalHotKey::activated);
    QSignalSpy startStop(settings->startStopHotKey(), &GlobalHotKey::activated);

    // The screenshots manager's sequence recorded for "Make a screenshot".
    focusEditor(SettingsForm::CaptureFrameRow);
    press("alt+r");
    QTRY_VERIFY(!m_form->isEditingHotkey());
    QCOMPARE(m_form->hotkeyEditor(SettingsForm::CaptureFrameRow)->text(), QString("Alt+1"));
    QCOMPARE(m_form->hotkeyEditor(SettingsForm::ScreenshotsManagerRow)->text(), QString("Alt+R"));
    QCOMPARE(m_form->hotkeyErrorLabel(SettingsForm::CaptureFrameRow)->text(),
             SettingsForm::hotkeyFailedText());
    QCOMPARE(settings->captureFrameKeySequence(), seq("Alt+1"));
    QCOMPARE(settings->screenshotsManagerKeySequence(), seq("Alt+R"));

    // While an editor has the focus the capture hotkey is dead, start/stop is not.
    focusEditor(SettingsForm::VideoRecordRow);
    press("alt+1");
    QTRY_VERIFY(!m_form->isEditingHotkey());
    QCOMPARE(capture.count(), 0);
    focusEditor(SettingsForm::VideoRecordRow);
    press("ctrl+alt+w");
    QTRY_COMPARE(startStop.count(), 1);
    QTRY_VERIFY(!m_form->isEditingHotkey());

    // After the edits it works again, and nothing was stored in its place.
    press("alt+1");
    QTRY_COMPARE(capture.count(), 1);
    QCOMPARE(settings->captureFrameKeySequence(), seq("Alt+1"));
}

void TestSettingsFormX11::hiddenDuringAnEditTheHotkeyWorksAgain()
{
    Settings *settings = Globals::instance()->settings();
    QSignalSpy capture(settings->captureFrameHotKey(), &GlobalHotKey::activated);
    focusEditor(SettingsForm::ScreenshotsManagerRow);
    m_form->hide();
    press("alt+1");
    QTRY_COMPARE(capture.count(), 1);
    QCOMPARE(settings->screenshotsManagerKeySequence(), seq("Alt+R"));
}

// Return alone would fire on every Return typed anywhere: the editor keeps waiting and
// the stored hotkey stays; Ctrl+Return is taken and fires.
void TestSettingsFormX11::typingKeyIsRefusedCombinationTaken()
{
    Settings *settings = Globals::instance()->settings();
    QSignalSpy capture(settings->captureFrameHotKey(), &GlobalHotKey::activated);
    KeySequenceEditFocused *editor = m_form->hotkeyEditor(SettingsForm::CaptureFrameRow);
    focusEditor(SettingsForm::CaptureFrameRow);
    press("Return");
    QTest::qWait(100);
    QVERIFY(m_form->isEditingHotkey());
    QVERIFY(editor->hasFocus());
    QCOMPARE(editor->text(), KeySequenceEditFocused::placeholder());
    press("Escape");
    QTRY_VERIFY(!m_form->isEditingHotkey());
    QCOMPARE(editor->text(), QString("Alt+1"));
    QCOMPARE(settings->captureFrameKeySequence(), seq("Alt+1"));
    QCOMPARE(m_form->hotkeyErrorLabel(SettingsForm::CaptureFrameRow)->text(),
             SettingsForm::hotkeyOkText());
    press("Return");
    QTest::qWait(100);
    QCOMPARE(capture.count(), 0);

    focusEditor(SettingsForm::CaptureFrameRow);
    press("ctrl+Return");
    QTRY_VERIFY(!m_form->isEditingHotkey());
    QCOMPARE(editor->text(), QString("Ctrl+Enter"));
    QCOMPARE(settings->captureFrameKeySequence(), seq("Ctrl+Enter"));
    QCOMPARE(m_form->hotkeyErrorLabel(SettingsForm::CaptureFrameRow)->text(),
             SettingsForm::hotkeyOkText());
    press("Return");
    QTest::qWait(100);
    QCOMPARE(capture.count(), 0);
    press("ctrl+Return");
    QTRY_COMPARE(capture.count(), 1);
}

// A value stored before the rule (or by another copy of the program) is ignored at start
// with a log line: the default hotkey works and Return stays a plain key.
void TestSettingsFormX11::storedTypingKeyIsIgnoredAtStart()
{
    m_form.reset();
    {
        QSettings file;
        file.setValue(QStringLiteral("AppSettings/captureFrameKeySequence"), seq("Return"));
        file.sync();
    }
    MessageCapture::clear();
    MessageCapture::install();
    Globals::instance()->settings()->load();
    MessageCapture::uninstall();
    QCOMPARE(
        MessageCapture::count("Settings: stored hotkey captureFrameKeySequence = Return ignored"),
        1);
    Settings *settings = Globals::instance()->settings();
    QCOMPARE(settings->captureFrameKeySequence(), seq("Alt+1"));
    QVERIFY(settings->isCaptureFrameHotkeyRegistered());
    QSignalSpy capture(settings->captureFrameHotKey(), &GlobalHotKey::activated);
    press("Return");
    QTest::qWait(100);
    QCOMPARE(capture.count(), 0);
    press("alt+1");
    QTRY_COMPARE(capture.count(), 1);
}

TAVO_TEST_MAIN(TestSettingsFormX11)
#include "tst_settingsform_x11.moc"

// The settings window in the test process, against the program's own settings object
// and a settings file in a private home.
#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "app/uimetrics.h"
#include "processrunner.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "settings/settingsform.h"
#include "settingshome.h"
#include "tracking/keymouseeventstracker.h"
#include "widgets/keysequenceeditfocused.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    logLines() << msg;
}

int logCount(const QString &needle)
{
    int n = 0;
    for (const QString &line : qAsConst(logLines()))
        n += line.contains(needle) ? 1 : 0;
    return n;
}

template <typename T> T *child(QWidget *form, const char *name)
{
    T *w = form->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

QKeySequence seq(const char *text)
{
    return QKeySequence::fromString(QLatin1String(text), QKeySequence::PortableText);
}

} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void storedScaleSelectsButton_data();
    void storedScaleSelectsButton();
    void applyScaleStoresAndRestarts();
    void controlsPositionSurvivesShowingControls();
    void escapeSavesTheBoxesAndSelectors();
    void launchMinimizedFollowsStartUp();
    void duplicateHotkeyIsRefused();
    void hotkeysOffOnlyWhileEditing();
    void hidingEndsAnEditInProgress();
    void deletingEndsAnEditInProgress();
    void escapeDuringAnEditKeepsTheWindow();
    void editorWidth_data();
    void editorWidth();
    void editorWidthOfARun_data();
    void editorWidthOfARun();
    void updateCheckRows();
    void updateAnswerKeepsTheControlColumn_data();
    void updateAnswerKeepsTheControlColumn();
    void updaterTextIsPlain();
    void continuousSwitchFlips();
    void continuousSwitchFollowsTheSetting();
    void recordingDisablesCaptureControls();
    void badStoredValues();
    void browseKeepsAMissingFolderChoice();
    void logoutSignsOut();
    void languageChangeKeepsTheShownState();
    void ticketListDuringAnEditKeepsHotkeysOff();

private:
    // Writes the given values into a fresh settings group and loads them.
    void store(const QVariantMap &values);
    std::unique_ptr<SettingsForm> makeForm();
    void focusEditor(SettingsForm *form, SettingsForm::HotkeyRow row);
    // What the input hook reports for a pressed combination.
    void pressOnHook(const QString &text);

    std::unique_ptr<SettingsHome> m_home;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestSettingsForm::initTestCase()
{
    m_home.reset(new SettingsHome);
    // Settings pushes go to a closed loopback port.
    QVERIFY(ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9/v2")));
    QApplication::setQuitOnLastWindowClosed(false);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    m_previousHandler = qInstallMessageHandler(&captureMessage);
}

void TestSettingsForm::cleanupTestCase()
{
    qInstallMessageHandler(m_previousHandler);
    Globals::instance()->shutdown();
}

void TestSettingsForm::init()
{
    store({});
    logLines().clear();
    Globals *g = Globals::instance();
    g->setContinuousRecording(false);
    g->settings()->setAllowContinuousRecord(false);
    g->settings()->setServerSyncEnabled(false);
}

void TestSettingsForm::cleanup()
{
    Globals::instance()->settings()->setServerSyncEnabled(false);
}

void TestSettingsForm::store(const QVariantMap &values)
{
    {
        QSettings file;
        file.remove(QStringLiteral("AppSettings"));
        file.beginGroup(QStringLiteral("AppSettings"));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            file.setValue(it.key(), it.value());
        file.endGroup();
        file.sync();
    }
    Globals::instance()->settings()->load();
}

std::unique_ptr<SettingsForm> TestSettingsForm::makeForm()
{
    std::unique_ptr<SettingsForm> form(new SettingsForm);
    form->resize(800, 900);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("settings window not active");
    return form;
}

void TestSettingsForm::focusEditor(SettingsForm *form, SettingsForm::HotkeyRow row)
{
    KeySequenceEditFocused *editor = form->hotkeyEditor(row);
    editor->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(editor->hasFocus());
}

void TestSettingsForm::pressOnHook(const QString &text)
{
    emit KeyMouseEventsTracker::instance()->keyPressed(text);
}

void TestSettingsForm::storedScaleSelectsButton_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("roundingLines");
    QTest::newRow("150") << 150 << "scale2RadioButton" << 0;
    QTest::newRow("98 rounds to 100") << 98 << "scale0RadioButton" << 1;
    QTest::newRow("175 matches none") << 175 << "defaultScaleRadioButton" << 2;
    QTest::newRow("253 rounds to 250") << 253 << "scale4RadioButton" << 1;
}

void TestSettingsForm::storedScaleSelectsButton()
{
    QFETCH(int, stored);
    QFETCH(QString, checked);
    QFETCH(int, roundingLines);
    store({{"scaleFactor", stored}, {"defaultScale", false}});
    auto form = makeForm();
    auto *button = form->findChild<QRadioButton *>(checked);
    QVERIFY(button);
    QVERIFY(button->isChecked());
    QCOMPARE(logCount("SettingsForm no button representing scale"), roundingLines);
    QVERIFY(!child<QPushButton>(form.get(), "applyScalePushButton")->isVisible());
    // Nothing is stored by looking.
    QCOMPARE(QSettings().value("AppSettings/scaleFactor").toInt(), stored);
}

void TestSettingsForm::applyScaleStoresAndRestarts()
{
    store({{"scaleFactor", 100}, {"defaultScale", true}});
    const int screenDefault = Settings::defaultScaleFactorForScreen();
    auto form = makeForm();
    QCOMPARE(child<QRadioButton>(form.get(), "defaultScaleRadioButton")->isChecked(),
             screenDefault == 100);
    auto *apply = child<QPushButton>(form.get(), "applyScalePushButton");
    QSignalSpy restart(form.get(), &SettingsForm::restartRequested);

    QTest::mouseClick(child<QRadioButton>(form.get(), "scale2RadioButton"), Qt::LeftButton);
    QVERIFY(apply->isVisible());
    // Leaving the automatic choice is stored at once; the scale waits for "Apply scale".
    QCOMPARE(QSettings().value("AppSettings/defaultScale").toBool(), false);
    QCOMPARE(QSettings().value("AppSettings/scaleFactor").toInt(), 100);

    QTest::mouseClick(child<QRadioButton>(form.get(), "scale0RadioButton"), Qt::LeftButton);
    QVERIFY(!apply->isVisible());
    QTest::mouseClick(child<QRadioButton>(form.get(), "scale2RadioButton"), Qt::LeftButton);
    QVERIFY(apply->isVisible());
    QCOMPARE(restart.count(), 0);

    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(restart.count(), 1);
    QCOMPARE(QSettings().value("AppSettings/scaleFactor").toInt(), 150);
    QCOMPARE(QSettings().value("AppSettings/defaultScale").toBool(), false);
}

void TestSettingsForm::controlsPositionSurvivesShowingControls()
{
    store({{"recordingControlsPosition", 3}});
    auto form = makeForm();
    auto *box = child<QComboBox>(form.get(), "controlsPositionComboBox");
    box->setCurrentIndex(0);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QCOMPARE(QSettings().value("AppSettings/recordingControlsPosition").toInt(), 0);

    // The ticket list shows again.
    form->setTrackingControlsHidden(false);
    Globals::instance()->settings()->save();
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(QSettings().value("AppSettings/recordingControlsPosition").toInt(), 0);
    QVERIFY(box->isVisible());

    // Hidden controls take the fixed corner.
    form->setTrackingControlsHidden(true);
    QVERIFY(!box->isVisible());
    QCOMPARE(Globals::instance()->settings()->recordingControlsPosition(), 3);
    QVERIFY(!Globals::instance()->settings()->startStopHotKey()->isRegistered());
    form->setTrackingControlsHidden(false);
    QVERIFY(Globals::instance()->settings()->startStopHotKey()->isRegistered());
}

void TestSettingsForm::escapeSavesTheBoxesAndSelectors()
{
    store({{"launchOnStartup", false},
           {"launchToTray", false},
           {"closeToTray", false},
           {"minimizeToTray", false}});
    auto form = makeForm();
    QSignalSpy back(form.get(), &SettingsForm::back);
    child<QCheckBox>(form.get(), "launchOnStartupCheckBox")->setChecked(true);
    child<QCheckBox>(form.get(), "launchToTrayCheckBox")->setChecked(true);
    child<QCheckBox>(form.get(), "closeToTrayCheckBox")->setChecked(true);
    child<QCheckBox>(form.get(), "minimizeToTrayCheckBox")->setChecked(true);
    child<QCheckBox>(form.get(), "showTimeTrackingElementsCheckBox")->setChecked(false);
    child<QCheckBox>(form.get(), "showFloatingPanelWhileTimerCheckBox")->setChecked(false);
    child<QCheckBox>(form.get(), "showHintAboutApp")->setChecked(false);
    child<QComboBox>(form.get(), "autoselectToolCombobox")->setCurrentIndex(2);
    child<QComboBox>(form.get(), "effectOnVideoComboBox")->setCurrentIndex(3);
    QTest::mouseClick(child<QRadioButton>(form.get(), "hideItypeOnVideo"), Qt::LeftButton);
    QTest::mouseClick(child<QRadioButton>(form.get(), "hideLastSelectedArea"), Qt::LeftButton);
    child<QComboBox>(form.get(), "screenCaptureMethodComboBox")->setCurrentIndex(1);
    child<QComboBox>(form.get(), "videorecordFPSComboBox")->setCurrentIndex(0);
    child<QCheckBox>(form.get(), "allowMovingAreaWhileRec")->setChecked(false);
    child<QComboBox>(form.get(), "controlsPositionComboBox")->setCurrentIndex(1);

    QTest::keyClick(form.get(), Qt::Key_Escape);
    QCOMPARE(back.count(), 1);
    QSettings file;
    file.beginGroup("AppSettings");
    const QList<QPair<const char *, QVariant>> expected = {
        {"launchOnStartup", true},
        {"launchToTray", true},
        {"closeToTray", true},
        {"minimizeToTray", true},
        {"showTimeTrackingElements", false},
        {"showFloatingPanel", false},
        {"showHintAboutApp", false},
        {"autoSelectPainterTool", 2},
        {"autoSelectPainterToolEnabled", true},
        {"effectOnVideo", 3},
        {"showWhatItypeOnVideo", false},
        {"showLastSelectedArea", false},
        {"screenCaptureMethod", 1},
        {"videorecMaxFPS", Settings::videoFpsChoices().first()},
        {"allowMovingVideorecFrame", false},
        {"recordingControlsPosition", 1}};
    for (const auto &pair : expected)
        QVERIFY2(file.value(pair.first).toString() == pair.second.toString(), pair.first);
    QVERIFY(!Globals::instance()->showRipple());
    QVERIFY(!Globals::instance()->showCursorJump());
    // The autostart entry follows the box.
    const QString entry =
        QDir(m_home->configDir()).filePath("autostart/" + qApp->applicationName() + "_app.desktop");
    QVERIFY2(QFile::exists(entry), qPrintable(entry));
    child<QCheckBox>(form.get(), "launchOnStartupCheckBox")->setChecked(false);
    QVERIFY(!QFile::exists(entry));
}

void TestSettingsForm::launchMinimizedFollowsStartUp()
{
    store({{"launchOnStartup", false}, {"launchToTray", true}});
    auto form = makeForm();
    auto *startUp = child<QCheckBox>(form.get(), "launchOnStartupCheckBox");
    auto *minimized = child<QCheckBox>(form.get(), "launchToTrayCheckBox");
    QVERIFY(!minimized->isEnabled());
    QVERIFY(minimized->isChecked());
    startUp->setChecked(true);
    QVERIFY(minimized->isEnabled());
    startUp->setChecked(false);
    QVERIFY(!minimized->isEnabled());
    QVERIFY(minimized->isChecked());
}

void TestSettingsForm::duplicateHotkeyIsRefused()
{
    store({{"captureFrameKeySequence", "Alt+1"}, {"screenshotsManagerKeySequence", "Ctrl+Alt+3"}});
    Settings *settings = Globals::instance()->settings();
    auto form = makeForm();
    form->restoreHotkeys();
    settings->setServerSyncEnabled(false);
    focusEditor(form.get(), SettingsForm::CaptureFrameRow);
    QVERIFY(form->isEditingHotkey());
    pressOnHook("CTRL+ALT+3");
    QTRY_VERIFY(!form->isEditingHotkey());

    QCOMPARE(form->hotkeyEditor(SettingsForm::CaptureFrameRow)->text(), QString("Alt+1"));
    QCOMPARE(form->hotkeyEditor(SettingsForm::ScreenshotsManagerRow)->text(),
             QString("Ctrl+Alt+3"));
    QCOMPARE(form->hotkeyErrorLabel(SettingsForm::CaptureFrameRow)->text(),
             SettingsForm::hotkeyFailedText());
    QCOMPARE(settings->captureFrameKeySequence(), seq("Alt+1"));
    QCOMPARE(settings->screenshotsManagerKeySequence(), seq("Ctrl+Alt+3"));
    settings->save();
    QCOMPARE(QSettings().value("AppSettings/captureFrameKeySequence").value<QKeySequence>(),
             seq("Alt+1"));
    // The old hotkey still works.
    QVERIFY(settings->captureFrameHotKey()->isRegistered());
    QVERIFY(settings->screenshotsManagerHotKey()->isRegistered());

    // A free sequence is taken.
    focusEditor(form.get(), SettingsForm::CaptureFrameRow);
    pressOnHook("CTRL+ALT+7");
    QTRY_VERIFY(!form->isEditingHotkey());
    QCOMPARE(settings->captureFrameKeySequence(), seq("Ctrl+Alt+7"));
    QCOMPARE(form->hotkeyErrorLabel(SettingsForm::CaptureFrameRow)->text(),
             SettingsForm::hotkeyOkText());
}

void TestSettingsForm::hotkeysOffOnlyWhileEditing()
{
    Settings *settings = Globals::instance()->settings();
    auto form = makeForm();
    QVERIFY(settings->captureFrameHotKey()->isRegistered());
    focusEditor(form.get(), SettingsForm::VideoRecordRow);
    QVERIFY(!settings->captureFrameHotKey()->isRegistered());
    QVERIFY(!settings->videoRecordHotKey()->isRegistered());
    QVERIFY(!settings->showMainWindowHotKey()->isRegistered());
    QVERIFY(!settings->screenshotsManagerHotKey()->isRegistered());
    // Start/stop keeps working during an edit.
    QVERIFY(settings->startStopHotKey()->isRegistered());
    QVERIFY(form->hotkeyErrorLabel(SettingsForm::VideoRecordRow)->isHidden());

    // Leaving the editor without a key keeps the sequence and registers it again.
    const QKeySequence before = settings->videoRecordKeySequence();
    child<QCheckBox>(form.get(), "minimizeToTrayCheckBox")->setFocus();
    QTRY_VERIFY(!form->isEditingHotkey());
    QCOMPARE(settings->videoRecordKeySequence(), before);
    for (GlobalHotKey *hotkey :
         {settings->captureFrameHotKey(), settings->videoRecordHotKey(),
          settings->showMainWindowHotKey(), settings->screenshotsManagerHotKey()})
        QVERIFY(hotkey->isRegistered());
    QVERIFY(form->hotkeyErrorLabel(SettingsForm::VideoRecordRow)->isVisible());
}

void TestSettingsForm::hidingEndsAnEditInProgress()
{
    Settings *settings = Globals::instance()->settings();
    auto form = makeForm();
    focusEditor(form.get(), SettingsForm::CaptureFrameRow);
    QVERIFY(!settings->captureFrameHotKey()->isRegistered());
    form->hide();
    QVERIFY(!form->isEditingHotkey());
    QVERIFY(settings->captureFrameHotKey()->isRegistered());
    // Shown again, the editor records nothing until the user clicks it.
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(!form->hotkeyEditor(SettingsForm::CaptureFrameRow)->hasFocus());
    QVERIFY(settings->captureFrameHotKey()->isRegistered());
}

void TestSettingsForm::deletingEndsAnEditInProgress()
{
    Settings *settings = Globals::instance()->settings();
    auto form = makeForm();
    focusEditor(form.get(), SettingsForm::ScreenshotsManagerRow);
    QVERIFY(!settings->screenshotsManagerHotKey()->isRegistered());
    form.reset();
    for (GlobalHotKey *hotkey :
         {settings->captureFrameHotKey(), settings->videoRecordHotKey(),
          settings->showMainWindowHotKey(), settings->screenshotsManagerHotKey()})
        QVERIFY(hotkey->isRegistered());
}

void TestSettingsForm::escapeDuringAnEditKeepsTheWindow()
{
    auto form = makeForm();
    QSignalSpy back(form.get(), &SettingsForm::back);
    focusEditor(form.get(), SettingsForm::CaptureFrameRow);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QCOMPARE(back.count(), 0);
    form->setFocus();
    QTRY_VERIFY(!form->isEditingHotkey());
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QCOMPARE(back.count(), 1);
}

void TestSettingsForm::editorWidth_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("design");
    for (int s : {100, 110, 125, 130, 140, 150, 175})
        QTest::addRow("%d", s) << s << 175;
    QTest::newRow("200") << 200 << 150;
    QTest::newRow("250") << 250 << 125;
    QTest::newRow("300") << 300 << 125;
}

void TestSettingsForm::editorWidth()
{
    QFETCH(int, scale);
    QFETCH(int, design);
    QCOMPARE(SettingsForm::hotkeyEditorWidth(scale), uiMetric(design));
}

void TestSettingsForm::editorWidthOfARun_data()
{
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("widths");
    QTest::newRow("100") << 100 << "175 175";
    QTest::newRow("250") << 250 << "125 125";
}

void TestSettingsForm::editorWidthOfARun()
{
    QFETCH(int, saved);
    QFETCH(QString, widths);
    TestHome run;
    {
        QSettings file(run.settingsFile(), QSettings::NativeFormat);
        file.setValue("AppSettings/scaleFactor", saved);
        file.setValue("AppSettings/defaultScale", false);
    }
    QProcessEnvironment env = run.environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const ProcessResult r = runProcess(QStringLiteral(EDITOR_WIDTH_PROBE), {}, env);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The width stays until the program starts again.
    QCOMPARE(QString::fromUtf8(r.out).trimmed(), widths);
}

void TestSettingsForm::updateCheckRows()
{
    auto form = makeForm();
    auto *label = child<QLabel>(form.get(), "newVersionLabel");
    auto *update = child<QPushButton>(form.get(), "updatePushButton");
    auto *check = child<QPushButton>(form.get(), "checkUpdatePushButton");
    QVERIFY(!update->isVisible());
    QVERIFY(check->isVisible());

    // A check the window did not start shows nothing.
    form->onUpdateNotFound();
    QVERIFY(label->text().isEmpty());

    QSignalSpy asked(form.get(), &SettingsForm::checkUpdate);
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
    form->onUpdateNotFound();
    QCOMPARE(label->text(), QString("This is the latest version"));
    QTimer *clear = nullptr;
    for (QTimer *t : form->findChildren<QTimer *>())
        if (t->isActive() && t->interval() == 10000)
            clear = t;
    QVERIFY(clear);
    clear->setInterval(0);
    QTRY_VERIFY(label->text().isEmpty());

    QSignalSpy start(form.get(), &SettingsForm::startUpdate);
    form->setNewVersion(QVersionNumber(99, 1));
    QCOMPARE(label->text(), QString("There is a new version of Tavo: 99.1"));
    QVERIFY(update->isVisible());
    QVERIFY(!check->isVisible());
    QTest::mouseClick(update, Qt::LeftButton);
    QCOMPARE(start.count(), 1);

    form->setNewVersion(Globals::appVersionNumber());
    QVERIFY(label->text().isEmpty());
    QVERIFY(!update->isVisible());
    QVERIFY(check->isVisible());
}

void TestSettingsForm::updateAnswerKeepsTheControlColumn_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("latest") << "";
    QTest::newRow("no maintenance tool")
        << "check maintenance version error: execve: No such file or directory";
    QTest::newRow("one long word") << QString(300, QLatin1Char('x'));
}

// The answer to "Check for updates" shows below the version, and the controls stay where
// they were.
void TestSettingsForm::updateAnswerKeepsTheControlColumn()
{
    QFETCH(QString, answer);
    auto form = makeForm();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    settle();
    auto *label = child<QLabel>(form.get(), "newVersionLabel");
    QList<QWidget *> controls = {child<QWidget>(form.get(), "autoselectToolCombobox"),
                                 child<QWidget>(form.get(), "changelogPushButton"),
                                 child<QWidget>(form.get(), "launchOnStartupCheckBox")};
    QList<int> columns;
    for (QWidget *w : controls)
        columns << w->mapTo(form.get(), QPoint()).x();

    QTest::mouseClick(child<QPushButton>(form.get(), "checkUpdatePushButton"), Qt::LeftButton);
    if (answer.isEmpty()) {
        form->onUpdateNotFound();
        answer = "This is the latest version";
    } else {
        form->onShowUpdateCheckStatus(answer);
    }
    settle();
    QCOMPARE(label->text(), answer);
    for (int i = 0; i < controls.size(); ++i)
        QCOMPARE(controls.at(i)->mapTo(form.get(), QPoint()).x(), columns.at(i));
    // The answer stays left of the controls, on as many lines as it needs.
    QVERIFY(label->isVisible());
    QVERIFY(label->mapTo(form.get(), QPoint(label->width(), 0)).x() <= columns.first());
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
}

void TestSettingsForm::updaterTextIsPlain()
{
    auto form = makeForm();
    auto *label = child<QLabel>(form.get(), "newVersionLabel");
    QTest::mouseClick(child<QPushButton>(form.get(), "checkUpdatePushButton"), Qt::LeftButton);
    const QString html = "<a href=\"file:///etc/passwd\">click</a><img src=\"/x.png\">";
    form->onShowUpdateCheckStatus(html);
    QCOMPARE(label->text(), html);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(child<QLabel>(form.get(), "currentVersionLabel")->textFormat(), Qt::PlainText);
}

void TestSettingsForm::continuousSwitchFlips()
{
    Globals *g = Globals::instance();
    auto form = makeForm();
    auto *button = child<QPushButton>(form.get(), "startContinuousButton");
    auto *box = child<QCheckBox>(form.get(), "allowContinuousRecord");
    QVERIFY(!box->isVisible());
    QCOMPARE(button->text(), QString("Start Continuous Recording"));

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(g->settings()->allowContinuousRecord());
    QCOMPARE(button->text(), QString("Stop Continuous Recording"));
    g->trayActions()->continuousRecording()->trigger();
    QVERIFY(!g->settings()->allowContinuousRecord());
    QCOMPARE(button->text(), QString("Start Continuous Recording"));

    // While a start or stop runs the switch stays.
    g->setContinuousRecording(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QVERIFY(!g->settings()->allowContinuousRecord());
    QCOMPARE(button->text(), QString("Start Continuous Recording"));
    g->trayActions()->continuousRecording()->trigger();
    QVERIFY(!box->isChecked());
    g->setContinuousRecording(false);
    g->trayActions()->continuousRecording()->trigger();
    QVERIFY(box->isChecked());
    QVERIFY(g->settings()->allowContinuousRecord());
}

void TestSettingsForm::continuousSwitchFollowsTheSetting()
{
    Globals *g = Globals::instance();
    auto form = makeForm();
    auto *button = child<QPushButton>(form.get(), "startContinuousButton");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QString("Stop Continuous Recording"));
    // The recorder ended by itself and turned the setting off.
    g->settings()->setAllowContinuousRecord(false);
    QCOMPARE(button->text(), QString("Start Continuous Recording"));
    QVERIFY(!child<QCheckBox>(form.get(), "allowContinuousRecord")->isChecked());
    // The next click starts again.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(g->settings()->allowContinuousRecord());
}

void TestSettingsForm::recordingDisablesCaptureControls()
{
    auto form = makeForm();
    const char *names[] = {"screenCaptureMethodComboBox", "videorecordFPSComboBox",
                           "allowMovingAreaWhileRec", "screenCaptureMethodLabel",
                           "videorecordFPSLabel"};
    emit Globals::instance()->recordingStarted();
    for (const char *name : names)
        QVERIFY2(!child<QWidget>(form.get(), name)->isEnabled(), name);
    emit Globals::instance()->recordingStopped();
    for (const char *name : names)
        QVERIFY2(child<QWidget>(form.get(), name)->isEnabled(), name);
}

void TestSettingsForm::badStoredValues()
{
    const QString gone = QDir(m_home->path()).filePath("removed-folder");
    store({{"autoSelectPainterTool", 42},
           {"effectOnVideo", "ripple"},
           {"screenCaptureMethod", -5},
           {"videorecMaxFPS", 25},
           {"recordingControlsPosition", 99},
           {"showWhatItypeOnVideo", "maybe"},
           {"launchOnStartup", QStringList{"a", "b"}},
           {"recordingDir", gone}});
    auto form = makeForm();
    Settings *settings = Globals::instance()->settings();
    for (const char *name : {"autoselectToolCombobox", "effectOnVideoComboBox",
                             "screenCaptureMethodComboBox", "controlsPositionComboBox"}) {
        auto *box = child<QComboBox>(form.get(), name);
        QVERIFY2(box->currentIndex() >= 0 && box->currentIndex() < box->count(), name);
    }
    // A limit the list lacks selects nothing and stores nothing.
    QCOMPARE(child<QComboBox>(form.get(), "videorecordFPSComboBox")->currentIndex(), -1);
    QCOMPARE(settings->videorecMaxFPS(), 25);
    // The others store the choice shown in place of the bad value.
    QCOMPARE(settings->autoSelectPainterTool(), 0);
    QCOMPARE(settings->screenCaptureMethod(), 0);
    QCOMPARE(settings->recordingControlsPosition(), 0);
    QCOMPARE(child<QLineEdit>(form.get(), "recordingDirLineEdit")->text(), gone);
    form->restoreHotkeys();
    QVERIFY(child<QComboBox>(form.get(), "autoselectToolCombobox")->currentIndex() >= 0);
}

void TestSettingsForm::browseKeepsAMissingFolderChoice()
{
    const QString gone = QDir(m_home->path()).filePath("removed-folder");
    store({{"recordingDir", gone}});
    auto form = makeForm();
    QString askedStart;
    QString answer = QDir(m_home->path()).filePath("not-there-either");
    form->setFolderChooser([&](QWidget *, const QString &, const QString &start) {
        askedStart = start;
        return answer;
    });
    auto *browse = child<QPushButton>(form.get(), "browsePushButton");
    auto *edit = child<QLineEdit>(form.get(), "recordingDirLineEdit");
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(askedStart, QDir::homePath());
    QCOMPARE(edit->text(), gone);
    QCOMPARE(Globals::instance()->settings()->recordingDir(), gone);

    // Cancelled: nothing changes either.
    answer.clear();
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(edit->text(), gone);

    answer = "  " + m_home->path() + "  ";
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(edit->text(), m_home->path());
    QCOMPARE(Globals::instance()->settings()->recordingDir(), m_home->path());
}

void TestSettingsForm::logoutSignsOut()
{
    Globals *g = Globals::instance();
    auto form = makeForm();
    QVERIFY(g->settings()->isServerSyncEnabled());
    QSignalSpy logout(g->trayActions()->logout(), &QAction::triggered);
    QTest::mouseClick(child<QPushButton>(form.get(), "logoutPushButton"), Qt::LeftButton);
    QCOMPARE(logout.count(), 1);
    QVERIFY(!g->settings()->isServerSyncEnabled());
}

void TestSettingsForm::languageChangeKeepsTheShownState()
{
    auto form = makeForm();
    QTest::mouseClick(child<QPushButton>(form.get(), "startContinuousButton"), Qt::LeftButton);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(form.get(), &change);
    QCOMPARE(child<QRadioButton>(form.get(), "scale2RadioButton")->text(), QString("150%"));
    QCOMPARE(child<QLabel>(form.get(), "currentVersionLabel")->text(),
             "Current version: " + Globals::appVersion());
    QVERIFY(child<QLabel>(form.get(), "newVersionLabel")->text().isEmpty());
    QCOMPARE(child<QLabel>(form.get(), "screenshotRecordingsFolderLabel")->text(),
             QString("Recordings & screenshots folder:"));
    QCOMPARE(form->hotkeyErrorLabel(SettingsForm::CaptureFrameRow)->text(),
             SettingsForm::hotkeyOkText());
    QCOMPARE(child<QPushButton>(form.get(), "startContinuousButton")->text(),
             QString("Stop Continuous Recording"));
}

void TestSettingsForm::ticketListDuringAnEditKeepsHotkeysOff()
{
    Settings *settings = Globals::instance()->settings();
    auto form = makeForm();
    focusEditor(form.get(), SettingsForm::CaptureFrameRow);
    form->setTrackingControlsHidden(false);
    QVERIFY(!settings->showMainWindowHotKey()->isRegistered());
    QVERIFY(settings->startStopHotKey()->isRegistered());
    form->setFocus();
    QTRY_VERIFY(!form->isEditingHotkey());
    QVERIFY(settings->showMainWindowHotKey()->isRegistered());
}

TAVO_TEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"

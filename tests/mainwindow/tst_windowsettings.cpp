// The settings page of the real main window in this process, against the stand-in on
// loopback and the fake maintenance tool.
#include "api/baseapi.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "app/uimetrics.h"
#include "app/updatecontroller.h"
#include "appinitjson.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "mainwindow/loginform.h"
#include "mainwindow/mainwindow.h"
#include "processrunner.h"
#include "settings/globalhotkey.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "settings/settingsform.h"
#include "standinservice.h"
#include "testhome.h"
#include "widgets/clickablelabel.h"
#include "widgets/keysequenceeditfocused.h"
#include "windowtestsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {

template <typename T> T *child(QWidget *form, const char *name)
{
    T *w = form->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

QList<GlobalHotKey *> editedHotkeys()
{
    Settings *s = Globals::instance()->settings();
    return {s->captureFrameHotKey(), s->videoRecordHotKey(), s->showMainWindowHotKey(),
            s->screenshotsManagerHotKey()};
}

} // namespace

class TestWindowSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void avatarOpensAndLeavesTheSettingsPage();
    void escapeSavesAndPushesTheSettings();
    void projectChangeLeavesTheSettingsPage();
    void closingTheWindowSavesAnOpenSettingsPage();
    void ticketListShowsTheTrackingControlsAndKeepsThePosition();
    void logoutEndsTheSettingsPage();
    void signOutDuringAHotkeyEditLeavesHotkeysWorking();
    void updateCheckFromTheSettingsPage();
    void applyScaleSavesAndRestarts();

private:
    void signIn();
    SettingsForm *openSettings();

    std::unique_ptr<TestHome> m_home;
    StandInService m_service;
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<MainWindow> m_window;
};

void TestWindowSettings::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    Q_INIT_RESOURCE(tavo_assets);
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    m_home = std::make_unique<TestHome>();
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    m_home->pointAt(m_service.apiBaseUrl(), m_service.origin());
    BaseAPI::setDefaultTimeoutInterval(3000);
    m_appDir = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(QString(TAVO_TEST_SUPPORT_DIR "/fakes/maintenancetool"),
                        m_appDir->path() + "/maintenancetool"));
    Globals::instance()->updateController()->setApplicationDir(m_appDir->path());
    QVERIFY(Globals::instance()->initRuntimeDb());
}

void TestWindowSettings::init()
{
    QVERIFY(m_service.reset());
    qunsetenv("FAKE_TOOL_OUTPUT");
    m_window = std::make_unique<MainWindow>();
}

void TestWindowSettings::cleanup()
{
    m_window.reset();
    Globals::instance()->options()->token().set(QString());
    Globals::instance()->settings()->setServerSyncEnabled(false);
}

void TestWindowSettings::cleanupTestCase()
{
    Globals::instance()->updateController()->setApplicationDir(QString());
    Globals::instance()->setRestart(false);
    Globals::instance()->closeRuntimeDb();
    Globals::instance()->shutdown();
}

void TestWindowSettings::signIn()
{
    Globals::instance()->options()->token().set("tok-settings");
    emit m_window->loginForm()->authorized(
        AppInitJson::reply({AppInitJson::company(1, "company-uid-1", "Company 1")}, "owner"));
    QVERIFY(m_window->mainForm());
    QVERIFY(m_window->settingsForm());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The page picks its first project when the list arrives, and that pick leaves the
    // settings page: on a slow build the list may come after a test opened the page.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->mainForm()->currentProjectId() != -1, scaledMs(10000));
}

SettingsForm *TestWindowSettings::openSettings()
{
    SettingsForm *settings = m_window->settingsForm();
    if (!settings)
        return nullptr;
    QTest::mouseClick(m_window->mainForm()->form()->avatarLabel, Qt::LeftButton);
    if (!settings->isVisible())
        return nullptr;
    m_window->activateWindow();
    // Best effort: the focus below is what the test relies on.
    (void)QTest::qWaitForWindowActive(m_window.get());
    settings->setFocus();
    return settings;
}

void TestWindowSettings::avatarOpensAndLeavesTheSettingsPage()
{
    signIn();
    SettingsForm *settings = m_window->settingsForm();
    QSplitter *content = m_window->mainForm()->form()->splitter;
    // The page lives inside the main page, hidden until asked for.
    QVERIFY(m_window->mainForm()->isAncestorOf(settings));
    QVERIFY(!settings->isVisible());
    QVERIFY(content->isVisible());

    QVERIFY(openSettings());
    QVERIFY(!content->isVisible());
    QTest::mouseClick(m_window->mainForm()->form()->avatarLabel, Qt::LeftButton);
    QVERIFY(!settings->isVisible());
    QVERIFY(content->isVisible());

    QVERIFY(openSettings());
    QTest::keyClick(settings, Qt::Key_Escape);
    QVERIFY(!settings->isVisible());
    QVERIFY(content->isVisible());
}

void TestWindowSettings::escapeSavesAndPushesTheSettings()
{
    signIn();
    SettingsForm *settings = openSettings();
    QVERIFY(settings);
    const int before = m_service.received("PUT", "/settings-global/update").size();
    auto *panel = child<QCheckBox>(settings, "showFloatingPanelWhileTimerCheckBox");
    panel->setChecked(!panel->isChecked());
    const bool wanted = panel->isChecked();
    child<QComboBox>(settings, "controlsPositionComboBox")->setCurrentIndex(1);
    QTest::keyClick(settings, Qt::Key_Escape);
    QVERIFY(!settings->isVisible());
    QSettings file;
    QCOMPARE(file.value("AppSettings/showFloatingPanel").toBool(), wanted);
    QCOMPARE(file.value("AppSettings/recordingControlsPosition").toInt(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_service.received("PUT", "/settings-global/update").size() > before,
                             5000);
    const QByteArray body = m_service.received("PUT", "/settings-global/update").last().body;
    bool pushed = false;
    bool seen = false;
    const QJsonArray values =
        QJsonDocument::fromJson(body).object().value("client_settings").toArray();
    for (const QJsonValue &v : values) {
        if (v.toObject().contains("showFloatingPanel")) {
            seen = true;
            pushed = v.toObject().value("showFloatingPanel").toBool();
        }
    }
    QVERIFY2(seen, body.constData());
    QCOMPARE(pushed, wanted);
}

void TestWindowSettings::projectChangeLeavesTheSettingsPage()
{
    signIn();
    SettingsForm *settings = openSettings();
    QVERIFY(settings);
    emit m_window->mainForm()->currentProjectChanged(7);
    QVERIFY(!settings->isVisible());
    QVERIFY(m_window->mainForm()->form()->splitter->isVisible());
}

void TestWindowSettings::closingTheWindowSavesAnOpenSettingsPage()
{
    signIn();
    SettingsForm *settings = openSettings();
    QVERIFY(settings);
    const int effect = QSettings().value("AppSettings/effectOnVideo", 0).toInt();
    const int other = effect == 2 ? 1 : 2;
    child<QComboBox>(settings, "effectOnVideoComboBox")->setCurrentIndex(other);
    QCOMPARE(QSettings().value("AppSettings/effectOnVideo", 0).toInt(), effect);
    Globals::instance()->settings()->setCloseToTray(true);
    m_window->close();
    QCOMPARE(QSettings().value("AppSettings/effectOnVideo").toInt(), other);
}

void TestWindowSettings::ticketListShowsTheTrackingControlsAndKeepsThePosition()
{
    signIn();
    SettingsForm *settings = m_window->settingsForm();
    MainFormUi *ui = m_window->mainForm()->form();
    auto *position = child<QComboBox>(settings, "controlsPositionComboBox");
    auto *startStop = child<QLabel>(settings, "startStopLabel");
    settings->setTrackingControlsHidden(true);
    QVERIFY(startStop->isHidden());
    ui->ticketsStackedWidget->setCurrentWidget(ui->ticketCommentsPage);
    position->setCurrentIndex(0);
    ui->ticketsStackedWidget->setCurrentWidget(ui->ticketsListPage);
    QVERIFY(!startStop->isHidden());
    QVERIFY(!position->isHidden());
    QCOMPARE(position->currentIndex(), 0);
    Globals::instance()->settings()->save();
    QCOMPARE(QSettings().value("AppSettings/recordingControlsPosition").toInt(), 0);
}

void TestWindowSettings::logoutEndsTheSettingsPage()
{
    signIn();
    SettingsForm *settings = openSettings();
    QVERIFY(settings);
    QPointer<SettingsForm> watched(settings);
    QTest::mouseClick(child<QPushButton>(settings, "logoutPushButton"), Qt::LeftButton);
    QTRY_COMPARE(m_window->stackedWidget()->currentWidget(), m_window->loginForm());
    QVERIFY(!m_window->settingsForm());
    QVERIFY(watched.isNull());
    QVERIFY(!m_window->mainForm());

    signIn();
    QVERIFY(m_window->settingsForm());
    QVERIFY(!m_window->settingsForm()->isVisible());
    QVERIFY(m_window->mainForm()->isAncestorOf(m_window->settingsForm()));
}

void TestWindowSettings::signOutDuringAHotkeyEditLeavesHotkeysWorking()
{
    signIn();
    SettingsForm *settings = openSettings();
    QVERIFY(settings);
    KeySequenceEditFocused *editor = settings->hotkeyEditor(SettingsForm::CaptureFrameRow);
    editor->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(settings->isEditingHotkey());
    QVERIFY(!Globals::instance()->settings()->captureFrameHotKey()->isRegistered());
    m_window->onLogout();
    QVERIFY(!m_window->settingsForm());
    signIn();
    for (GlobalHotKey *hotkey : editedHotkeys())
        QVERIFY(hotkey->isRegistered());
}

void TestWindowSettings::updateCheckFromTheSettingsPage()
{
    signIn();
    SettingsForm *settings = openSettings();
    QVERIFY(settings);
    auto *label = child<QLabel>(settings, "newVersionLabel");
    auto *check = child<QPushButton>(settings, "checkUpdatePushButton");
    auto *update = child<QPushButton>(settings, "updatePushButton");

    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QString("This is the latest version"), 10000);

    qputenv("FAKE_TOOL_OUTPUT", "<update name=\"Tavo\" version=\"0.1.447\"/>\n");
    QTest::mouseClick(check, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QString("There is a new version of Tavo: 0.1.447"),
                              10000);
    QVERIFY(update->isVisible());
    QVERIFY(!check->isVisible());
}

void TestWindowSettings::applyScaleSavesAndRestarts()
{
    signIn();
    SettingsForm *settings = openSettings();
    QVERIFY(settings);
    const QString script = m_appDir->path() + "/restarted.sh";
    const QString argsLog = m_appDir->path() + "/restarted.args";
    QFile::remove(argsLog);
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho restarted > \"" + argsLog.toUtf8() + "\"\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_window->setRestartProgram(script);
    const int current = Globals::instance()->settings()->scaleFactor();
    const int chosen = current == 150 ? 125 : 150;
    auto *apply = child<QPushButton>(settings, "applyScalePushButton");
    QVERIFY(!apply->isVisible());
    for (QRadioButton *button : settings->findChildren<QRadioButton *>()) {
        if (button->text() == QString("%1%").arg(chosen))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    QVERIFY(apply->isVisible());
    QVERIFY(!QFile::exists(argsLog));
    const int rc = runUntilQuit([apply] { QTest::mouseClick(apply, Qt::LeftButton); }, 5000);
    QCOMPARE(rc, 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsLog), 5000);
    QCOMPARE(QSettings().value("AppSettings/scaleFactor").toInt(), chosen);
    QCOMPARE(QSettings().value("AppSettings/defaultScale").toBool(), false);
    Globals::instance()->setRestart(false);
}

TAVO_TEST_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"

#include "app/globals.h"
#include "messagecapture.h"
#include "settings/settings.h"
#include "settingshome.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include "testmain.h"

static const QStringList kAppKeys{"launchOnStartup",
                                  "launchToTray",
                                  "minimizeToTray",
                                  "closeToTray",
                                  "recordingDir",
                                  "recordingFrame",
                                  "startStopKeySequence",
                                  "captureFrameKeySequence",
                                  "screenshotsManagerKeySequence",
                                  "videoRecordKeySequence",
                                  "showWhatItypeOnVideo",
                                  "showLastSelectedArea",
                                  "effectOnVideo",
                                  "videorecMaxFPS",
                                  "screenCaptureMethod",
                                  "allowHardwareAcceleratedVideoEncoding",
                                  "allowMovingVideorecFrame",
                                  "showMainWindowSequence",
                                  "recordingControlsPosition",
                                  "windowWithChatKeySequence",
                                  "sendCommentKeySequence",
                                  "useAudioDevice",
                                  "useSystemAudioDevice",
                                  "galleryVisibleAfterScreenshot",
                                  "lastAudioDevice",
                                  "skipVideoTimer",
                                  "screenGalleryGeometry",
                                  "screenshotItemsIndex",
                                  "screenshotThumbsIndex",
                                  "defaultScale",
                                  "scaleFactor",
                                  "autoSelectPainterToolEnabled",
                                  "autoSelectPainterTool",
                                  "separateChatTrayIcon",
                                  "showTimeTrackingElements",
                                  "showFloatingPanel",
                                  "showHintAboutApp"};

static const QStringList kDrawerKeys{
    "rectangleColor", "rectangleLineWidth", "arrowColor", "arrowLineWidth", "textColor",
    "textSize",       "lineColor",          "lineWidth",  "polylineColor",  "polylineWidth"};

static QKeySequence seq(const char *text)
{
    return QKeySequence::fromString(QLatin1String(text), QKeySequence::NativeText);
}

static void writeFile(const SettingsHome &home, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(home.settingsFile()).path());
    QFile f(home.settingsFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Every value equals its documented default.
static void verifyDefaults(const Settings &s)
{
    QCOMPARE(s.launchOnStartup(), true);
    QCOMPARE(s.launchToTray(), true);
    QCOMPARE(s.minimizeToTray(), true);
    QCOMPARE(s.closeToTray(), true);
    QCOMPARE(s.defaultScale(), true);
    QCOMPARE(s.scaleFactor(), 100);
    QCOMPARE(s.recordingDir(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QCOMPARE(s.recordingFrame(), QRect(100, 100, 100, 100));
    QCOMPARE(s.recordingControlsPosition(), 3);
    QCOMPARE(s.showMainWindowSequence(), seq("Ctrl+Alt+1"));
    QCOMPARE(s.videoRecordKeySequence(), seq("Ctrl+Shift+`"));
    QCOMPARE(s.captureFrameKeySequence(), seq("Alt+1"));
    QCOMPARE(s.screenshotsManagerKeySequence(), seq("Alt+R"));
    QCOMPARE(s.startStopKeySequence(), seq("Ctrl+Alt+W"));
    QCOMPARE(s.sendCommentKeySequence(), seq("Ctrl+Enter"));
    QVERIFY(s.windowWithChatKeySequence().isEmpty());
    QCOMPARE(s.showWhatItypeOnVideo(), true);
    QCOMPARE(s.showLastSelectedArea(), true);
    QCOMPARE(s.effectOnVideo(), 0);
    QCOMPARE(s.videorecMaxFPS(), 60);
    QCOMPARE(s.screenCaptureMethod(), 0);
    QCOMPARE(s.allowHardwareAcceleratedVideoEncoding(), false);
    QCOMPARE(s.showFloatingPanel(), true);
    QCOMPARE(s.showHintAboutApp(), true);
    QCOMPARE(s.showTimeTrackingElements(), true);
    QCOMPARE(s.useAudioDevice(), false);
    QCOMPARE(s.useSystemAudioDevice(), false);
    QCOMPARE(s.galleryVisibleAfterScreenshot(), 1);
    QCOMPARE(s.lastAudioDevice(), QString());
    QCOMPARE(s.skipVideoTimer(), 0);
    QCOMPARE(s.screenGalleryGeometry(), QRect());
    QCOMPARE(s.screenshotItemsIndex(), 0);
    QCOMPARE(s.screenshotThumbsIndex(), 2);
    for (const QColor &c :
         {s.rectangleColor(), s.arrowColor(), s.textColor(), s.lineColor(), s.polylineColor()})
        QCOMPARE(c, QColor(255, 0, 0));
    for (int w : {s.rectangleLineWidth(), s.arrowLineWidth(), s.textSize(), s.lineWidth(),
                  s.polylineWidth()})
        QCOMPARE(w, Settings::toolSizeDefault());
    QCOMPARE(s.autoSelectPainterToolEnabled(), false);
    QCOMPARE(s.autoSelectPainterTool(), 0);
}

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void firstStartWritesEveryDefault();
    void wrongTypesFallBack();
    void loadRules_data();
    void loadRules();
    void storedTypingKeyIsNoHotkey_data();
    void storedTypingKeyIsNoHotkey();
    void scaleForDpi_data();
    void scaleForDpi();
    void saveDropsOldKey();
    void immediateSavers();
    void colourEncoding();
    void signalsAndTrayTexts();
    void uninstallTouchesNothing();
};

void TestSettings::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    Settings::setToolSizeDefault(9);
}

void TestSettings::firstStartWritesEveryDefault()
{
    SettingsHome home;
    {
        Settings s;
        verifyDefaults(s);
    }
    QVERIFY(QFile::exists(home.path() + "/.config/autostart/Tavo_app.desktop"));
    QSettings raw;
    raw.beginGroup("AppSettings");
    for (const QString &key : kAppKeys)
        QVERIFY2(raw.contains(key), qPrintable(key));
    raw.beginGroup("DrawerSettings");
    for (const QString &key : kDrawerKeys)
        QVERIFY2(raw.contains(key), qPrintable(key));
    raw.endGroup();
    raw.endGroup();

    Settings again;
    verifyDefaults(again);
}

void TestSettings::wrongTypesFallBack()
{
    SettingsHome home;
    writeFile(home, "[AppSettings]\n"
                    "launchToTray=banana\n"
                    "closeToTray=@Rect(1 2 3 4)\n"
                    "scaleFactor=big\n"
                    "recordingDir=@Rect(0 0 1 1)\n"
                    "recordingFrame=wide\n"
                    "recordingControlsPosition=true\n"
                    "startStopKeySequence=@Rect(0 0 1 1)\n"
                    "sendCommentKeySequence=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\0)\n"
                    "showWhatItypeOnVideo=maybe\n"
                    "videorecMaxFPS=fast\n"
                    "effectOnVideo=1.5\n"
                    "showTimeTrackingElements=7\n"
                    "galleryVisibleAfterScreenshot=@Invalid()\n"
                    "screenshotThumbsIndex=x, y\n"
                    "screenGalleryGeometry=3\n"
                    "autoSelectPainterTool=\n"
                    "[AppSettings/DrawerSettings]\n"
                    "rectangleColor=red\n"
                    "textSize=@Rect(1 1 1 1)\n");
    Settings s;
    verifyDefaults(s);
}

void TestSettings::loadRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("blank folder") << QByteArray("[AppSettings]\nrecordingDir=\"   \"\n")
                                  << "recordingDir" << QVariant("<desktop>");
    QTest::newRow("folder kept") << QByteArray("[AppSettings]\nrecordingDir=/data/rec\n")
                                 << "recordingDir" << QVariant("/data/rec");
    QTest::newRow("mic without device") << QByteArray("[AppSettings]\nuseAudioDevice=true\n")
                                        << "useAudioDevice" << QVariant(false);
    QTest::newRow("mic with device")
        << QByteArray("[AppSettings]\nuseAudioDevice=true\nlastAudioDevice=mic\n")
        << "useAudioDevice" << QVariant(true);
    QTest::newRow("scale 90 stays")
        << QByteArray("[AppSettings]\nscaleFactor=90\n") << "scaleFactor" << QVariant(90);
    QTest::newRow("scale 400 from screen")
        << QByteArray("[AppSettings]\nscaleFactor=400\n") << "scaleFactor"
        << QVariant(Settings::defaultScaleFactorForScreen());
    QTest::newRow("empty hotkey") << QByteArray("[AppSettings]\nstartStopKeySequence=\n")
                                  << "startStopKeySequence" << QVariant(seq("Ctrl+Alt+W"));
    QTest::newRow("stored hotkey") << QByteArray("[AppSettings]\nstartStopKeySequence=Ctrl+F5\n")
                                   << "startStopKeySequence" << QVariant(seq("Ctrl+F5"));
    QTest::newRow("chat hotkey dropped")
        << QByteArray("[AppSettings]\nwindowWithChatKeySequence=Ctrl+K\n")
        << "windowWithChatKeySequence" << QVariant(QKeySequence());
    QTest::newRow("fps") << QByteArray("[AppSettings]\nvideorecMaxFPS=30\n") << "videorecMaxFPS"
                         << QVariant(30);
    QTest::newRow("colour") << QByteArray("[AppSettings]\n[AppSettings/DrawerSettings]\n"
                                          "arrowColor=255\n")
                            << "arrowColor" << QVariant(QColor(0, 0, 255));
}

void TestSettings::loadRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);
    SettingsHome home;
    if (expected == QVariant("<desktop>"))
        expected = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    writeFile(home, file);
    Settings s;
    const QMap<QString, QVariant> values{
        {"recordingDir", s.recordingDir()},
        {"useAudioDevice", s.useAudioDevice()},
        {"scaleFactor", s.scaleFactor()},
        {"startStopKeySequence", s.startStopKeySequence()},
        {"windowWithChatKeySequence", s.windowWithChatKeySequence()},
        {"videorecMaxFPS", s.videorecMaxFPS()},
        {"arrowColor", s.arrowColor()},
    };
    QCOMPARE(values.value(getter), expected);
}

// A stored key that types or edits text without a modifier other than Shift is ignored
// with a log line; the hotkey keeps its default. Other keys are taken as stored.
void TestSettings::storedTypingKeyIsNoHotkey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    const QList<QStringList> rows = {
        {"return", "captureFrameKeySequence", "Return", "Alt+1"},
        {"enter", "startStopKeySequence", "Enter", "Ctrl+Alt+W"},
        {"shift tab", "videoRecordKeySequence", "Shift+Tab", "Ctrl+Shift+`"},
        {"space", "showMainWindowSequence", "Space", "Ctrl+Alt+1"},
        {"left", "screenshotsManagerKeySequence", "Left", "Alt+R"},
        {"page down", "captureFrameKeySequence", "PgDown", "Alt+1"},
        {"escape", "captureFrameKeySequence", "Esc", "Alt+1"},
        {"letter", "captureFrameKeySequence", "Q", "Alt+1"},
        {"ctrl return kept", "captureFrameKeySequence", "Ctrl+Return", "Ctrl+Return"},
        {"alt space kept", "startStopKeySequence", "Alt+Space", "Alt+Space"},
        {"function key kept", "captureFrameKeySequence", "F5", "F5"},
        {"print kept", "captureFrameKeySequence", "Print", "Print"},
        {"media key kept", "videoRecordKeySequence", "Media Play", "Media Play"},
    };
    for (const QStringList &row : rows)
        QTest::newRow(qPrintable(row[0])) << row[1] << row[2] << row[3];
}

void TestSettings::storedTypingKeyIsNoHotkey()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    SettingsHome home;
    writeFile(home, QStringLiteral("[AppSettings]\n%1=%2\n").arg(key, stored).toUtf8());
    MessageCapture::clear();
    MessageCapture::install();
    Settings s;
    MessageCapture::uninstall();
    const QMap<QString, QKeySequence> values{
        {"captureFrameKeySequence", s.captureFrameKeySequence()},
        {"startStopKeySequence", s.startStopKeySequence()},
        {"videoRecordKeySequence", s.videoRecordKeySequence()},
        {"showMainWindowSequence", s.showMainWindowSequence()},
        {"screenshotsManagerKeySequence", s.screenshotsManagerKeySequence()},
    };
    QCOMPARE(values.value(key), seq(qPrintable(expected)));
    QCOMPARE(s.failedHotkeyCount(), 0);
    const bool ignored = stored != expected;
    QCOMPARE(MessageCapture::count("Settings: stored hotkey " + key + " = " + stored + " ignored"),
             ignored ? 1 : 0);
    QCOMPARE(MessageCapture::count("Settings: stored hotkey"), ignored ? 1 : 0);
}

void TestSettings::scaleForDpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("scale");
    QTest::newRow("96") << 96.0 << 100;
    QTest::newRow("112.5 tie goes down") << 112.5 << 100;
    QTest::newRow("113") << 113.0 << 125;
    QTest::newRow("144") << 144.0 << 150;
    QTest::newRow("175") << 175.0 << 150;
    QTest::newRow("192") << 192.0 << 200;
    QTest::newRow("1000") << 1000.0 << 300;
    QTest::newRow("10") << 10.0 << 100;
}

void TestSettings::scaleForDpi()
{
    QFETCH(double, dpi);
    QTEST(Settings::scaleForDpi(dpi), "scale");
}

void TestSettings::saveDropsOldKey()
{
    SettingsHome home;
    writeFile(home, "[AppSettings]\nuiScaleFactor=2\n");
    Settings s;
    s.save();
    QSettings raw;
    QVERIFY(!raw.contains("AppSettings/uiScaleFactor"));
    QVERIFY(raw.contains("AppSettings/separateChatTrayIcon"));
    QCOMPARE(raw.value("AppSettings/separateChatTrayIcon").toBool(), false);
}

void TestSettings::immediateSavers()
{
    SettingsHome home;
    Settings s;
    s.setVideorecMaxFPS(15);
    s.setScreenCaptureMethod(2);
    s.setAllowHardwareAcceleratedVideoEncoding(true);
    s.setLaunchToTray(false); // waits for save()
    QSettings other(home.settingsFile(), QSettings::IniFormat);
    QCOMPARE(other.value("AppSettings/videorecMaxFPS").toInt(), 15);
    QCOMPARE(other.value("AppSettings/screenCaptureMethod").toInt(), 2);
    QCOMPARE(other.value("AppSettings/allowHardwareAcceleratedVideoEncoding").toBool(), true);
    QCOMPARE(other.value("AppSettings/launchToTray").toBool(), true);
}

void TestSettings::colourEncoding()
{
    SettingsHome home;
    {
        Settings s;
        s.setLineColor(QColor(0x12, 0x34, 0x56, 0x80));
        s.setPolylineWidth(7);
        Globals::instance()->setAllowMovingVideorecFrame(false);
    }
    QSettings raw(home.settingsFile(), QSettings::IniFormat);
    QCOMPARE(raw.value("AppSettings/DrawerSettings/lineColor").toInt(), 0x123456);
    Globals::instance()->setAllowMovingVideorecFrame(true);
    Settings s;
    QCOMPARE(s.lineColor(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(s.polylineWidth(), 7);
    QCOMPARE(Globals::instance()->allowMovingVideorecFrame(), false);
    Globals::instance()->setAllowMovingVideorecFrame(true);
}

void TestSettings::signalsAndTrayTexts()
{
    SettingsHome home;
    Settings s;
    QSignalSpy tracking(&s, &Settings::showTimeTrackingElementsChanged);
    QSignalSpy continuous(&s, &Settings::allowContinuousRecordChanged);
    QSignalSpy hotkeys(&s, &Settings::hotkeysUpdated);
    QSignalSpy tray(&s, &Settings::trayShortcutTextChanged);

    s.setShowTimeTrackingElements(false);
    QCOMPARE(tracking.count(), 1);
    s.setAllowContinuousRecord(false);
    QCOMPARE(continuous.count(), 0);
    s.setAllowContinuousRecord(true);
    s.setAllowContinuousRecord(true);
    QCOMPARE(continuous.count(), 1);

    s.setCaptureFrameKeySequence(seq("Alt+2"));
    QCOMPARE(hotkeys.count(), 1);
    QCOMPARE(tray.count(), 1);
    QCOMPARE(tray.at(0).at(0).toInt(), int(Settings::CaptureFrame));
    QCOMPARE(tray.at(0).at(1).toString(), QStringLiteral("ALT+2"));
    s.setScreenshotsManagerKeySequence(seq("Alt+M"));
    QCOMPARE(hotkeys.count(), 2);
    QCOMPARE(tray.count(), 1);
    QCOMPARE(s.screenshotsManagerKeySequence(), seq("Alt+M"));
}

void TestSettings::uninstallTouchesNothing()
{
    SettingsHome home;
    writeFile(home, "[AppSettings]\nlaunchToTray=false\n");
    Globals::instance()->setUninstall(true);
    {
        Settings s;
        QCOMPARE(s.launchToTray(), false); // built-in value, file not read
        QCOMPARE(s.scaleFactor(), 0);
        s.setMinimizeToTray(false);
    }
    Globals::instance()->setUninstall(false);
    QSettings raw(home.settingsFile(), QSettings::IniFormat);
    QCOMPARE(raw.allKeys(), QStringList{"AppSettings/launchToTray"});
    QVERIFY(!QFile::exists(home.path() + "/.config/autostart/Tavo_app.desktop"));
}

TAVO_TEST_MAIN(TestSettings)
#include "tst_settings.moc"

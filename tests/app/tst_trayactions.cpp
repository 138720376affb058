#include "app/appeventfilter.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "settings/settings.h"
#include "testhome.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

Q_DECLARE_METATYPE(QEvent *)

class TestTrayActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<QEvent *>(); }
    void initialTexts_data();
    void initialTexts();
    void shortcutTexts_data();
    void shortcutTexts();
    void globalsHoldOneSetFollowingHotkeys();
    void startStopEnabling();
    void pressThroughWindowReportedOnce();
    void ignoredPressReportedOnceForItsReceiver();
    void otherEventsReportNothing_data();
    void otherEventsReportNothing();

private:
    TestHome m_home;
};

using Getter = QAction *(TrayActions::*)() const;
Q_DECLARE_METATYPE(Getter)
using Setter = void (TrayActions::*)(const QString &);
Q_DECLARE_METATYPE(Setter)

void TestTrayActions::initialTexts_data()
{
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<QString>("text");
    QTest::newRow("show") << &TrayActions::showMainWindow << "Show main window";
    QTest::newRow("start/stop") << &TrayActions::startStop << "Start tracking";
    QTest::newRow("screenshot") << &TrayActions::makeScreenshot << "Make screenshot ";
    QTest::newRow("video") << &TrayActions::captureVideo << "Capture video ";
    QTest::newRow("save last") << &TrayActions::saveLastScreenRecording
                               << "Save last screen recording";
    QTest::newRow("continuous") << &TrayActions::continuousRecording
                                << "Start continuous recording";
    QTest::newRow("quit") << &TrayActions::quit << "&Quit";
    QTest::newRow("logout") << &TrayActions::logout << "Logout";
}

void TestTrayActions::initialTexts()
{
    QFETCH(Getter, getter);
    QFETCH(QString, text);
    TrayActions actions;
    QAction *action = (actions.*getter)();
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    QVERIFY(!action->parent());
}

void TestTrayActions::shortcutTexts_data()
{
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<QString>("text");
    QTest::newRow("show") << &TrayActions::setShowMainWindowShortcutText
                          << &TrayActions::showMainWindow << "Show main window CTRL+ALT+M";
    QTest::newRow("start/stop") << &TrayActions::setStartStopShortcutText << &TrayActions::startStop
                                << "Start/Stop CTRL+ALT+M";
    QTest::newRow("screenshot") << &TrayActions::setScreenshotShortcutText
                                << &TrayActions::makeScreenshot << "Make screenshot CTRL+ALT+M";
    QTest::newRow("video") << &TrayActions::setVideoShortcutText << &TrayActions::captureVideo
                           << "Capture video CTRL+ALT+M";
}

void TestTrayActions::shortcutTexts()
{
    QFETCH(Setter, setter);
    QFETCH(Getter, getter);
    QFETCH(QString, text);
    TrayActions actions;
    (actions.*setter)("CTRL+ALT+M");
    QCOMPARE((actions.*getter)()->text(), text);
}

void TestTrayActions::globalsHoldOneSetFollowingHotkeys()
{
    TrayActions *actions = Globals::instance()->trayActions();
    QCOMPARE(Globals::instance()->trayActions(), actions);
    // The hotkeys loaded before the actions existed show at once.
    QCOMPARE(actions->startStop()->text(), QString("Start/Stop CTRL+ALT+W"));
    QCOMPARE(actions->makeScreenshot()->text(), QString("Make screenshot ALT+1"));
    QCOMPARE(actions->captureVideo()->text(), QString("Capture video CTRL+SHIFT+`"));
    QCOMPARE(actions->showMainWindow()->text(), QString("Show main window CTRL+ALT+1"));
    Globals::instance()->settings()->setStartStopKeySequence(QKeySequence("Ctrl+Alt+S"));
    QCOMPARE(actions->startStop()->text(), QString("Start/Stop CTRL+ALT+S"));
    Globals::instance()->settings()->setCaptureFrameKeySequence(QKeySequence("Ctrl+Shift+4"));
    QCOMPARE(actions->makeScreenshot()->text(), QString("Make screenshot CTRL+SHIFT+4"));
    // A hotkey without a tray action leaves the texts alone.
    Globals::instance()->settings()->setScreenshotsManagerKeySequence(QKeySequence("Ctrl+G"));
    QCOMPARE(actions->captureVideo()->text(), QString("Capture video CTRL+SHIFT+`"));
}

void TestTrayActions::startStopEnabling()
{
    Globals::instance()->setStartStopActionEnabled(false);
    QVERIFY(!Globals::instance()->trayActions()->startStop()->isEnabled());
    Globals::instance()->setStartStopActionEnabled(true);
    QVERIFY(Globals::instance()->trayActions()->startStop()->isEnabled());
}

void TestTrayActions::pressThroughWindowReportedOnce()
{
    AppEventFilter *filter = Globals::instance()->appEventFilter();
    qApp->installEventFilter(filter);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton("press me");
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(filter, &AppEventFilter::mousePressed);
    // Through the window, as a real click arrives: the window object sees it first.
    const QPoint at = button->mapTo(&window, button->rect().center());
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QObject *>(), button);
    QVERIFY(button->isDown()); // not consumed
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(spy.count(), 1);
    qApp->removeEventFilter(filter);
}

// A label ignores presses, so Qt hands the same press on to its parent.
void TestTrayActions::ignoredPressReportedOnceForItsReceiver()
{
    AppEventFilter *filter = Globals::instance()->appEventFilter();
    qApp->installEventFilter(filter);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel("label");
    layout->addWidget(label);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(filter, &AppEventFilter::mousePressed);
    const QPoint at = label->mapTo(&window, label->rect().center());
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QObject *>(), label);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    // The next press is a press of its own.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(spy.count(), 2);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    qApp->removeEventFilter(filter);
}

void TestTrayActions::otherEventsReportNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("key press") << int(QEvent::KeyPress);
    QTest::newRow("mouse release") << int(QEvent::MouseButtonRelease);
    QTest::newRow("double click") << int(QEvent::MouseButtonDblClick);
    QTest::newRow("mouse move") << int(QEvent::MouseMove);
}

void TestTrayActions::otherEventsReportNothing()
{
    QFETCH(int, type);
    AppEventFilter filter;
    QSignalSpy spy(&filter, &AppEventFilter::mousePressed);
    QPushButton button;
    QScopedPointer<QEvent> event;
    if (type == QEvent::KeyPress)
        event.reset(new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    else
        event.reset(new QMouseEvent(QEvent::Type(type), QPointF(1, 1), Qt::LeftButton,
                                    Qt::LeftButton, Qt::NoModifier));
    QVERIFY(!filter.eventFilter(&button, event.data()));
    QCOMPARE(spy.count(), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QVERIFY(!filter.eventFilter(&button, &press));
    QCOMPARE(spy.count(), 1);
}

int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    int rc;
    {
        TestTrayActions test;
        rc = QTest::qExec(&test, argc, argv);
    }
    Globals::instance()->shutdown();
    return rc;
}

#include "tst_trayactions.moc"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "privatexserver.h"
#include "processrunner.h"
#include "tracking/cursorposbuffer.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include "testmain.h"
#include <QWidget>

#include <QMutex>
#include <QScopeGuard>

#include <cmath>
#include <csignal>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// The tracker on the test X server: the real hook on its threads with input made by
// xdotool, the counting over a replaced screen list, and the layout-change restart.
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

QStringList capturedMessages()
{
    QMutexLocker lock(&messagesLock);
    return messages;
}

void clearMessages()
{
    QMutexLocker lock(&messagesLock);
    messages.clear();
}

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

void setxkbmap(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("setxkbmap"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// The hook's starts as the test thread sees them: the hook announces a start from its
// own thread, so the count is kept here, through the event loop.
class HookStarts : public QObject
{
public:
    HookStarts()
    {
        connect(
            UiohookWorker::instance(), &UiohookWorker::started, this, [this] { ++m_count; },
            Qt::QueuedConnection);
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

int countOf(const QString &line)
{
    return capturedMessages().count(line);
}

qint64 fakeNow = 0;
qint64 fakeClock()
{
    return fakeNow;
}

QScreen *const mainScreen = reinterpret_cast<QScreen *>(quintptr(0x1000));
QScreen *const sideScreen = reinterpret_cast<QScreen *>(quintptr(0x2000));

void move(const QPoint &p)
{
    uiohook_event e{};
    e.type = EVENT_MOUSE_MOVED;
    e.data.mouse.x = qint16(p.x());
    e.data.mouse.y = qint16(p.y());
    UiohookWorker::instance()->handleMouseEvent(&e);
}

void roll(int rotation, int type = WHEEL_UNIT_SCROLL)
{
    uiohook_event e{};
    e.type = EVENT_MOUSE_WHEEL;
    e.data.wheel.x = 100;
    e.data.wheel.y = 100;
    e.data.wheel.type = quint8(type);
    e.data.wheel.amount = 3;
    e.data.wheel.rotation = qint16(rotation);
    UiohookWorker::instance()->handleMouseEvent(&e);
}

} // namespace

class TestKeyMouseEventsTracker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(&captureMessages);
        QCursor::setPos(100, 100);
        QTRY_COMPARE(QCursor::pos(), QPoint(100, 100));
    }

    void cleanup()
    {
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        // The stop waited for the hook's thread; what it queued before ending is
        // delivered here, not into the next test's spies.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        Globals::instance()->setTimerActive(false);
        setScreenListSource({});
        clearMessages();
    }

    void cleanupTestCase()
    {
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        setxkbmap({"-layout", "us"});
    }

    // First, while this process has counted no input yet.
    void activity()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        t->setClock(&fakeClock);
        QWidget window;
        window.resize(200, 100);
        fakeNow = 1000;
        QVERIFY(!t->isActive()); // no main window
        Globals::instance()->setMainWindow(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(!t->isActive()); // no input yet
        t->countKeyEvent();
        fakeNow += 59999;
        QVERIFY(t->isActive());
        fakeNow += 1;
        QVERIFY(!t->isActive());
        t->countMouseEvent();
        QVERIFY(t->isActive());
        window.hide();
        QVERIFY(!t->isActive());
        Globals::instance()->setMainWindow(nullptr);
        t->setClock(nullptr);
    }

    void formatKeySequence_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("ctrl alt W") << 0x0C << "W"
                                    << "CTRL+ALT+W";
        QTest::newRow("ctrl V") << 0x08 << "V"
                                << "CTRL+V";
        QTest::newRow("alt 1") << 0x04 << "1"
                               << "ALT+1";
        QTest::newRow("shift DEL") << 0x02 << "DEL"
                                   << "SHIFT+DEL";
        QTest::newRow("ctrl alone") << 0x08 << ""
                                    << "CTRL";
        QTest::newRow("three modifiers") << 0x0E << "F5"
                                         << "CTRL+ALT+SHIFT+F5";
        QTest::newRow("no modifier") << 0x00 << "F5"
                                     << "F5";
        QTest::newRow("nothing") << 0x00 << ""
                                 << "";
        QTest::newRow("backquote") << 0x0A << "`"
                                   << "CTRL+SHIFT+`";
        QTest::newRow("altgr E") << 0x20 << "E"
                                 << "ALTGR+E";
        QTest::newRow("all") << 0x3E << "A"
                             << "CTRL+ALT+SHIFT+SUPER+ALTGR+A";
    }

    void formatKeySequence()
    {
        QFETCH(int, flags);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(KeyMouseEventsTracker::formatKeySequence(qint8(flags), key), text);
    }

    // Moves and wheel notches on a 1920 x 1080 screen of 480 x 270 mm (4 dots per mm),
    // with another screen beside it; the pointer rests on the first.
    void travel_data()
    {
        QTest::addColumn<QSizeF>("physical");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<int>("rolls");
        QTest::addColumn<double>("mm");
        QTest::addColumn<double>("norm");
        QTest::addColumn<double>("wheelMm");
        QTest::addColumn<int>("wheelCount");

        const QSizeF size(480, 270);
        const double diagonal = std::sqrt(2.0) * 1080;
        QTest::newRow("one move") << size << true << QList<QPoint>{{100, 100}, {130, 140}} << 0
                                  << 12.5 << 50 / diagonal << 0.0 << 0;
        QTest::newRow("first move only records")
            << size << true << QList<QPoint>{{900, 900}} << 0 << 0.0 << 0.0 << 0.0 << 0;
        QTest::newRow("timer stopped") << size << false << QList<QPoint>{{100, 100}, {130, 140}}
                                       << 4 << 0.0 << 0.0 << 0.0 << 0;
        QTest::newRow("move ends on no screen")
            << size << true << QList<QPoint>{{100, 100}, {100, 1500}} << 0 << 0.0 << 0.0 << 0.0
            << 0;
        QTest::newRow("from no screen back")
            << size << true << QList<QPoint>{{100, 100}, {100, 1500}, {100, 1000}} << 0 << 125.0
            << 500 / diagonal << 0.0 << 0;
        QTest::newRow("onto the side screen")
            << size << true << QList<QPoint>{{1900, 100}, {1930, 140}} << 0 << 12.5
            << 50 / (std::sqrt(2.0) * 1024) << 0.0 << 0;
        QTest::newRow("four notches")
            << size << true << QList<QPoint>{} << 4 << 0.0 << 0.0 << 3.0 << 4;
        QTest::newRow("no physical size")
            << QSizeF(0, 0) << true << QList<QPoint>{{100, 100}, {130, 140}} << 2 << 0.0
            << 50 / diagonal << 0.0 << 2;
    }

    void travel()
    {
        QFETCH(QSizeF, physical);
        QFETCH(bool, timer);
        QFETCH(QList<QPoint>, moves);
        QFETCH(int, rolls);
        QFETCH(double, mm);
        QFETCH(double, norm);
        QFETCH(double, wheelMm);
        QFETCH(int, wheelCount);
        setScreenListSource([physical] {
            return QList<ScreenFacts>{
                {mainScreen, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), physical},
                {sideScreen, QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024),
                 QSizeF(340, 270)}};
        });
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        Globals::instance()->setTimerActive(timer);
        QSignalSpy moved(t, &KeyMouseEventsTracker::mouseMoved);
        for (const QPoint &p : moves)
            move(p);
        for (int i = 0; i < rolls; ++i)
            roll(-1);
        QCOMPARE(moved.count(), moves.size());
        if (!moves.isEmpty())
            QCOMPARE(moved.last().at(0).toPoint(), moves.last());
        QCOMPARE(t->cursorDistance(), int(mm));
        QCOMPARE(t->cursorDistanceNorm(), int(100 * norm));
        QCOMPARE(t->wheelDistance(), int(wheelMm));
        QCOMPARE(t->wheelDistanceNorm(), wheelCount);
    }

    // The case of the numbers: 12.5 mm and 3 hundredths of a diagonal; 0.75 mm a notch.
    void travelFractions()
    {
        setScreenListSource([] {
            return QList<ScreenFacts>{
                {mainScreen, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), QSizeF(480, 270)}};
        });
        QCOMPARE(KeyMouseEventsTracker::dotsPerMmAtCursor(), 4.0);
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        Globals::instance()->setTimerActive(true);
        move({0, 0});
        move({30, 40});
        QCOMPARE(t->cursorDistance(), 12);
        QCOMPARE(t->cursorDistanceNorm(), 3);
        roll(-1);
        roll(-1);
        QCOMPARE(t->wheelDistance(), 1); // 1.5 mm
        // A timer start or stop clears the totals.
        Globals::instance()->setTimerActive(false);
        QCOMPARE(t->cursorDistance(), 0);
        QCOMPARE(t->wheelDistanceNorm(), 0);
        // Without a screen under the pointer there is no density.
        setScreenListSource([] { return QList<ScreenFacts>(); });
        QVERIFY(std::isnan(KeyMouseEventsTracker::dotsPerMmAtCursor()));
    }

    void blockScrollWarnsOnce()
    {
        Globals::instance()->setTimerActive(true);
        roll(1, WHEEL_BLOCK_SCROLL);
        roll(1, WHEEL_BLOCK_SCROLL);
        QCOMPARE(countOf("[ WARNING ] block scrolling not fully supported, can give bad results"),
                 1);
        QCOMPARE(KeyMouseEventsTracker::instance()->wheelDistanceNorm(), 2);
    }

    void cursorBuffer()
    {
        setScreenListSource([] {
            return QList<ScreenFacts>{
                {mainScreen, QRect(-100, 20, 1920, 1080), QRect(), QSizeF(480, 270)}};
        });
        CursorPosBuffer buffer(nullptr);
        QVERIFY(buffer.takePositions().isEmpty());
        move({1, 1}); // not collecting
        buffer.start();
        move({5, 6});
        buffer.start(); // keeps what it has
        move({7, 8});
        QCOMPARE(buffer.takePositions(), (QList<QPoint>{{-95, 26}, {-93, 28}}));
        QVERIFY(buffer.takePositions().isEmpty());
    }

    void noDisplay()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        QSignalSpy failed(t, &KeyMouseEventsTracker::startFailed);
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":9876");
        t->startUiohookWorker();
        QTRY_COMPARE(failed.count(), 1);
        qputenv("DISPLAY", display);
        QCOMPARE(failed[0][0].toInt(), UIOHOOK_ERROR_X_OPEN_DISPLAY);
        QVERIFY(capturedMessages().contains("UiohookWorker: Failed to open X11 display"));
        // The tracker's thread is down again; a new start works.
        startHook();
    }

    // A failure queued by a run that was stopped and replaced before it arrived leaves
    // the new run alone.
    void staleStartFailure()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        QSignalSpy failed(t, &KeyMouseEventsTracker::startFailed);
        QSignalSpy released(t, &KeyMouseEventsTracker::keyReleased);
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":9876");
        t->startUiohookWorker();
        // No event loop here: the failure waits in the queue.
        QTest::qSleep(500);
        qputenv("DISPLAY", display);
        t->stopUiohookWorker();
        startHook();
        QTest::qWait(200);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(capturedMessages()
                     .filter("KeyMouseEventsTracker: start failure of an earlier run ignored")
                     .size(),
                 1);
        xdotool({"key", "x"});
        QTRY_COMPARE(released.count(), 1);
    }

    void startAndStopTwice()
    {
        startHook();
        KeyMouseEventsTracker::instance()->startUiohookWorker(); // running: nothing
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        clearMessages();
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        QVERIFY(capturedMessages().isEmpty());
        QCOMPARE(UiohookWorker::instance()->hook_stop(), UIOHOOK_FAILURE);
    }

    void keyCombination()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        QSignalSpy pressed(t, &KeyMouseEventsTracker::keyPressed);
        QSignalSpy typed(t, &KeyMouseEventsTracker::keyTyped);
        QSignalSpy released(t, &KeyMouseEventsTracker::keyReleased);
        startHook();
        xdotool({"key", "ctrl+alt+w"});
        QTRY_COMPARE(released.count(), 3);
        QCOMPARE(texts(pressed), (QStringList{"CTRL", "CTRL+ALT", "CTRL+ALT+W"}));
        QCOMPARE(texts(typed), QStringList{QString()});
        QCOMPARE(texts(released), (QStringList{"CTRL", "ALT", "W"}));
        // Keys from the hook silence the Wayland helper.
        QVERIFY(Globals::instance()->isHelperInputSuppressed());
    }

    // Shift let go before the letter leaves nothing held: the next press is new.
    void shiftReleasedFirst()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        QSignalSpy pressed(t, &KeyMouseEventsTracker::keyPressed);
        QSignalSpy released(t, &KeyMouseEventsTracker::keyReleased);
        startHook();
        xdotool({"keydown", "shift", "keydown", "a", "keyup", "shift", "keyup", "a"});
        xdotool({"key", "a"});
        QTRY_COMPARE(released.count(), 3);
        QCOMPARE(texts(pressed), (QStringList{"SHIFT", "SHIFT+A", "A"}));
        QCOMPARE(texts(released), (QStringList{"SHIFT", "A", "A"}));
        QVERIFY(!capturedMessages().contains("released key not marked as pressed"));
    }

    void thousandKeys()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        QSignalSpy released(t, &KeyMouseEventsTracker::keyReleased);
        startHook();
        Globals::instance()->setTimerActive(true);
        t->resetCounts();
        QStringList args{"key", "--delay", "0"};
        for (int i = 0; i < 1000; ++i)
            args << QStringLiteral("a");
        xdotool(args);
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1000, 20000);
        QCOMPARE(t->keyStrokes(), qint64(1000));
        QCOMPARE(t->keyPressCount(), 3000); // press, typed and release each
    }

    void clicksWheelAndTravel()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        QSignalSpy mouseReleased(t, &KeyMouseEventsTracker::mouseReleased);
        QSignalSpy moved(t, &KeyMouseEventsTracker::mouseMoved);
        xdotool({"mousemove", "100", "100"});
        startHook();
        Globals::instance()->setTimerActive(true);
        xdotool({"click", "--repeat", "5", "--delay", "20", "1"});
        xdotool({"click", "--repeat", "3", "--delay", "20", "5"});
        QTRY_COMPARE(mouseReleased.count(), 5);
        QTRY_COMPARE(t->wheelDistanceNorm(), 3);
        QCOMPARE(t->mouseClicks(), qint64(5));

        // The first move after the reset only records where the pointer is.
        xdotool({"mousemove", "100", "101"});
        xdotool({"mousemove", "400", "501"});
        QTRY_VERIFY(!moved.isEmpty() && moved.last().at(0).toPoint() == QPoint(400, 501));
        QScreen *screen = QGuiApplication::primaryScreen();
        const QSizeF mm = screen->physicalSize();
        const double density = 0.5 * (1080 / mm.height() + 1920 / mm.width());
        QCOMPARE(t->cursorDistance(), int(500 / density));
        QCOMPARE(t->cursorDistanceNorm(), int(100 * 500 / (std::sqrt(2.0) * 1080)));
        QCOMPARE(t->wheelDistance(), int(3 * 3 / density));
    }

    // A group switch restarts the hook once, and the restart causes no other.
    void layoutChangeRestartsOnce()
    {
        setxkbmap({"-layout", "us,de"});
        startHook();
        HookStarts started;
        tapKey(50); // Shift: a state notification records the group
        QTest::qWait(200);
        lockGroup(1);
        const QString line = "UiohookWorker: keyboard language change detected, restarting "
                             "uiohook... 0 --> 1";
        QTRY_COMPARE(countOf(line), 1);
        QTRY_COMPARE(started.count(), 1);
        tapKey(50);
        QTest::qWait(500);
        QCOMPARE(started.count(), 1);
        QCOMPARE(countOf("UiohookWorker started"), 2);
        QCOMPARE(countOf("KeyMouseEventsTracker::stopUiohookWorker() stopping hooks"), 1);
    }

    // Two switches in quick succession: the hook runs again after at most one
    // restart beyond one for each switch.
    void twoLayoutChanges()
    {
        setxkbmap({"-layout", "us,de"});
        lockGroup(0);
        startHook();
        HookStarts started;
        tapKey(50);
        QTest::qWait(200);
        lockGroup(1);
        lockGroup(0);
        QTRY_VERIFY(started.count() >= 1);
        QTest::qWait(1000);
        QVERIFY2(started.count() <= 3, QByteArray::number(started.count()));
        QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed);
        tapKey(56); // B
        QTRY_COMPARE(texts(pressed), QStringList{"B"});
    }

    // Keys of a Cyrillic layout reach the tracker as the letters they type.
    void typedCyrillic_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("group");
        QTest::newRow("ru") << "ru" << 0;
        QTest::newRow("us,ru on its second group") << "us,ru" << 1;
    }

    void typedCyrillic()
    {
        QFETCH(QString, layout);
        QFETCH(int, group);
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        setxkbmap({"-layout", layout});
        lockGroup(0);
        QSignalSpy started(t, &KeyMouseEventsTracker::hookStarted);
        QSignalSpy typed(t, &KeyMouseEventsTracker::keyTyped);
        t->startUiohookWorker();
        QTRY_COMPARE(started.count(), 1);
        if (group != 0) {
            tapKey(50); // Shift: a state notification records the group
            QTest::qWait(200);
            lockGroup(group);
            // The switch restarts the hook.
            QTRY_COMPARE(started.count(), 2);
        }
        for (unsigned keycode : {41u, 38u, 43u}) // the keys of f, a and h
            tapKey(keycode);
        QTRY_COMPARE(texts(typed).size(), 3);
        QCOMPARE(texts(typed), (QStringList{"\u0430", "\u0444", "\u0440"}));
        lockGroup(0);
        setxkbmap({"-layout", "us"});
    }

    // Starts each stopped at once, before the worker's slot could run: no run is left
    // behind, and the hook starts normally afterwards.
    void stopBeforeTheRunBegins()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        QSignalSpy failed(t, &KeyMouseEventsTracker::startFailed);
        for (int i = 0; i < 30; ++i) {
            t->startUiohookWorker();
            t->stopUiohookWorker();
        }
        QTest::qWait(300);
        QCOMPARE(::hook_stop(), UIOHOOK_FAILURE);
        QSignalSpy started(t, &KeyMouseEventsTracker::hookStarted);
        t->startUiohookWorker();
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(failed.count(), 0);
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        QCOMPARE(::hook_stop(), UIOHOOK_FAILURE);
    }

    // Layout switches 50 ms apart: one hook run at the end, no failure, keys arrive once.
    void rapidLayoutSwitches_data()
    {
        QTest::addColumn<int>("switches");
        QTest::newRow("six") << 6;
        QTest::newRow("a hundred") << 100;
    }

    void rapidLayoutSwitches()
    {
        QFETCH(int, switches);
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        setxkbmap({"-layout", "us,ru"});
        lockGroup(0);
        QSignalSpy failed(t, &KeyMouseEventsTracker::startFailed);
        QSignalSpy started(t, &KeyMouseEventsTracker::hookStarted);
        t->startUiohookWorker();
        QTRY_COMPARE(started.count(), 1);
        tapKey(50); // Shift: a state notification records the group
        QTest::qWait(200);
        QStringList args{"key", "--delay", "50"};
        for (int i = 0; i < switches; ++i)
            args << QStringLiteral("ISO_Next_Group");
        xdotool(args);
        // The switches restart the hook once they end; then it settles: no start for a while.
        QTRY_VERIFY2_WITH_TIMEOUT(started.count() > 1, "the switches restarted the hook",
                                  scaledMs(30000));
        QElapsedTimer settle;
        settle.start();
        int seen = -1;
        while (seen != started.count() && settle.elapsed() < scaledMs(45000)) {
            seen = started.count();
            QTest::qWait(scaledMs(1500));
        }
        QVERIFY2(started.count() > 1, "the switches restarted the hook");
        QCOMPARE(failed.count(), 0);
        QCOMPARE(countOf("UiohookWorker: an earlier hook run has not ended; no second run"), 0);
        lockGroup(0);
        QSignalSpy pressed(t, &KeyMouseEventsTracker::keyPressed);
        tapKey(56); // B
        QTRY_COMPARE(texts(pressed), QStringList{"B"});
        QTest::qWait(300);
        QCOMPARE(texts(pressed), QStringList{"B"});
        t->stopUiohookWorker();
        QCOMPARE(::hook_stop(), UIOHOOK_FAILURE);
    }

    // The hook's X server goes away: the run and the layout watch end and say so, the
    // process goes on, and the hook starts again on a server that is there.
    void lostXServer()
    {
        KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
        PrivateXServer server;
        QVERIFY(server.start());
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", server.display().toLocal8Bit());
        QSignalSpy started(t, &KeyMouseEventsTracker::hookStarted);
        t->startUiohookWorker();
        QTRY_COMPARE(started.count(), 1);
        // The layout watch connects beside the run.
        QTest::qWait(500);
        clearMessages();
        // The program ignores broken pipes from its start; QtTest's own handler, which the
        // hook leaves in place, would end the test when a connection writes to the gone
        // server.
        struct sigaction ignore = {};
        struct sigaction previous = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        QCOMPARE(::sigaction(SIGPIPE, &ignore, &previous), 0);
        const auto restore = qScopeGuard([&previous] { ::sigaction(SIGPIPE, &previous, nullptr); });
        server.kill();
        QTRY_COMPARE(countOf("UiohookWorker: the hook run ended without a stop"), 1);
        QTRY_COMPARE(countOf("keyboard layout watch: X server connection lost"), 1);
        t->stopUiohookWorker();
        qputenv("DISPLAY", display);
        QCOMPARE(::hook_stop(), UIOHOOK_FAILURE);
        t->startUiohookWorker();
        QTRY_COMPARE(started.count(), 2);
    }

private:
    // xdotool switches layout groups itself when more than one is loaded: keys for
    // these tests go straight through XTest.
    void tapKey(unsigned keycode)
    {
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        XTestFakeKeyEvent(display, keycode, True, CurrentTime);
        XTestFakeKeyEvent(display, keycode, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }

    // Switches the layout group as a user's switch key would.
    void lockGroup(int group)
    {
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        XkbLockGroup(display, XkbUseCoreKbd, unsigned(group));
        XSync(display, False);
        XCloseDisplay(display);
    }

    void startHook()
    {
        HookStarts started;
        KeyMouseEventsTracker::instance()->startUiohookWorker();
        QTRY_COMPARE(started.count(), 1);
    }
};

TAVO_TEST_MAIN(TestKeyMouseEventsTracker)
#include "tst_keymouseeventstracker.moc"

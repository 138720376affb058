#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "capture_frame/inputframesizelocker.h"
#include "captureframetestkit.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"
#include "widgets/animatedlabel.h"

#include <QAction>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <random>

using namespace overlaykit;

// The capture overlay on a private 1920x1080 X server, opened by the real hotkey and
// driven with xdotool through the real input hook, as a user would.
namespace {

const QColor base(200, 120, 40);
const QString hotkey = QStringLiteral("alt+1");

int darkOrLightCount(const QImage &image, const QRect &area, const QColor &plain)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!near(image.pixel(x, y), plain, 6))
                ++count;
        }
    }
    return count;
}

// Counts the paints of a widget that cover at least half of it.
class LargePaints : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent *>(event)->region().boundingRect();
            const QSize size = static_cast<QWidget *>(watched)->size();
            if (qint64(r.width()) * r.height() * 2 >= qint64(size.width()) * size.height())
                ++count;
        }
        return false;
    }
};

} // namespace

class TestCaptureFrame : public QObject
{
    Q_OBJECT

    CaptureFrame *frame() { return Globals::instance()->captureFrame(); }

    void openByHotkey()
    {
        QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed);
        xdotool({"key", hotkey});
        QTRY_VERIFY(frame()->isVisible());
        QTRY_VERIFY(QTest::qWaitForWindowExposed(frame()));
    }

    // A drag with the left button; `shift` holds Shift from before the press.
    void drag(const QPoint &from, const QPoint &mid, const QPoint &to, bool shift = false)
    {
        QStringList args = at(from);
        if (shift)
            args << "keydown"
                 << "shift";
        args << "mousedown"
             << "1" << at(mid);
        xdotool(args);
        // The pointer's moves may be merged: the test waits for the first shape.
        QTRY_VERIFY(frame()->frameMode() == CaptureFrame::Selecting &&
                    frame()->selection().width() > 1);
        args = at(to) << "mouseup"
                      << "1";
        if (shift)
            args << "keyup"
                 << "shift";
        QSignalSpy released(KeyMouseEventsTracker::instance(),
                            &KeyMouseEventsTracker::mouseReleased);
        xdotool(args);
        QTRY_VERIFY(released.count() >= 1);
        QTRY_VERIFY(frame()->frameMode() != CaptureFrame::Selecting);
    }

    void pressEscape()
    {
        QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed);
        xdotool({"key", "Escape"});
        QTRY_VERIFY(!pressed.isEmpty());
        QTest::qWait(50);
    }

    void waitGone(QPointer<CaptureFrame> &old)
    {
        QTRY_VERIFY(old.isNull());
        QVERIFY(frame() != nullptr);
        // The next overlay is wired to the settings from the event loop.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
        keepTrafficLocal();
        clearHintCounters(0);
        m_backdrop.showColour(base);
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
        Settings *settings = Globals::instance()->settings();
        settings->setCaptureFrameKeySequence(QKeySequence(QStringLiteral("Alt+1")));
        QVERIFY(settings->isCaptureFrameHotkeyRegistered());
        settings->setShowLastSelectedArea(true);
        startHook();
        Globals::instance()->connectCaptureFrameSettings();
        QVERIFY(frame());
    }

    void cleanupTestCase()
    {
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        Globals::instance()->shutdown();
    }

    void cleanup()
    {
        CaptureFrame::setGrabSource({});
        setScreenListSource({});
        overlaykit::closeOpenOverlay();
        if (QTest::currentTestFailed())
            return;
        Globals::instance()->setLastSelectedArea(QRect(), false);
        Globals::instance()->setLastSelectedArea(QRect(), true);
        frame()->setLastScreenshotArea(QRect());
        xdotool(at({5, 5}));
    }

    // The hotkey shows the earlier screen darkened, the hint, and the label at the pointer.
    void hotkeyOpensOverTheGrab()
    {
        xdotool(at({600, 500}));
        openByHotkey();
        CaptureFrame *f = frame();
        QCOMPARE(f->frameMode(), int(CaptureFrame::WaitSelection));
        QCOMPARE(f->geometry(), QRect(0, 0, 1920, 1080));
        QVERIFY(near(f->background().toImage().pixel(100, 700), base));
        QTRY_VERIFY2(near(screenImage().pixel(100, 700), dimmed(base, 100)),
                     qPrintable(describe(screenImage().pixel(100, 700))));
        QVERIFY(f->hintLabel()->isVisible());
        QCOMPARE(
            f->hintLabel()->text(),
            QStringLiteral("Click and drag mouse to select screenshot area or hit ESC to cancel"));

        const QColor plain = dimmed(base, 100);
        const QRect label(600 + 25, 500 - 25, 90, 12);
        QTRY_VERIFY(darkOrLightCount(screenImage(), label, plain) > 300);
        xdotool(at({900, 700}));
        QTRY_VERIFY(darkOrLightCount(screenImage(), label, plain) == 0);
        QVERIFY(darkOrLightCount(screenImage(), label.translated(300, 200), plain) > 300);
    }

    // The offered last area: framed white and black, lighter under the pointer, chosen by a click.
    void offeredLastArea()
    {
        const QRect last(300, 300, 400, 300);
        Globals::instance()->setLastSelectedArea(last, false);
        xdotool(at({100, 900}));
        openByHotkey();
        CaptureFrame *f = frame();
        QCOMPARE(f->selection(), last);
        QTRY_VERIFY(near(screenImage().pixel(500, 550), dimmed(base, 100)));
        const QImage shown = screenImage();
        QVERIFY2(qBlue(shown.pixel(298, 450)) <= 12, qPrintable(describe(shown.pixel(298, 450))));
        QVERIFY2(qBlue(shown.pixel(299, 450)) > 90, qPrintable(describe(shown.pixel(299, 450))));
        QVERIFY(near(shown.pixel(200, 450), dimmed(base, 100)));

        xdotool(at({500, 450}));
        QTRY_VERIFY2(near(screenImage().pixel(400, 550), dimmed(base, 66)),
                     qPrintable(describe(screenImage().pixel(400, 550))));
        QCOMPARE(f->hintLabel()->text(),
                 QStringLiteral("Click now to select last used area or hit ESC to cancel"));
        xdotool({"click", "1"});
        QTRY_COMPARE(f->frameMode(), int(CaptureFrame::Editing));
        QCOMPARE(f->selection(), last);
    }

    void selections_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("mid");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRect>("selection");
        QTest::newRow("5x5 is too small")
            << QPoint(100, 100) << QPoint(102, 102) << QPoint(104, 104) << false
            << int(CaptureFrame::WaitSelection) << QRect();
        QTest::newRow("300x200") << QPoint(100, 100) << QPoint(200, 150) << QPoint(399, 299)
                                 << false << int(CaptureFrame::Editing)
                                 << QRect(100, 100, 300, 200);
        QTest::newRow("Shift makes a square")
            << QPoint(100, 100) << QPoint(200, 150) << QPoint(400, 250) << true
            << int(CaptureFrame::Editing) << QRect(100, 100, 301, 301);
        // The square would end below the screen: the last one on it stays.
        QTest::newRow("past the edge keeps the last shape")
            << QPoint(100, 900) << QPoint(150, 950) << QPoint(400, 950) << true
            << int(CaptureFrame::Editing) << QRect(100, 900, 51, 51);
    }

    void selections()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, mid);
        QFETCH(QPoint, to);
        QFETCH(bool, shift);
        QFETCH(int, mode);
        QFETCH(QRect, selection);
        xdotool(at({1500, 900}));
        openByHotkey();
        drag(from, mid, to, shift);
        QTRY_COMPARE(frame()->frameMode(), mode);
        QCOMPARE(frame()->selection(), selection);
        if (mode != CaptureFrame::Editing || shift)
            return;
        // Eight handles on the frame two pixels out; the inside shows the grab undimmed.
        const QRect f = selection.adjusted(-2, -2, 2, 2);
        const int cx = (f.left() + f.right()) / 2;
        const int cy = (f.top() + f.bottom()) / 2;
        const QPoint centres[] = {f.topLeft(),          f.topRight(),
                                  f.bottomLeft(),       f.bottomRight(),
                                  QPoint(cx, f.top()),  QPoint(cx, f.bottom()),
                                  QPoint(f.left(), cy), QPoint(f.right(), cy)};
        QTRY_VERIFY(near(screenImage().pixel(200, 200), base));
        const QImage shown = screenImage();
        for (const QPoint &c : centres)
            QVERIFY2(near(shown.pixel(c), Qt::black, 12), qPrintable(describe(shown.pixel(c))));
    }

    void arrowKeysAndTypedSizes()
    {
        xdotool(at({1500, 900}));
        openByHotkey();
        drag({100, 100}, {200, 150}, {399, 299});
        CaptureFrame *f = frame();
        QTRY_COMPARE(f->frameMode(), int(CaptureFrame::Editing));
        const double dpi = f->logicalDpiX();
        const struct
        {
            const char *keys;
            int step;
        } rows[] = {{"Right", 1},
                    {"ctrl+Right", qRound(float(dpi) * 0.5f / 2.5f)},
                    {"shift+Right", qRound(float(dpi) * 2.0f / 2.5f)},
                    {"Down", 1}};
        QPoint expected(100, 100);
        for (const auto &row : rows) {
            if (QByteArray(row.keys).endsWith("Down"))
                expected.ry() += row.step;
            else
                expected.rx() += row.step;
            xdotool({"key", row.keys});
            QTRY_COMPARE(f->selection().topLeft(), expected);
            QCOMPARE(f->selection().size(), QSize(300, 200));
        }
        InputFrameSizeLocker *locker = f->sizeLocker();
        const struct
        {
            QSize typed;
            QSize result;
        } sizes[] = {{{0, 0}, {300, 200}},
                     {{5, 5}, {300, 200}},
                     {{8000, 8000}, {300, 200}},
                     {{7999, 7999}, {7999, 7999}}};
        for (const auto &row : sizes) {
            emit locker->sizeEdited(row.typed);
            QCOMPARE(f->selection().size(), row.result);
            QCOMPARE(f->selection().topLeft(), expected);
        }
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<int>("closingPress");
        QTest::newRow("waiting: one closes") << "wait" << QList<int>{0} << 1;
        QTest::newRow("editing: two within 750 ms") << "edit" << QList<int>{0, 500} << 2;
        QTest::newRow("editing: 800 ms later re-arms") << "edit" << QList<int>{0, 800, 1100} << 3;
        QTest::newRow("a tool goes first") << "tool" << QList<int>{0, 100, 400} << 3;
    }

    // Esc presses from xdotool on a clock the test moves; the hook delivers each once.
    void escapes()
    {
        QFETCH(QString, start);
        QFETCH(QList<int>, times);
        QFETCH(int, closingPress);
        xdotool(at({1500, 900}));
        openByHotkey();
        QPointer<CaptureFrame> f = frame();
        qint64 t = 100000;
        f->setClock([&t] { return t; });
        if (start != QLatin1String("wait")) {
            drag({100, 100}, {200, 150}, {399, 299});
            QTRY_COMPARE(f->frameMode(), int(CaptureFrame::Editing));
        }
        if (start == QLatin1String("tool"))
            f->onArrow(true);
        for (int i = 0; i < times.size(); ++i) {
            t = 100000 + times.at(i);
            pressEscape();
            if (i + 1 == closingPress) {
                waitGone(f);
                return;
            }
            QVERIFY2(f && f->isVisible(),
                     qPrintable(QStringLiteral("closed at press %1").arg(i + 1)));
            if (start == QLatin1String("tool") && i == 0) {
                QCOMPARE(int(f->drawingMode()), int(Drawer::NoMode));
                continue;
            }
            QCOMPARE(f->hintLabel()->text(), QStringLiteral("Double-ESC to exit"));
        }
        QFAIL("the overlay stayed open");
    }

    // A window manager's close changes nothing; after the capture the next hotkey shows a
    // new overlay that offers the area just used.
    void closesOnlyByItsActions()
    {
        xdotool(at({1500, 900}));
        openByHotkey();
        QPointer<CaptureFrame> f = frame();
        drag({100, 100}, {200, 150}, {399, 299});
        QTRY_COMPARE(f->frameMode(), int(CaptureFrame::Editing));
        QVERIFY(!f->close());
        QCoreApplication::processEvents();
        QVERIFY(f->isVisible());
        QCOMPARE(f->frameMode(), int(CaptureFrame::Editing));
        // The hotkey while open changes nothing either.
        xdotool({"key", hotkey});
        QTest::qWait(200);
        QCOMPARE(f->frameMode(), int(CaptureFrame::Editing));
        QCOMPARE(f->selection(), QRect(100, 100, 300, 200));

        qint64 t = 5000;
        f->setClock([&t] { return t; });
        pressEscape();
        t += 300;
        pressEscape();
        waitGone(f);
        CaptureFrame *next = frame();
        QVERIFY(next);
        QCOMPARE(Globals::instance()->lastSelectedArea(false), QRect(100, 100, 300, 200));
        QCOMPARE(next->selection(), QRect(100, 100, 300, 200));
        openByHotkey();
        QCOMPARE(next->frameMode(), int(CaptureFrame::WaitSelection));
        QCOMPARE(next->selection(), QRect(100, 100, 300, 200));
    }

    // Each opening paints the screen once: the repaints that showing the overlay and its
    // controls asks for later are covered by the first whole paint.
    void openingPaintsTheScreenOnce()
    {
        xdotool(at({600, 500}));
        for (int i = 0; i < 8; ++i) {
            QPointer<CaptureFrame> f = frame();
            LargePaints paints;
            f->installEventFilter(&paints);
            openByHotkey();
            QTRY_VERIFY(paints.count >= 1);
            QTest::qWait(200);
            QCOMPARE(paints.count, 1);
            QVERIFY(near(screenImage().pixel(100, 700), dimmed(base, 100)));
            pressEscape();
            waitGone(f);
        }
    }

    // "Capture video" opens it in video mode: a chosen region waits for the recording,
    // one Esc cancels and keeps the region for the next time.
    void videoModeChoosesAndCancels()
    {
        QPointer<CaptureFrame> f = frame();
        xdotool(at({1500, 900}));
        Globals::instance()->trayActions()->captureVideo()->trigger();
        QTRY_VERIFY(f->isVisible());
        QVERIFY(f->isInstantRecordMode());
        QCOMPARE(f->frameMode(), int(CaptureFrame::WaitSelection));
        drag({100, 100}, {200, 150}, {399, 299});
        QTRY_COMPARE(f->frameMode(), int(CaptureFrame::RecordAreaChosen));
        QCOMPARE(f->selection(), QRect(100, 100, 300, 200));
        pressEscape();
        QTRY_VERIFY(!f->isVisible());
        QCOMPARE(f->frameMode(), int(CaptureFrame::Closed));
        QVERIFY(!f->isInstantRecordMode());
        QCOMPARE(Globals::instance()->lastSelectedArea(true), QRect(100, 100, 300, 200));
        // A video overlay is not deleted by closing; the next capture opens it again.
        QVERIFY(f);
        openByHotkey();
        QCOMPARE(frame(), f.data());
        QVERIFY(!f->isInstantRecordMode());
    }

    // Each new overlay passes its tools' values on to the settings.
    void toolSignalsReachTheSettings()
    {
        Settings *settings = Globals::instance()->settings();
        QPointer<CaptureFrame> f = frame();
        emit f->arrowColorChanged(QColor(1, 2, 3));
        QCOMPARE(settings->arrowColor(), QColor(1, 2, 3));
        emit f->polylineWidthChanged(7);
        QCOMPARE(settings->polylineWidth(), 7);
        // The next overlay is wired the same way.
        xdotool(at({1500, 900}));
        openByHotkey();
        f->onCancel();
        waitGone(f);
        emit frame()->textSizeChanged(31);
        QCOMPARE(settings->textSize(), 31);
    }

    void failedGrabIsBlack()
    {
        CaptureFrame::setGrabSource([](const QRect &) { return QPixmap(); });
        xdotool(at({1500, 900}));
        openByHotkey();
        QTRY_VERIFY2(near(screenImage().pixel(100, 700), Qt::black),
                     qPrintable(describe(screenImage().pixel(100, 700))));
        QCOMPARE(frame()->background().size(), QSize(1920, 1080));
        drag({100, 100}, {200, 150}, {399, 299});
        QTRY_COMPARE(frame()->frameMode(), int(CaptureFrame::Editing));
    }

    // A grab smaller than the desktop (it changed while grabbing) leaves the rest black.
    void grabSmallerThanTheDesktop()
    {
        CaptureFrame::setGrabSource([](const QRect &) {
            QPixmap p(800, 600);
            p.fill(base);
            return p;
        });
        xdotool(at({1500, 900}));
        openByHotkey();
        QTRY_VERIFY(near(screenImage().pixel(100, 100), dimmed(base, 100)));
        QVERIFY(near(screenImage().pixel(1000, 700), Qt::black));
    }

    // With the desktop changed since the last grab the offered area is dropped.
    void desktopChangedDropsTheOfferedArea()
    {
        Globals::instance()->setLastSelectedArea(QRect(300, 300, 400, 300), false);
        setScreenListSource([] {
            ScreenFacts f;
            f.screen = QGuiApplication::primaryScreen();
            f.geometry = QRect(0, 0, 1600, 900);
            f.availableGeometry = f.geometry;
            return QList<ScreenFacts>{f};
        });
        xdotool(at({500, 450}));
        openByHotkey();
        QVERIFY(frame()->selection().isNull());
        QCOMPARE(frame()->geometry(), QRect(0, 0, 1600, 900));
        // Return offers nothing now.
        xdotool({"key", "Return"});
        QTest::qWait(200);
        QCOMPARE(frame()->frameMode(), int(CaptureFrame::WaitSelection));
    }

    void corruptHintCounters()
    {
        {
            QSettings settings;
            settings.beginGroup(QStringLiteral("ScreenshotMode"));
            settings.setValue(QStringLiteral("clickDragNotificationCount"), QStringLiteral("junk"));
            settings.setValue(QStringLiteral("hoverPrevAreaNotificationCount"), -5);
        }
        // The counters are read when an overlay is made: end this one to get a new one.
        QPointer<CaptureFrame> f = frame();
        xdotool(at({1500, 900}));
        openByHotkey();
        f->onCancel();
        waitGone(f);
        openByHotkey();
        QTest::qWait(100);
        QVERIFY(!frame()->hintLabel()->isVisible());
        clearHintCounters(0);
    }

    // Ten thousand keys of all sorts but Escape leave the overlay working.
    void tenThousandKeys()
    {
        xdotool(at({1500, 900}));
        openByHotkey();
        drag({100, 100}, {200, 150}, {399, 299});
        CaptureFrame *f = frame();
        QTRY_COMPARE(f->frameMode(), int(CaptureFrame::Editing));
        std::mt19937 random(39);
        const int keys[] = {Qt::Key_Left,   Qt::Key_Right,   Qt::Key_Up,    Qt::Key_Down,
                            Qt::Key_Shift,  Qt::Key_Control, Qt::Key_Q,     Qt::Key_A,
                            Qt::Key_Delete, Qt::Key_1,       Qt::Key_Space, Qt::Key_Z};
        for (int i = 0; i < 10000; ++i) {
            const int key = keys[random() % (sizeof keys / sizeof *keys)];
            const Qt::KeyboardModifiers mods(int(random() % 4) * Qt::ShiftModifier);
            QKeyEvent press(QEvent::KeyPress, key, mods);
            QKeyEvent release(QEvent::KeyRelease, key, mods);
            QApplication::sendEvent(f, &press);
            QApplication::sendEvent(f, &release);
        }
        QVERIFY(f->isVisible());
        QVERIFY(f->selection().isValid());
        QPointer<CaptureFrame> alive = f;
        qint64 t = 0;
        f->setClock([&t] { return t; });
        pressEscape();
        pressEscape();
        waitGone(alive);
    }

    // Without the input hook Escape and Return still reach the overlay, each once.
    void withoutTheHook()
    {
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        TrayActions *tray = Globals::instance()->trayActions();
        xdotool(at({1500, 900}));
        QPointer<CaptureFrame> f = frame();
        tray->makeScreenshot()->trigger();
        QTRY_VERIFY(f->isVisible());
        xdotool({"key", "Escape"});
        waitGone(f);

        Globals::instance()->setLastSelectedArea(QRect(300, 300, 400, 300), false);
        f = frame();
        tray->makeScreenshot()->trigger();
        QTRY_VERIFY(f->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QCOMPARE(f->selection(), QRect(300, 300, 400, 300));
        xdotool({"key", "Return"});
        QTRY_COMPARE(f->frameMode(), int(CaptureFrame::Editing));
        qint64 t = 0;
        f->setClock([&t] { return t; });
        xdotool({"key", "Escape"});
        QTRY_COMPARE(f->hintLabel()->text(), QStringLiteral("Double-ESC to exit"));
        QTest::qWait(200);
        QVERIFY(f && f->isVisible());
        t = 300;
        xdotool({"key", "Escape"});
        waitGone(f);
        startHook();
    }

private:
    void startHook()
    {
        QSignalSpy started(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::hookStarted);
        KeyMouseEventsTracker::instance()->startUiohookWorker();
        QVERIFY(started.wait(scaledMs(5000)));
    }

    Backdrop m_backdrop;
};

TAVO_TEST_MAIN(TestCaptureFrame)
#include "tst_captureframe.moc"

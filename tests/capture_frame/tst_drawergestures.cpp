#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/drawer/line.h"
#include "drawertestkit.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using namespace drawerinput;

namespace {
qint64 fakeNow = 0;
} // namespace

// The editing gestures of the drawer: presses, drags, Shift, the wheel, clicks on
// texts and the keys of the global hook.
class TestDrawerGestures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
    }

    void init()
    {
        Settings *s = Globals::instance()->settings();
        s->setRectangleLineWidth(10);
        s->setLineWidth(10);
        s->setArrowLineWidth(10);
        s->setTextSize(20);
    }
    // The behaviours of the editing gestures, one row each.
    void gestures_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("arrow tool on a shape draws an arrow") << 0;
        QTest::newRow("no tool on a shape selects it") << 1;
        QTest::newRow("ctrl on a text selects it, the tool stays") << 2;
        QTest::newRow("shift drag keeps to the longer travel") << 3;
        QTest::newRow("shift drag with equal travel goes vertical") << 4;
        QTest::newRow("shift while drawing snaps, its release frees") << 5;
        QTest::newRow("horizontal wheel shrinks the tool") << 6;
        QTest::newRow("two releases select a word, three the text") << 7;
        QTest::newRow("text tool on a text places the caret") << 8;
        QTest::newRow("free-hand line ignores a shift press") << 9;
        QTest::newRow("a press beside the selection selects another") << 10;
        QTest::newRow("no tool on a text moves it, then edits it") << 11;
        QTest::newRow("a ctrl drag moves a text by the pointer's travel") << 12;
    }

    void gestures()
    {
        QFETCH(int, row);
        TestDrawer d;
        d.setDrawingMode(Drawer::RectangleMode);
        drag(&d, {100, 100}, {200, 200});
        const PainterObjectSharedPtr rect = d.paintedObjects().at(0);
        switch (row) {
        case 0:
            d.setDrawingMode(Drawer::ArrowMode);
            press(&d, {100, 150});
            QCOMPARE(d.paintedObjects().size(), 2);
            QCOMPARE(d.paintedObjects().at(1)->type(), 2);
            QVERIFY(!d.selectedObject());
            move(&d, {300, 150});
            QCOMPARE(asArrow(d.paintedObjects().at(1))->tip(), QPoint(300, 150));
            release(&d, {300, 150});
            break;
        case 1:
            d.setDrawingMode(Drawer::NoMode);
            press(&d, {100, 150});
            QCOMPARE(d.selectedObject(), rect);
            QCOMPARE(d.cursor().shape(), Qt::ClosedHandCursor);
            move(&d, {110, 160});
            release(&d, {110, 160});
            QCOMPARE(rect->boundingRect().topLeft(), QPoint(110, 110));
            QCOMPARE(d.paintedObjects().size(), 1);
            QCOMPARE(d.cursor().shape(), Qt::PointingHandCursor);
            break;
        case 2: {
            const PainterObjectSharedPtr text = typeText(d, {300, 400}, QStringLiteral("note"));
            d.setDrawingMode(Drawer::NoMode);
            d.releaseKeyboard();
            key(&d, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
            const QPoint at = pointInText(text, 1);
            press(&d, at);
            QCOMPARE(d.selectedObject(), text);
            QCOMPARE(d.drawingMode(), Drawer::NoMode);
            QVERIFY(!d.textEditing());
            QVERIFY(QWidget::keyboardGrabber() != &d);
            move(&d, at + QPoint(40, 10)); // a ctrl drag moves the text
            QCOMPARE(asText(text)->position(), QPoint(340, 410));
            QCOMPARE(asText(text)->text(), QStringLiteral("note"));
            QVERIFY(!asText(text)->hasSelection());
            release(&d, at + QPoint(40, 10));
            break;
        }
        case 3:
        case 4: {
            d.setDrawingMode(Drawer::NoMode);
            press(&d, {100, 150});
            key(&d, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            const QPoint travel = row == 3 ? QPoint(50, 20) : QPoint(30, -30);
            move(&d, QPoint(100, 150) + travel);
            if (row == 3) {
                QCOMPARE(d.axisLock(), 1);
                QCOMPARE(rect->boundingRect().topLeft(), QPoint(150, 100));
                QCOMPARE(d.cursor().shape(), Qt::SizeHorCursor);
            } else {
                QCOMPARE(d.axisLock(), 2);
                QCOMPARE(rect->boundingRect().topLeft(), QPoint(100, 70));
                QCOMPARE(d.cursor().shape(), Qt::SizeVerCursor);
            }
            // Shift released: the object sits under the pointer again.
            key(&d, QEvent::KeyRelease, Qt::Key_Shift);
            QCOMPARE(rect->boundingRect().topLeft(), QPoint(100, 100) + travel);
            release(&d, QPoint(100, 150) + travel);
            d.undoStack()->undo();
            QCOMPARE(rect->boundingRect().topLeft(), QPoint(100, 100));
            break;
        }
        case 5: {
            d.setDrawingMode(Drawer::LineMode);
            QSignalSpy shifts(&d, &Drawer::shiftKeyChanged);
            press(&d, {300, 300});
            move(&d, {400, 310});
            Line *line = static_cast<Line *>(d.paintedObjects().last().get());
            QCOMPARE(line->line().p2(), QPoint(400, 310));
            key(&d, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            QCOMPARE(line->line().p2(), QPoint(400, 300)); // length 100.5 truncated
            key(&d, QEvent::KeyRelease, Qt::Key_Shift);
            QCOMPARE(line->line().p2(), QPoint(400, 310));
            QCOMPARE(shifts.count(), 2);
            release(&d, {400, 310});
            break;
        }
        case 6:
            d.setRectangleLineWidth(10);
            wheel(&d, {120, 0});
            QCOMPARE(d.rectangleLineWidth(), 9);
            wheel(&d, {0, 120});
            QCOMPARE(d.rectangleLineWidth(), 10);
            break;
        case 7: {
            const PainterObjectSharedPtr text =
                typeText(d, {100, 400}, QStringLiteral("hello world"));
            d.setClock([] { return fakeNow; });
            d.setDrawingMode(Drawer::TextMode);
            const QPoint at = pointInText(text, 8);
            const auto click = [&](qint64 t) {
                fakeNow = t;
                press(&d, at);
                release(&d, at);
            };
            click(1000);
            QCOMPARE(d.selectedObject(), text);
            QVERIFY(!asText(text)->hasSelection());
            click(1200);
            QCOMPARE(asText(text)->selectedText(), QStringLiteral("world"));
            click(1400);
            QCOMPARE(asText(text)->selectedText(), QStringLiteral("hello world"));
            // Slow clicks only place the caret.
            click(2400);
            click(3400);
            QVERIFY(!asText(text)->hasSelection());
            break;
        }
        case 8: {
            const PainterObjectSharedPtr text = typeText(d, {100, 400}, QStringLiteral("abc"));
            d.setDrawingMode(Drawer::TextMode);
            press(&d, pointInText(text, 1));
            QCOMPARE(d.paintedObjects().size(), 2);
            QCOMPARE(d.selectedObject(), text);
            QCOMPARE(asText(text)->cursor(), 1);
            release(&d, pointInText(text, 1));
            QTest::keyClicks(&d, "x");
            QCOMPARE(asText(text)->text(), QStringLiteral("axbc"));
            // Empty space makes a new, empty, selected text with the keyboard.
            press(&d, {500, 500});
            QCOMPARE(d.paintedObjects().size(), 3);
            QCOMPARE(d.selectedObject(), d.paintedObjects().last());
            QVERIFY(d.selectedObject()->isEmpty());
            QCOMPARE(QWidget::keyboardGrabber(), &d);
            release(&d, {500, 500});
            break;
        }
        case 9: {
            d.setDrawingMode(Drawer::PolylineMode);
            press(&d, {300, 300});
            move(&d, {400, 310});
            const QRect before = d.paintedObjects().last()->boundingRect();
            key(&d, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            QCOMPARE(d.paintedObjects().last()->boundingRect(), before);
            release(&d, {400, 310});
            break;
        }
        case 10: {
            d.setDrawingMode(Drawer::LineMode);
            drag(&d, {400, 100}, {500, 100});
            const PainterObjectSharedPtr line = d.paintedObjects().last();
            d.setDrawingMode(Drawer::NoMode);
            press(&d, {100, 150});
            release(&d, {100, 150});
            QCOMPARE(d.selectedObject(), rect);
            press(&d, {450, 100});
            QCOMPARE(d.selectedObject(), line);
            move(&d, {460, 110});
            release(&d, {460, 110});
            QCOMPARE(line->boundingRect().topLeft(), QPoint(410, 110));
            press(&d, {700, 500});
            QVERIFY(!d.selectedObject());
            QCOMPARE(d.cursor().shape(), Qt::SizeAllCursor);
            release(&d, {700, 500});
            break;
        }
        case 11: {
            const PainterObjectSharedPtr text = typeText(d, {300, 400}, QStringLiteral("note"));
            d.setDrawingMode(Drawer::NoMode);
            d.releaseKeyboard();
            const QPoint at = pointInText(text, 1);
            press(&d, at);
            QCOMPARE(d.drawingMode(), Drawer::TextMode);
            QCOMPARE(d.selectedObject(), text);
            QVERIFY(!d.textEditing());
            QCOMPARE(QWidget::keyboardGrabber(), &d);
            move(&d, at + QPoint(20, 5));
            QCOMPARE(asText(text)->position(), QPoint(320, 405));
            release(&d, at + QPoint(20, 5));
            QVERIFY(d.textEditing());
            QTest::keyClicks(&d, "s");
            QCOMPARE(asText(text)->text(), QStringLiteral("nsote"));
            break;
        }
        case 12: {
            const PainterObjectSharedPtr text =
                typeText(d, {300, 400}, QStringLiteral("hello world"));
            d.setDrawingMode(Drawer::NoMode);
            key(&d, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
            press(&d, pointInText(text, 1));
            release(&d, pointInText(text, 1));
            QCOMPARE(d.selectedObject(), text);
            // Pressed again elsewhere on it: the drag starts from there.
            const QPoint at = pointInText(text, 8);
            press(&d, at);
            move(&d, at + QPoint(10, 20));
            QCOMPARE(asText(text)->position(), QPoint(310, 420));
            release(&d, at + QPoint(10, 20));
            key(&d, QEvent::KeyRelease, Qt::Key_Control);
            break;
        }
        }
    }

    // Keys named by the global hook, in either case.
    void hookKeys_data()
    {
        QTest::addColumn<QString>("space");
        QTest::newRow("hook's name") << "SPACE";
        QTest::newRow("mixed case") << "Space";
    }

    void hookKeys()
    {
        QFETCH(QString, space);
        TestDrawer d;
        KeyMouseEventsTracker *hook = KeyMouseEventsTracker::instance();
        d.setDrawingMode(Drawer::ArrowMode);
        press(&d, {100, 100});
        move(&d, {200, 100});
        emit hook->keyReleased(space);
        QCOMPARE(d.paintedObjects().size(), 2);
        move(&d, {200, 200});
        QCOMPARE(asArrow(d.paintedObjects().at(1))->tail(), QPoint(200, 100));
        QCOMPARE(asArrow(d.paintedObjects().at(1))->tip(), QPoint(200, 200));
        QCOMPARE(asArrow(d.paintedObjects().at(0))->tip(), QPoint(200, 100));
        release(&d, {200, 200});
        emit hook->keyReleased(space); // not drawing: nothing
        QCOMPARE(d.paintedObjects().size(), 2);

        emit hook->keyPressed(QStringLiteral("CTRL"));
        QVERIFY(d.ctrlPressed());
        emit hook->keyReleased(QStringLiteral("ctrl"));
        QVERIFY(!d.ctrlPressed());

        // Shift+Delete deletes a text being edited, and only a text.
        const PainterObjectSharedPtr text = typeText(d, {300, 400}, QStringLiteral("abc"));
        d.setDrawingMode(Drawer::TextMode);
        press(&d, pointInText(text, 1));
        release(&d, pointInText(text, 1));
        emit hook->keyPressed(QStringLiteral("SHIFT+DEL"));
        QVERIFY(!d.paintedObjects().contains(text));
        QVERIFY(!d.selectedObject());
        d.undoStack()->undo();
        QVERIFY(d.paintedObjects().contains(text));
        d.setDrawingMode(Drawer::NoMode);
        press(&d, {150, 100});
        QCOMPARE(d.selectedObject(), d.paintedObjects().at(0));
        emit hook->keyPressed(QStringLiteral("shift+keypad_delete"));
        QCOMPARE(d.paintedObjects().size(), 3);
        release(&d, {150, 100});
    }

    // A pasted text longer than any note is cut.
    void pasteIsBounded()
    {
        TestDrawer d;
        const PainterObjectSharedPtr text = typeText(d, {100, 200}, QStringLiteral("ab"));
        press(&d, pointInText(text, 1));
        release(&d, pointInText(text, 1));
        QGuiApplication::clipboard()->setText(QString(50000, QLatin1Char('x')));
        key(&d, QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(asText(text)->text().size(), 10002);
        QGuiApplication::clipboard()->setText(QStringLiteral("yz"));
        key(&d, QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(asText(text)->text().size(), 10004);
    }
};

TAVO_TEST_MAIN(TestDrawerGestures)
#include "tst_drawergestures.moc"

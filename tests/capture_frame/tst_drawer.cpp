#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/drawer/arrow.h"
#include "capture_frame/drawer/coloredrectangle.h"
#include "capture_frame/drawer/commands/addcommand.h"
#include "capture_frame/drawer/commands/changedrawingmodecommand.h"
#include "capture_frame/drawer/commands/deletecommand.h"
#include "capture_frame/drawer/commands/moveobjectcommand.h"
#include "capture_frame/drawer/paintedtext.h"
#include "capture_frame/drawer/pixelatorrectangle.h"
#include "drawertestkit.h"
#include "messagecapture.h"
#include "settings/settings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <cmath>

using namespace drawerinput;

namespace {

enum class Tool
{
    Rectangle,
    Arrow,
    Text,
    Line,
    Polyline
};

int stored(const Drawer &d, Tool t)
{
    switch (t) {
    case Tool::Rectangle:
        return d.rectangleLineWidth();
    case Tool::Arrow:
        return d.arrowLineWidth();
    case Tool::Text:
        return d.textSize();
    case Tool::Line:
        return d.lineWidth();
    case Tool::Polyline:
        return d.polylineWidth();
    }
    return -1;
}

int inSettings(Tool t)
{
    Settings *s = Globals::instance()->settings();
    switch (t) {
    case Tool::Rectangle:
        return s->rectangleLineWidth();
    case Tool::Arrow:
        return s->arrowLineWidth();
    case Tool::Text:
        return s->textSize();
    case Tool::Line:
        return s->lineWidth();
    case Tool::Polyline:
        return s->polylineWidth();
    }
    return -1;
}

void setWidth(Drawer &d, Tool t, int v)
{
    switch (t) {
    case Tool::Rectangle:
        d.setRectangleLineWidth(v);
        break;
    case Tool::Arrow:
        d.setArrowLineWidth(v);
        break;
    case Tool::Text:
        d.setTextSize(v);
        break;
    case Tool::Line:
        d.setLineWidth(v);
        break;
    case Tool::Polyline:
        d.setPolylineWidth(v);
        break;
    }
}

QSignalSpy *widthSpy(Drawer &d, Tool t)
{
    switch (t) {
    case Tool::Rectangle:
        return new QSignalSpy(&d, &Drawer::rectangleLineWidthChanged);
    case Tool::Arrow:
        return new QSignalSpy(&d, &Drawer::arrowLineWidthChanged);
    case Tool::Text:
        return new QSignalSpy(&d, &Drawer::textSizeChanged);
    case Tool::Line:
        return new QSignalSpy(&d, &Drawer::lineWidthChanged);
    case Tool::Polyline:
        return new QSignalSpy(&d, &Drawer::polylineWidthChanged);
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Tool)

class TestDrawerEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
        MessageCapture::install();
    }

    void init()
    {
        // Every test starts from the same tools.
        Settings *s = Globals::instance()->settings();
        for (auto set : {&Settings::setRectangleLineWidth, &Settings::setArrowLineWidth,
                         &Settings::setLineWidth, &Settings::setPolylineWidth})
            (s->*set)(10);
        s->setTextSize(20);
        for (auto set :
             {&Settings::setRectangleColor, &Settings::setArrowColor, &Settings::setTextColor,
              &Settings::setLineColor, &Settings::setPolylineColor})
            (s->*set)(QColor(0, 0, 255));
        MessageCapture::clear();
    }

    // Draw an arrow, drag it twice, delete it, then undo step by step.
    void undoRestoresDragsAndDeletion()
    {
        TestDrawer d;
        d.changeDrawingMode(Drawer::RectangleMode);
        drag(&d, {50, 50}, {150, 120});
        d.changeDrawingMode(Drawer::ArrowMode);
        drag(&d, {400, 300}, {500, 300});
        press(&d, {700, 550}, Qt::RightButton); // empty space: no tool
        release(&d, {700, 550}, Qt::RightButton);
        QCOMPARE(d.drawingMode(), Drawer::NoMode);
        QCOMPARE(d.paintedObjects().size(), 2);
        const PainterObjectSharedPtr arrow = d.paintedObjects().at(1);
        QCOMPARE(arrow->type(), 2);

        press(&d, {450, 300});
        QCOMPARE(d.selectedObject(), arrow);
        QCOMPARE(d.cursor().shape(), Qt::ClosedHandCursor);
        move(&d, {480, 300});
        release(&d, {480, 300});
        press(&d, {480, 300});
        move(&d, {480, 340});
        release(&d, {480, 340});
        QCOMPARE(asArrow(arrow)->tail(), QPoint(430, 340));

        key(&d, QEvent::KeyPress, Qt::Key_Delete);
        QCOMPARE(d.paintedObjects().size(), 1);
        QVERIFY(!d.selectedObject());

        d.undoStack()->undo();
        QCOMPARE(d.paintedObjects().size(), 2);
        QCOMPARE(d.paintedObjects().at(1), arrow);
        QCOMPARE(asArrow(arrow)->tail(), QPoint(430, 340));
        d.undoStack()->undo(); // both drags are one step
        QCOMPARE(asArrow(arrow)->tail(), QPoint(400, 300));
        QCOMPARE(asArrow(arrow)->tip(), QPoint(500, 300));
        d.undoStack()->undo();
        QCOMPARE(d.paintedObjects().size(), 1);
        QVERIFY(!d.paintedObjects().contains(arrow));
    }

    void deletedObjectReturnsToItsPlace()
    {
        TestDrawer d;
        d.setDrawingMode(Drawer::RectangleMode);
        drag(&d, {50, 50}, {100, 100});
        drag(&d, {300, 50}, {350, 100});
        drag(&d, {550, 50}, {600, 100});
        const QVector<PainterObjectSharedPtr> before = d.paintedObjects();
        d.setDrawingMode(Drawer::NoMode);
        press(&d, {50, 75});
        release(&d, {50, 75});
        QCOMPARE(d.selectedObject(), before.at(0));
        key(&d, QEvent::KeyPress, Qt::Key_Delete);
        QCOMPARE(d.paintedObjects(), (QVector<PainterObjectSharedPtr>{before.at(1), before.at(2)}));
        d.undoStack()->undo();
        QCOMPARE(d.paintedObjects(), before);
        d.undoStack()->redo();
        QCOMPARE(d.paintedObjects().size(), 2);
    }

    void resetEmptiesListAndHistory()
    {
        TestDrawer d;
        d.setDrawingMode(Drawer::LineMode);
        drag(&d, {50, 50}, {200, 50});
        const PainterObjectSharedPtr line = d.paintedObjects().at(0);
        d.hoverPaintedObject(line);
        d.reset();
        QVERIFY(d.paintedObjects().isEmpty());
        QCOMPARE(d.undoStack()->count(), 0);
        QCOMPARE(d.drawingMode(), Drawer::NoMode);
        QVERIFY(!d.selectedObject());
        QVERIFY(line->isHovered());
        d.undoStack()->undo();
        d.undoStack()->redo();
        QVERIFY(d.paintedObjects().isEmpty());
        QCOMPARE(d.drawingMode(), Drawer::NoMode);
    }

    void toolChangesAreUndoSteps()
    {
        TestDrawer d;
        d.changeDrawingMode(Drawer::RectangleMode);
        drag(&d, {50, 50}, {150, 150});
        const PainterObjectSharedPtr rect = d.paintedObjects().at(0);
        d.changeDrawingMode(Drawer::ArrowMode);
        d.selectPaintedObject(rect);
        QSignalSpy modes(&d, &Drawer::drawingModeChanged);
        d.undoStack()->undo();
        QCOMPARE(d.drawingMode(), Drawer::RectangleMode);
        QVERIFY(!d.selectedObject());
        QVERIFY(!rect->isSelected());
        QCOMPARE(modes.count(), 1);

        // A tool button switched off.
        const int steps = d.undoStack()->count();
        d.changeDrawingMode(Drawer::NoMode);
        QCOMPARE(d.undoStack()->count(), steps); // it replaced the undone step
        QCOMPARE(d.drawingMode(), Drawer::NoMode);
        d.undoStack()->undo();
        QCOMPARE(d.drawingMode(), Drawer::RectangleMode);

        // The same tool again is a step that changes nothing.
        modes.clear();
        d.changeDrawingMode(Drawer::RectangleMode);
        QCOMPARE(d.undoStack()->index(), d.undoStack()->count());
        QCOMPARE(modes.count(), 0);
        d.undoStack()->undo();
        QCOMPARE(d.drawingMode(), Drawer::RectangleMode);
        QCOMPARE(modes.count(), 0);
    }

    void widthsAreStoredClamped_data()
    {
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("rectangle above") << Tool::Rectangle << 100 << 25;
        QTest::newRow("rectangle below") << Tool::Rectangle << 0 << 1;
        QTest::newRow("rectangle inside") << Tool::Rectangle << 12 << 12;
        QTest::newRow("arrow three times") << Tool::Arrow << 75 << 75;
        QTest::newRow("arrow above") << Tool::Arrow << 100 << 75;
        QTest::newRow("arrow negative") << Tool::Arrow << -3 << 1;
        QTest::newRow("line above") << Tool::Line << 26 << 25;
        QTest::newRow("free-hand above") << Tool::Polyline << 40 << 25;
        QTest::newRow("text above") << Tool::Text << 80 << 72;
        QTest::newRow("text below") << Tool::Text << 1 << 5;
    }

    // Whatever listens to a width signal (the overlay passes them to the settings) gets
    // the value the drawer keeps.
    void widthsAreStoredClamped()
    {
        QFETCH(Tool, tool);
        QFETCH(int, value);
        QFETCH(int, expected);
        TestDrawer d;
        std::unique_ptr<QSignalSpy> spy(widthSpy(d, tool));
        setWidth(d, tool, value);
        QCOMPARE(stored(d, tool), expected);
        QCOMPARE(inSettings(tool), expected);
        QCOMPARE(spy->count(), 1);
        QCOMPARE(spy->at(0).at(0).toInt(), expected);
        // The stored value again: nothing at all.
        QSignalSpy changed(&d, &Drawer::changed);
        setWidth(d, tool, expected);
        QCOMPARE(spy->count(), 1);
        QCOMPARE(changed.count(), 0);
    }

    void changedDropsTheSelection()
    {
        TestDrawer d;
        d.setDrawingMode(Drawer::LineMode);
        drag(&d, {50, 50}, {200, 50});
        const PainterObjectSharedPtr line = d.paintedObjects().at(0);
        d.selectPaintedObject(line);
        d.setTextSize(30); // no `changed`
        QCOMPARE(d.selectedObject(), line);
        d.setLineColor(Qt::green);
        QVERIFY(!d.selectedObject());
        QVERIFY(!line->isSelected());
    }

    // The wheel on a text being edited: the tool size and the text's together.
    void wheelStopsTextSizeAtItsBounds()
    {
        TestDrawer d;
        connect(&d, &Drawer::textSizeChanged, Globals::instance()->settings(),
                &Settings::setTextSize); // as the overlay does
        const PainterObjectSharedPtr text = typeText(d, {100, 200}, QStringLiteral("hello"));
        press(&d, pointInText(text, 1));
        release(&d, pointInText(text, 1));
        QCOMPARE(d.selectedObject(), text);
        QVERIFY(d.textEditing());
        QSignalSpy sizes(&d, &Drawer::textSizeChanged);
        for (int i = 0; i < 60; ++i)
            wheel(&d, {0, 120});
        QCOMPARE(d.textSize(), 72);
        QCOMPARE(sizes.last().at(0).toInt(), 72);
        for (const QList<QVariant> &args : sizes)
            QVERIFY(args.at(0).toInt() <= 72);
        QCOMPARE(asText(text)->font().pixelSize(), 72);
        Globals::instance()->settings()->save();
        QCOMPARE(QSettings().value("AppSettings/DrawerSettings/textSize").toInt(), 72);

        for (int i = 0; i < 80; ++i)
            wheel(&d, {0, -120});
        QCOMPARE(d.textSize(), 5);
        QCOMPARE(sizes.last().at(0).toInt(), 5);
        QCOMPARE(asText(text)->font().pixelSize(), 5);
        Globals::instance()->settings()->save();
        QCOMPARE(QSettings().value("AppSettings/DrawerSettings/textSize").toInt(), 5);
    }

    // A 10-pixel rectangle tool at the 15-pixel base font.
    void toolCursorShowsWidthAndColour()
    {
        TestDrawer d;
        d.setRectangleColor(QColor(0, 128, 0));
        d.setRectangleLineWidth(10);
        d.setDrawingMode(Drawer::RectangleMode);
        const QCursor cursor = d.cursor();
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), QPoint(48, 48));
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(96, 96));
        int ring = 0;
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                const QColor c = image.pixelColor(x, y);
                const double r = std::hypot(x + 0.5 - 48, y + 0.5 - 48);
                if (r < 4.0) {
                    QVERIFY2(c == QColor(0, 128, 0), qPrintable(QString("%1,%2").arg(x).arg(y)));
                } else if (r > 5.6 && r < 5.9) {
                    // The black ring of radius 5.75 (antialiased).
                    QVERIFY(c.alpha() > 100);
                    QVERIFY(c.green() < 100 && c.red() < 40 && c.blue() < 40);
                    ++ring;
                } else if (r > 7.0) {
                    QCOMPARE(c.alpha(), 0);
                }
            }
        }
        QVERIFY(ring > 10);
    }

    void cursorFollowsTheTool_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("shape");
        QTest::newRow("text") << 3 << false << int(Qt::IBeamCursor);
        QTest::newRow("text with ctrl") << 3 << true << int(Qt::BitmapCursor);
        QTest::newRow("pixelator") << 5 << false << int(Qt::CrossCursor);
        QTest::newRow("line") << 4 << false << int(Qt::BitmapCursor);
    }

    void cursorFollowsTheTool()
    {
        QFETCH(int, mode);
        QFETCH(bool, ctrl);
        QFETCH(int, shape);
        TestDrawer d;
        if (ctrl)
            key(&d, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        d.setDrawingMode(Drawer::DrawingMode(mode));
        QCOMPARE(int(d.cursor().shape()), shape);
    }

    // A shape drawn before an overlapping pixelated area is still found first.
    void pixelatedAreasAreFoundLast()
    {
        TestDrawer d;
        d.setDrawingMode(Drawer::RectangleMode);
        drag(&d, {100, 100}, {200, 200});
        const PainterObjectSharedPtr rect = d.paintedObjects().at(0);
        const QRect frame(0, 0, 800, 600);
        QImage screen(800, 600, QImage::Format_RGB32);
        screen.fill(Qt::gray);
        auto pixelator = std::make_shared<PixelatorRectangle>(&frame, QPoint(50, 50), screen, 0);
        pixelator->setEndPoint({400, 400});
        d.undoStack()->push(new AddCommand(&d, pixelator));
        QCOMPARE(d.paintedObjects().last(), PainterObjectSharedPtr(pixelator));
        QCOMPARE(d.objectAt({100, 150}), rect);
        QCOMPARE(d.objectAt({300, 300}), PainterObjectSharedPtr(pixelator));
        QVERIFY(!d.objectAt({600, 500}));

        // Pixelated areas are painted beneath the shapes, whatever their order.
        QImage canvas(800, 600, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            d.paintObjects(&painter);
        }
        QCOMPARE(canvas.pixelColor(100, 150), QColor(0, 0, 255));
        QCOMPARE(canvas.pixelColor(300, 300), QColor(Qt::gray));
        QCOMPARE(canvas.pixelColor(600, 500), QColor(Qt::white));
        d.undoStack()->undo();
        QCOMPARE(d.paintedObjects().size(), 1);
    }

    // Preconditions that fail leave everything as it was and say so.
    void commandsWithBrokenPreconditions()
    {
        TestDrawer d;
        d.setDrawingMode(Drawer::RectangleMode);
        drag(&d, {100, 100}, {200, 200});
        const PainterObjectSharedPtr rect = d.paintedObjects().at(0);
        auto stray = std::make_shared<ColoredRectangle>(QRect(0, 0, 5, 5), Qt::red, 2);
        MessageCapture::clear();

        DeleteCommand missing(&d, stray);
        missing.redo();
        missing.undo();
        QCOMPARE(d.paintedObjects(), QVector<PainterObjectSharedPtr>{rect});
        AddCommand notOnTop(&d, stray);
        notOnTop.undo();
        QCOMPARE(d.paintedObjects(), QVector<PainterObjectSharedPtr>{rect});
        AddCommand noObject(&d, nullptr);
        noObject.redo();
        MoveObjectCommand noMoved(&d, nullptr, 5, 5);
        noMoved.redo();
        ChangeDrawingModeCommand noDrawer(nullptr, 0, 2);
        noDrawer.redo();
        QCOMPARE(d.paintedObjects(), QVector<PainterObjectSharedPtr>{rect});
        QCOMPARE(d.drawingMode(), Drawer::RectangleMode);
        QCOMPARE(MessageCapture::messages()
                     .filter(QRegularExpression("nothing (removed|restored|added|moved)"))
                     .size(),
                 5);
        QCOMPARE(MessageCapture::messages().filter("unknown mode").size(), 1);
    }

    // Outside input and odd orders of events.
    void badInput()
    {
        TestDrawer d;
        // Undo and redo with nothing on the stack.
        d.undoStack()->undo();
        d.undoStack()->redo();
        QVERIFY(d.paintedObjects().isEmpty());

        // Shift without a press.
        QSignalSpy shifts(&d, &Drawer::shiftKeyChanged);
        key(&d, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        key(&d, QEvent::KeyRelease, Qt::Key_Shift);
        QCOMPARE(shifts.count(), 0);
        QCOMPARE(d.undoStack()->count(), 0);

        // Far outside any screen: kept within a bound.
        const double far = std::ldexp(1.0, 30);
        d.setDrawingMode(Drawer::RectangleMode);
        drag(&d, {far, far}, {-far, -far});
        drag(&d, {std::nan(""), far}, {far, -far});
        QCOMPARE(d.paintedObjects().size(), 2);
        for (const PainterObjectSharedPtr &o : d.paintedObjects()) {
            const QRect r = o->boundingRect();
            QVERIFY(qAbs(r.left()) < (1 << 28) && qAbs(r.right()) < (1 << 28));
            QVERIFY(qAbs(r.top()) < (1 << 28) && qAbs(r.bottom()) < (1 << 28));
        }
        d.setDrawingMode(Drawer::NoMode);
        const PainterObjectSharedPtr big = d.paintedObjects().at(0);
        for (int i = 0; i < 20; ++i) {
            press(&d, big->boundingRect().topLeft());
            QCOMPARE(d.selectedObject(), big);
            move(&d, {far, far});
            move(&d, {-far, -far});
            move(&d, {far, -far});
            release(&d, {far, -far});
            d.selectPaintedObject(big);
            press(&d, big->boundingRect().topLeft());
            key(&d, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            move(&d, {-far, far});
            key(&d, QEvent::KeyRelease, Qt::Key_Shift);
            release(&d, {-far, far});
            d.selectPaintedObject({});
        }
        const QRect r = big->boundingRect();
        QVERIFY(qAbs(r.left()) <= (1 << 28) && qAbs(r.top()) <= (1 << 28));
        while (d.undoStack()->canUndo())
            d.undoStack()->undo();
        QVERIFY(d.paintedObjects().isEmpty());

        // Zero-size shapes of every tool.
        for (int mode : {1, 2, 3, 4, 6}) {
            d.setDrawingMode(Drawer::DrawingMode(mode));
            press(&d, {300, 300});
            release(&d, {300, 300});
        }
        QCOMPARE(d.paintedObjects().size(), 5);
        d.reset();

        // A selected object taken out of the list from outside.
        d.setDrawingMode(Drawer::LineMode);
        drag(&d, {100, 100}, {300, 100});
        const PainterObjectSharedPtr line = d.paintedObjects().at(0);
        d.setDrawingMode(Drawer::NoMode);
        press(&d, {200, 100});
        release(&d, {200, 100});
        key(&d, QEvent::KeyPress, Qt::Key_Delete);
        d.undoStack()->undo();
        press(&d, {200, 100});
        release(&d, {200, 100});
        QCOMPARE(d.selectedObject(), line);
        d.undoStack()->redo(); // the delete again, the line still selected
        QVERIFY(d.paintedObjects().isEmpty());
        MessageCapture::clear();
        key(&d, QEvent::KeyPress, Qt::Key_Delete);
        QVERIFY(d.paintedObjects().isEmpty());
        QCOMPARE(MessageCapture::messages().filter("nothing removed").size(), 1);
        d.undoStack()->undo();
        QVERIFY(d.paintedObjects().isEmpty());
        d.undoStack()->undo();
        QCOMPARE(d.paintedObjects(), QVector<PainterObjectSharedPtr>{line});
    }

    void createsNothingWithoutATool()
    {
        TestDrawer d;
        QSignalSpy made(&d, &Drawer::newPaintedObject);
        for (int mode : {0, 5}) {
            d.setDrawingMode(Drawer::DrawingMode(mode));
            d.createPaintedObject();
        }
        QVERIFY(d.paintedObjects().isEmpty());
        QCOMPARE(d.undoStack()->count(), 0);
        QCOMPARE(made.count(), 0);
    }
};

TAVO_TEST_MAIN(TestDrawerEditing)
#include "tst_drawer.moc"

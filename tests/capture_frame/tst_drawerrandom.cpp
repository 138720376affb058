#include "app/globals.h"
#include "app/uimetrics.h"
#include "drawertestkit.h"
#include "settings/settings.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>
#include "testmain.h"

#include <cmath>

using namespace drawerinput;

// Random presses, moves, releases, keys, tool changes, undos and redos on one drawer:
// whatever happened, the history undoes to an empty drawing and redoes to the same one.
class TestDrawerRandom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
    }

    void undoAndRedoEverything_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 1") << 1u;
        QTest::newRow("seed 2024") << 2024u;
    }

    void undoAndRedoEverything()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        TestDrawer d;
        qint64 clock = 0;
        d.setClock([&clock] { return clock; });
        const double far = std::ldexp(1.0, 30);
        const auto point = [&]() -> QPointF {
            if (random.bounded(100) == 0)
                return QPointF(random.bounded(2) ? far : -far, random.bounded(2) ? far : -far);
            return QPointF(random.bounded(800), random.bounded(600));
        };
        Qt::KeyboardModifiers mods;
        const auto modifierKey = [&](Qt::Key k, Qt::KeyboardModifier m) {
            const bool down = !mods.testFlag(m);
            mods.setFlag(m, down);
            key(&d, down ? QEvent::KeyPress : QEvent::KeyRelease, k, mods);
        };
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < 20000; ++i) {
            clock += random.bounded(400);
            const int r = random.bounded(100);
            if (r < 18) {
                press(&d, point());
            } else if (r < 44) {
                move(&d, point());
            } else if (r < 58) {
                release(&d, point());
            } else if (r < 60) {
                press(&d, point(), Qt::RightButton);
                release(&d, point(), Qt::RightButton);
            } else if (r < 64) {
                key(&d, QEvent::KeyPress, Qt::Key_Delete, mods);
            } else if (r < 69) {
                modifierKey(Qt::Key_Shift, Qt::ShiftModifier);
            } else if (r < 71) {
                modifierKey(Qt::Key_Control, Qt::ControlModifier);
            } else if (r < 75) {
                const QChar c(QLatin1Char(char('a' + random.bounded(26))));
                key(&d, QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), mods, c);
            } else if (r < 77) {
                static const int keys[] = {Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Right,
                                           Qt::Key_Home,      Qt::Key_End,  Qt::Key_Return};
                key(&d, QEvent::KeyPress, keys[random.bounded(6)], mods);
            } else if (r < 88) {
                d.undoStack()->undo();
            } else if (r < 93) {
                d.undoStack()->redo();
            } else if (r < 98) {
                d.changeDrawingMode(Drawer::DrawingMode(random.bounded(7)));
            } else {
                wheel(&d, QPoint(0, random.bounded(2) ? 120 : -120));
            }
        }
        release(&d, {0, 0});
        qInfo() << "objects" << d.paintedObjects().size() << "steps" << d.undoStack()->count()
                << "ms" << took.elapsed();

        const QVector<PainterObjectSharedPtr> objects = d.paintedObjects();
        const int done = d.undoStack()->index();
        QVector<QRect> bounds;
        for (const PainterObjectSharedPtr &o : objects)
            bounds << o->boundingRect();
        while (d.undoStack()->canUndo())
            d.undoStack()->undo();
        QVERIFY(d.paintedObjects().isEmpty());
        // Steps undone during the session stay undone.
        while (d.undoStack()->index() < done)
            d.undoStack()->redo();
        QCOMPARE(d.paintedObjects(), objects);
        for (int i = 0; i < objects.size(); ++i) {
            QVERIFY2(objects.at(i)->boundingRect() == bounds.at(i),
                     qPrintable(
                         QStringLiteral("object %1 of type %2").arg(i).arg(objects.at(i)->type())));
        }
    }
};

TAVO_TEST_MAIN(TestDrawerRandom)
#include "tst_drawerrandom.moc"

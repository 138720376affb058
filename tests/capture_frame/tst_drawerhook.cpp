#include "app/uimetrics.h"
#include "capture_frame/drawer/arrow.h"
#include "capture_frame/drawer/paintedtext.h"
#include "drawertestkit.h"
#include "processrunner.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"

#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

// The drawer on a private X server with real input from xdotool: the keys reach it
// through the global input hook as a user's would.
namespace {

void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

QStringList at(const QPoint &p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace

class TestDrawerHook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
        m_drawer.setWindowFlag(Qt::FramelessWindowHint);
        m_drawer.setGeometry(0, 0, 640, 480);
        m_drawer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_drawer));
        m_drawer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_drawer));
        QSignalSpy started(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::hookStarted);
        KeyMouseEventsTracker::instance()->startUiohookWorker();
        QVERIFY(started.wait(scaledMs(5000)));
    }

    void cleanupTestCase()
    {
        KeyMouseEventsTracker::instance()->stopUiohookWorker();
        QCoreApplication::sendPostedEvents();
    }

    void cleanup() { m_drawer.reset(); }

    // Space let go while the button draws starts the next shape where the pointer is.
    void spaceStartsANewShape()
    {
        QSignalSpy released(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyReleased);
        m_drawer.changeDrawingMode(Drawer::ArrowMode);
        const QPoint start = m_drawer.mapToGlobal(QPoint(100, 100));
        const QPoint turn = m_drawer.mapToGlobal(QPoint(300, 100));
        const QPoint end = m_drawer.mapToGlobal(QPoint(300, 300));
        xdotool(at(start) + QStringList{"mousedown", "1"} + at(start + QPoint(10, 0)) + at(turn));
        QTRY_COMPARE(m_drawer.lastPos(), QPoint(300, 100));
        xdotool({"key", "space"});
        QTRY_COMPARE(m_drawer.paintedObjects().size(), 2);
        QCOMPARE(texts(released), QStringList{"SPACE"});
        xdotool(at(end - QPoint(0, 10)) + at(end) + QStringList{"mouseup", "1"});
        QTRY_VERIFY(!m_drawer.leftPressed());
        const auto *first = static_cast<Arrow *>(m_drawer.paintedObjects().at(0).get());
        const auto *second = static_cast<Arrow *>(m_drawer.paintedObjects().at(1).get());
        QCOMPARE(first->tail(), QPoint(100, 100));
        QCOMPARE(first->tip(), QPoint(300, 100));
        QCOMPARE(second->tail(), QPoint(300, 100));
        QCOMPARE(second->tip(), QPoint(300, 300));
        // Not drawing: Space does nothing.
        xdotool({"key", "space"});
        QTRY_COMPARE(released.count(), 2);
        QCOMPARE(m_drawer.paintedObjects().size(), 2);
    }

    // Delete edits the text being typed; Shift+Delete removes the whole text object.
    void shiftDeleteRemovesTheText()
    {
        QSignalSpy pressed(KeyMouseEventsTracker::instance(), &KeyMouseEventsTracker::keyPressed);
        m_drawer.changeDrawingMode(Drawer::TextMode);
        const QPoint where = m_drawer.mapToGlobal(QPoint(200, 240));
        xdotool(at(where) + QStringList{"click", "1"});
        QTRY_VERIFY(m_drawer.selectedObject());
        const PainterObjectSharedPtr text = m_drawer.selectedObject();
        auto *t = static_cast<PaintedText *>(text.get());
        xdotool({"type", "--delay", "20", "abc"});
        QTRY_COMPARE(t->text(), QStringLiteral("abc"));
        xdotool({"key", "Home", "Delete"});
        QTRY_COMPARE(t->text(), QStringLiteral("bc"));
        QTRY_VERIFY(texts(pressed).contains(QStringLiteral("DEL")));
        QVERIFY(m_drawer.paintedObjects().contains(text));
        QCOMPARE(m_drawer.selectedObject(), text);

        xdotool({"key", "shift+Delete"});
        QTRY_VERIFY(!m_drawer.paintedObjects().contains(text));
        QVERIFY(texts(pressed).contains(QStringLiteral("SHIFT+DEL")));
        QVERIFY(!m_drawer.selectedObject());
        m_drawer.undoStack()->undo();
        QVERIFY(m_drawer.paintedObjects().contains(text));
    }

private:
    TestDrawer m_drawer;
};

TAVO_TEST_MAIN(TestDrawerHook)
#include "tst_drawerhook.moc"

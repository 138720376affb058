#include "app/globals.h"
#include "app/screengeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include "testmain.h"

// The screen helpers over a replaced screen list (Qt shows the test X server as one
// screen), and once over the real screen.
namespace {

// Stand-ins for screens: identities only, never dereferenced by the helpers.
QScreen *const leftScreen = reinterpret_cast<QScreen *>(quintptr(0x1000));
QScreen *const rightScreen = reinterpret_cast<QScreen *>(quintptr(0x2000));

QList<ScreenFacts> sideBySide()
{
    return {
        {leftScreen, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), QSizeF(480, 270)},
        {rightScreen, QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024), QSizeF(340, 270)}};
}

QList<ScreenFacts> rightWithoutPanelSpace()
{
    QList<ScreenFacts> list = sideBySide();
    list[1].availableGeometry = QRect(QPoint(1920, 10), QPoint(1900, 5)); // invalid
    return list;
}

} // namespace

Q_DECLARE_METATYPE(QScreen *)

class TestScreenGeometry : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setScreenListSource({}); }

    void helpers_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QScreen *>("screen");
        QTest::addColumn<QRect>("geometryAt");
        QTest::addColumn<QSizeF>("physicalAt");
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QRect>("available");

        const QRect both(0, 0, 3200, 1080);
        const QRect leftOnly(0, 0, 1920, 1080);
        QTest::newRow("on the left screen")
            << 0 << QPoint(100, 100) << leftScreen << leftOnly << QSizeF(480, 270) << both << both;
        QTest::newRow("on the right screen")
            << 0 << QPoint(1920, 1023) << rightScreen << QRect(1920, 0, 1280, 1024)
            << QSizeF(340, 270) << both << both;
        QTest::newRow("below the right screen")
            << 0 << QPoint(2000, 1050) << static_cast<QScreen *>(nullptr) << QRect() << QSizeF()
            << both << both;
        QTest::newRow("on no screen") << 0 << QPoint(-5, 10) << static_cast<QScreen *>(nullptr)
                                      << QRect() << QSizeF() << both << both;
        QTest::newRow("invalid available geometry")
            << 1 << QPoint(1930, 10) << rightScreen << QRect(1920, 0, 1280, 1024)
            << QSizeF(340, 270) << both << leftOnly;
        QTest::newRow("no screens") << 2 << QPoint(0, 0) << static_cast<QScreen *>(nullptr)
                                    << QRect() << QSizeF() << QRect() << QRect();
    }

    void helpers()
    {
        QFETCH(int, layout);
        QFETCH(QPoint, point);
        QFETCH(QScreen *, screen);
        QFETCH(QRect, geometryAt);
        QFETCH(QSizeF, physicalAt);
        QFETCH(QRect, desktop);
        QFETCH(QRect, available);
        const QList<ScreenFacts> list = layout == 0   ? sideBySide()
                                        : layout == 1 ? rightWithoutPanelSpace()
                                                      : QList<ScreenFacts>();
        setScreenListSource([list] { return list; });

        QCOMPARE(screenAt(point), screen);
        QCOMPARE(screenGeometryAt(point), geometryAt);
        QCOMPARE(screenPhysicalSizeAt(point), physicalAt);
        QCOMPARE(screenAndScaleAt(point).first, screen);
        QCOMPARE(screenAndScaleAt(point).second, 1.0);
        QCOMPARE(virtualDesktopGeometry(), desktop);
        QCOMPARE(availableDesktopGeometry(), available);
        QCOMPARE(primaryScreen(), list.isEmpty() ? nullptr : leftScreen);
        QCOMPARE(screenGeometry(nullptr), QRect());
    }

    void logsEachScreen()
    {
        setScreenListSource(&sideBySide);
        QTest::ignoreMessage(QtDebugMsg, "screen geometry QRect(0,0 1920x1080)");
        QTest::ignoreMessage(QtDebugMsg, "screen geometry QRect(1920,0 1280x1024)");
        QCOMPARE(virtualDesktopGeometry(true), QRect(0, 0, 3200, 1080));
    }

    // The test X server's one screen, through Qt.
    void realScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(primaryScreen(), screen);
        QCOMPARE(screenAt(QPoint(10, 10)), screen);
        QCOMPARE(screenGeometryAt(QPoint(10, 10)), QRect(0, 0, 1920, 1080));
        QCOMPARE(virtualDesktopGeometry(), QRect(0, 0, 1920, 1080));
        QCOMPARE(availableDesktopGeometry(), QRect(0, 0, 1920, 1080));
        QVERIFY(screenPhysicalSizeAt(QPoint(10, 10)).width() > 0);
        QVERIFY(screenGeometryAt(QPoint(1920, 0)).isNull());
        QCOMPARE(screenScaleFactor(screen), 1.0);
    }

    // Outside Wayland the pointer is Qt's, whatever the hook last saw.
    void cursorOutsideWayland()
    {
        QCursor::setPos(321, 234);
        QTRY_COMPARE(QCursor::pos(), QPoint(321, 234));
        Globals::instance()->mouseEventGate(1, 0);
        Globals::instance()->mouseEventGate(5000, 1); // the helper saw the pointer last
        QCOMPARE(cursorPos(), QPoint(321, 234));
    }
};

TAVO_TEST_MAIN(TestScreenGeometry)
#include "tst_screengeometry.moc"

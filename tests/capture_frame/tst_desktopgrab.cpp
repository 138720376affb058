#include "capture_frame/xcbdesktopgrab.h"

#include "testmain.h"
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QtTest>

// Named, not anonymous: the test class holds one of these.
namespace desktopgrab_test {
// Each pixel says where it is: red and green the low bytes of x and y, blue their high bits.
QRgb coded(int x, int y)
{
    return qRgb(x & 0xff, y & 0xff, (x >> 8) | ((y >> 8) << 4));
}

class PatternWindow : public QWidget
{
public:
    PatternWindow()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                image.setPixel(x, y, coded(x, y));
        QPainter(this).drawImage(0, 0, image);
    }
};
} // namespace desktopgrab_test
using namespace desktopgrab_test;

class TestDesktopGrab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pathsAgreeWithQt_data();
    void pathsAgreeWithQt();
    void areaPastTheScreenIsRefused_data();
    void areaPastTheScreenIsRefused();
    void remoteDisplayUsesTheSocket();

private:
    PatternWindow *m_window = nullptr;
};

void TestDesktopGrab::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    m_window = new PatternWindow;
    m_window->setGeometry(100, 50, 700, 300);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_COMPARE(QGuiApplication::primaryScreen()
                     ->grabWindow(0, 100 + 5, 50 + 7, 1, 1)
                     .toImage()
                     .pixel(0, 0),
                 coded(5, 7));
}

void TestDesktopGrab::cleanupTestCase()
{
    delete m_window;
}

void TestDesktopGrab::pathsAgreeWithQt_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QRect>("area");
    const QRect odd(90, 40, 333, 111);
    const QRect whole(0, 0, 1280, 800);
    QTest::newRow("shared memory, odd width") << int(DesktopGrabPath::SharedMemory) << odd;
    QTest::newRow("socket, odd width") << int(DesktopGrabPath::Socket) << odd;
    QTest::newRow("shared memory, whole screen") << int(DesktopGrabPath::SharedMemory) << whole;
    QTest::newRow("socket, whole screen") << int(DesktopGrabPath::Socket) << whole;
    QTest::newRow("either, one pixel") << int(DesktopGrabPath::Any) << QRect(100, 50, 1, 1);
}

void TestDesktopGrab::pathsAgreeWithQt()
{
    QFETCH(int, path);
    QFETCH(QRect, area);
    const QImage ours = xcbDesktopGrab(area, DesktopGrabPath(path)).toImage();
    QCOMPARE(ours.size(), area.size());
    const QImage qt = QGuiApplication::primaryScreen()
                          ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                          .toImage()
                          .convertToFormat(ours.format());
    QCOMPARE(ours, qt);
    // The window's own pixel at its (0, 0) is where the area says it is.
    const QPoint origin = QPoint(100, 50) - area.topLeft();
    QCOMPARE(ours.pixel(origin) & 0xffffff, coded(0, 0) & 0xffffff);
}

void TestDesktopGrab::areaPastTheScreenIsRefused_data()
{
    QTest::addColumn<int>("path");
    QTest::newRow("shared memory") << int(DesktopGrabPath::SharedMemory);
    QTest::newRow("socket") << int(DesktopGrabPath::Socket);
}

// The server refuses an area outside the root window: null, so the caller uses Qt's grab.
void TestDesktopGrab::areaPastTheScreenIsRefused()
{
    QFETCH(int, path);
    QVERIFY(xcbDesktopGrab(QRect(1200, 700, 200, 200), DesktopGrabPath(path)).isNull());
    QVERIFY(xcbDesktopGrab(QRect(), DesktopGrabPath(path)).isNull());
    // The connection is still usable afterwards.
    QVERIFY(!xcbDesktopGrab(QRect(100, 50, 10, 10), DesktopGrabPath(path)).isNull());
}

void TestDesktopGrab::remoteDisplayUsesTheSocket()
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", "localhost" + display.mid(display.indexOf(':')));
    const QPixmap shared = xcbDesktopGrab(QRect(100, 50, 10, 10), DesktopGrabPath::SharedMemory);
    const QPixmap any = xcbDesktopGrab(QRect(100, 50, 10, 10));
    qputenv("DISPLAY", display);
    QVERIFY(shared.isNull());
    QCOMPARE(any.toImage().pixel(0, 0) & 0xffffff, coded(0, 0) & 0xffffff);
}

TAVO_TEST_MAIN(TestDesktopGrab)
#include "tst_desktopgrab.moc"

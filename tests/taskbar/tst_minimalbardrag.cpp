// The floating bar under the real pointer of the test run's X server, moved with xdotool.
#include "picturetestkit.h"
#include "settingshome.h"

#include "app/screengeometry.h"
#include "taskbar/minimalbarwindow.h"

#include <QCursor>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include "testmain.h"

#include <memory>

static bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

static bool pointerTo(QPoint global)
{
    return xdotool(
        {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

class TestMinimalBarDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void clickRaisesMainWindow();
    void drags_data();
    void drags();
    void staysAboveWithoutFocus();

private:
    std::unique_ptr<MinimalBarWindow> showBar(QPoint at);

    std::unique_ptr<SettingsHome> m_home;
    QRect m_area;
};

void TestMinimalBarDrag::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    PictureTestKit::setUp();
    QCOMPARE(screenGeometry(primaryScreen()).size(), QSize(1920, 1080));
    m_area = screenAvailableGeometry(primaryScreen());
}

void TestMinimalBarDrag::init()
{
    m_home = std::make_unique<SettingsHome>();
    QVERIFY(pointerTo(QPoint(1000, 900)));
}

void TestMinimalBarDrag::cleanup()
{
    xdotool({"mouseup", "1"});
    m_home.reset();
}

std::unique_ptr<MinimalBarWindow> TestMinimalBarDrag::showBar(QPoint at)
{
    auto bar = std::make_unique<MinimalBarWindow>();
    bar->setTaskText(QStringLiteral("#7 "), QStringLiteral("write the report"));
    bar->setSpentTime(3725);
    bar->move(at);
    bar->show();
    if (!QTest::qWaitForWindowExposed(bar.get()))
        return nullptr;
    if (!QTest::qWaitFor([&] { return bar->geometry().topLeft() == at; }, 2000))
        return nullptr;
    return bar;
}

void TestMinimalBarDrag::clickRaisesMainWindow()
{
    auto bar = showBar(QPoint(500, 500));
    QVERIFY(bar);
    QSignalSpy raise(bar.get(), &MinimalBarWindow::raiseMainWindow);
    QSignalSpy startStop(bar.get(), &MinimalBarWindow::startStopClicked);
    QVERIFY(pointerTo(QPoint(540, 512)));
    QVERIFY(xdotool({"click", "1"}));
    QTRY_COMPARE(raise.count(), 1);
    QTest::qWait(100);
    QCOMPARE(raise.count(), 1);
    QCOMPARE(bar->pos(), QPoint(500, 500));

    // The start/stop button's clicks are its own.
    QVERIFY(pointerTo(QPoint(516, 512)));
    QVERIFY(xdotool({"click", "1"}));
    QTRY_COMPARE(startStop.count(), 1);
    QCOMPARE(raise.count(), 1);
}

void TestMinimalBarDrag::drags_data()
{
    // Positions relative to the available area's corners: (x from left or right, y from
    // top or bottom) are resolved in the test.
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("across the right edge, room above and below")
        << QPoint(1850, 500) << 2 << QPoint(1838, 460);
    QTest::newRow("released 15 px from the top") << QPoint(840, 27) << 1 << QPoint(800, 0);
    QTest::newRow("released 15 px from the bottom")
        << QPoint(840, 1080 - 15 - 25 + 12) << 1 << QPoint(800, 1080 - 25);
    QTest::newRow("released 15 px from the left") << QPoint(55, 600) << 1 << QPoint(0, 588);
    // X holds the pointer on the screen: at its corner the bar would stick out.
    QTest::newRow("off the desktop, top left") << QPoint(0, 0) << 1 << QPoint(0, 0);
    QTest::newRow("off the desktop, bottom") << QPoint(900, 3000) << 1 << QPoint(860, 1055);
}

void TestMinimalBarDrag::drags()
{
    QFETCH(QPoint, mouse);
    QFETCH(int, orientation);
    QFETCH(QPoint, pos);
    QCOMPARE(m_area, QRect(0, 0, 1920, 1080));
    auto bar = showBar(QPoint(500, 500));
    QVERIFY(bar);
    QSignalSpy raise(bar.get(), &MinimalBarWindow::raiseMainWindow);
    QVERIFY(pointerTo(QPoint(540, 512)));
    QVERIFY(xdotool({"mousedown", "1"}));
    QVERIFY(pointerTo(QPoint(560, 520)));
    QTRY_COMPARE(bar->pos(), QPoint(520, 508));
    QVERIFY(pointerTo(mouse));
    QTRY_COMPARE(bar->pos(), pos);
    QVERIFY(xdotool({"mouseup", "1"}));
    QTest::qWait(100);
    QCOMPARE(bar->orientation(), orientation);
    QCOMPARE(bar->size(), orientation == 1 ? QSize(330, 25) : QSize(25, 330));
    QCOMPARE(raise.count(), 0);
    QTRY_COMPARE(bar->geometry().topLeft(), pos);
    if (pos == mouse - (orientation == 1 ? QPoint(40, 12) : QPoint(12, 40))) {
        // The grabbed point of the bar is still under the pointer.
        QCOMPARE(bar->mapFromGlobal(QCursor::pos()),
                 orientation == 1 ? QPoint(40, 12) : QPoint(12, 40));
    }
}

void TestMinimalBarDrag::staysAboveWithoutFocus()
{
    QWidget other;
    other.resize(300, 200);
    other.move(400, 400);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    auto bar = showBar(QPoint(450, 450));
    QVERIFY(bar);
    QVERIFY(bar->windowFlags() & Qt::WindowStaysOnTopHint);
    QTest::qWait(200);
    QVERIFY(!bar->isActiveWindow());
    QVERIFY(other.isActiveWindow());
    // Raising the other window leaves the bar on top: a click where both lie reaches the bar.
    other.raise();
    QSignalSpy raise(bar.get(), &MinimalBarWindow::raiseMainWindow);
    QVERIFY(pointerTo(QPoint(490, 462)));
    QVERIFY(xdotool({"click", "1"}));
    QTRY_COMPARE(raise.count(), 1);
}

TAVO_TEST_MAIN(TestMinimalBarDrag)
#include "tst_minimalbardrag.moc"

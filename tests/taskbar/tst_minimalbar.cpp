// The floating bar without a real pointer: settings, texts, pictures and the drag rules
// over a replaced screen list.
#include "picturetestkit.h"
#include "settingshome.h"

#include "app/screengeometry.h"
#include "taskbar/minimalbarwindow.h"
#include "taskbar/quicklineedit.h"
#include "widgets/clickablelabel.h"
#include "widgets/verticallabel.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {

QScreen *const leftScreen = reinterpret_cast<QScreen *>(quintptr(0x1000));
QScreen *const rightScreen = reinterpret_cast<QScreen *>(quintptr(0x2000));

// A 1920 x 1080 screen with a 40-pixel panel at the bottom, and a smaller one to its right.
QList<ScreenFacts> sideBySide()
{
    return {
        {leftScreen, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), QSizeF(480, 270)},
        {rightScreen, QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024), QSizeF(340, 270)}};
}

void send(QWidget &w, QEvent::Type type, QPoint global, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent e(type, w.mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void press(QWidget &w, QPoint local)
{
    send(w, QEvent::MouseButtonPress, w.pos() + local, Qt::LeftButton, Qt::LeftButton);
}

void moveTo(QWidget &w, QPoint global)
{
    send(w, QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
}

void release(QWidget &w, QPoint global)
{
    send(w, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
}

QSize horizontalSize()
{
    return QSize(330, 25);
}

QSize verticalSize()
{
    return QSize(25, 330);
}

} // namespace

class TestMinimalBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void construction();
    void storedPosition_data();
    void storedPosition();
    void settingsWrittenAtDestruction();
    void taskTextEnablesButton_data();
    void taskTextEnablesButton();
    void spentTime_data();
    void spentTime();
    void buttonPicturesFollowTimer();
    void clickVersusDrag();
    void drag_data();
    void drag();
    void noScreens();

private:
    std::unique_ptr<SettingsHome> m_home;
};

void TestMinimalBar::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    PictureTestKit::setUp();
}

void TestMinimalBar::init()
{
    m_home = std::make_unique<SettingsHome>();
    setScreenListSource(&sideBySide);
}

void TestMinimalBar::cleanup()
{
    setScreenListSource({});
    m_home.reset();
}

void TestMinimalBar::construction()
{
    MinimalBarWindow bar;
    const Qt::WindowFlags flags = bar.windowFlags();
    QVERIFY((flags & Qt::Tool) == Qt::Tool);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(bar.testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(bar.pos(), QPoint(100, 100));
    QCOMPARE(bar.orientation(), 1);
    QCOMPARE(bar.size(), horizontalSize());
    QVERIFY(bar.noteEditor()->isHidden());
    QCOMPARE(bar.noteEditor()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(bar.noteEditor()->styleSheet().contains(QLatin1String("border-radius: 3px;")));
    QCOMPARE(bar.noteEditor()->icon()->backgroundColor(), QColor(0x25, 0x36, 0x4a));
    QVERIFY(!bar.startStopButton()->isEnabled());
    // The sheet's background shows through the bar's own painting.
    bar.setTaskText(QStringLiteral("#1"), QString());
    const QPixmap shot = bar.grab();
    QCOMPARE(PictureTestKit::colourAt(shot, 1, 1), QColor(0x25, 0x36, 0x4a));
    QCOMPARE(PictureTestKit::colourAt(shot, 320, 22), QColor(0x25, 0x36, 0x4a));
    const int base = QFontInfo(bar.font()).pixelSize();
    QCOMPARE(bar.taskLabel()->font().pixelSize(), qRound(0.8 * base));
    QCOMPARE(bar.timeLabel()->font().pixelSize(), qRound(0.8 * base));
}

void TestMinimalBar::storedPosition_data()
{
    QTest::addColumn<QVariant>("position");
    QTest::addColumn<QVariant>("orientation");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("wantOrientation");
    QTest::newRow("nothing stored") << QVariant() << QVariant() << QPoint(100, 100) << 1;
    QTest::newRow("on the right screen")
        << QVariant(QPoint(2500, 300)) << QVariant(2) << QPoint(2500, 300) << 2;
    QTest::newRow("below the smaller screen")
        << QVariant(QPoint(2500, 1050)) << QVariant(2) << QPoint(100, 100) << 2;
    QTest::newRow("far off every screen")
        << QVariant(QPoint(-90000, 70000)) << QVariant(1) << QPoint(100, 100) << 1;
    QTest::newRow("not a point") << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("y"))
                                 << QPoint(100, 100) << 1;
    QTest::newRow("unknown orientation")
        << QVariant(QPoint(10, 10)) << QVariant(7) << QPoint(10, 10) << 1;
}

void TestMinimalBar::storedPosition()
{
    QFETCH(QVariant, position);
    QFETCH(QVariant, orientation);
    QFETCH(QPoint, pos);
    QFETCH(int, wantOrientation);
    {
        QSettings s;
        if (position.isValid())
            s.setValue(QStringLiteral("MinimalBarWindow/position"), position);
        if (orientation.isValid())
            s.setValue(QStringLiteral("MinimalBarWindow/orientation"), orientation);
    }
    MinimalBarWindow bar;
    QCOMPARE(bar.pos(), pos);
    QCOMPARE(bar.orientation(), wantOrientation);
    QCOMPARE(bar.size(), wantOrientation == 1 ? horizontalSize() : verticalSize());
    QCOMPARE(bar.taskLabel()->direction(), wantOrientation);
}

void TestMinimalBar::settingsWrittenAtDestruction()
{
    {
        MinimalBarWindow bar;
        bar.move(1500, 500);
        press(bar, QPoint(40, 12));
        moveTo(bar, QPoint(1850, 500));
        release(bar, QPoint(1850, 500));
        QCOMPARE(bar.orientation(), 2);
        QVERIFY(!QFile::exists(m_home->settingsFile()));
    }
    QSettings file(m_home->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("MinimalBarWindow/position")).toPoint(), QPoint(1838, 460));
    QCOMPARE(file.value(QStringLiteral("MinimalBarWindow/orientation")).toInt(), 2);
    MinimalBarWindow again;
    QCOMPARE(again.pos(), QPoint(1838, 460));
    QCOMPARE(again.size(), verticalSize());
}

void TestMinimalBar::taskTextEnablesButton_data()
{
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("shown");
    QTest::newRow("both empty") << QString() << QString() << QString();
    QTest::newRow("ticket only") << QStringLiteral("#12 ") << QString() << QStringLiteral("#12 ");
    QTest::newRow("note only") << QString() << QStringLiteral("notes") << QStringLiteral("notes");
    QTest::newRow("both") << QStringLiteral("#12 ") << QStringLiteral("<b>x</b>")
                          << QStringLiteral("#12 <b>x</b>");
}

void TestMinimalBar::taskTextEnablesButton()
{
    QFETCH(QString, ticket);
    QFETCH(QString, note);
    QFETCH(QString, shown);
    MinimalBarWindow bar;
    bar.setTaskText(QStringLiteral("a"), QStringLiteral("b"));
    QVERIFY(bar.startStopButton()->isEnabled());
    bar.setTaskText(ticket, note);
    QCOMPARE(bar.taskLabel()->text(), shown);
    QCOMPARE(bar.taskLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(bar.startStopButton()->isEnabled(), !shown.isEmpty());
}

void TestMinimalBar::spentTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("hour, minutes, seconds") << 3725 << QStringLiteral("01:02:05");
    QTest::newRow("zero") << 0 << QStringLiteral("00:00:00");
    QTest::newRow("negative") << -5 << QString();
}

void TestMinimalBar::spentTime()
{
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    MinimalBarWindow bar;
    bar.setSpentTime(77);
    bar.setSpentTime(seconds);
    QCOMPARE(bar.timeLabel()->text(), shown);
}

void TestMinimalBar::buttonPicturesFollowTimer()
{
    MinimalBarWindow bar;
    bar.setTaskText(QStringLiteral("#1"), QString());
    ClickableLabel *button = bar.startStopButton();
    const auto expect = [button](const char *normal, const char *hover) {
        const QSize size(16, 16);
        const QString dir = QStringLiteral(":/assets/images/");
        const QPixmap n(dir + QLatin1String(normal));
        const QPixmap h(dir + QLatin1String(hover));
        QVERIFY(!n.isNull() && !h.isNull());
        QCOMPARE(button->normalPixmap().toImage(), button->scaledForDevice(n, size).toImage());
        QCOMPARE(button->hoverPixmap().toImage(), button->scaledForDevice(h, size).toImage());
    };
    expect("start_button.png", "start_button_hover.png");
    bar.onTimerStarted();
    expect("stop_button.png", "stop_button_hover.png");
    bar.onTimerStopped();
    expect("start_button.png", "start_button_hover.png");

    QSignalSpy startStop(&bar, &MinimalBarWindow::startStopClicked);
    QSignalSpy raise(&bar, &MinimalBarWindow::raiseMainWindow);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QCOMPARE(startStop.count(), 1);
    QCOMPARE(raise.count(), 0);
}

void TestMinimalBar::clickVersusDrag()
{
    MinimalBarWindow bar;
    bar.move(500, 500);
    QSignalSpy raise(&bar, &MinimalBarWindow::raiseMainWindow);
    press(bar, QPoint(40, 12));
    release(bar, QPoint(540, 512));
    QCOMPARE(raise.count(), 1);
    QCOMPARE(bar.pos(), QPoint(500, 500));

    press(bar, QPoint(40, 12));
    moveTo(bar, QPoint(541, 512));
    QCOMPARE(bar.cursor().shape(), Qt::ClosedHandCursor);
    release(bar, QPoint(541, 512));
    QCOMPARE(raise.count(), 1);
    QCOMPARE(bar.pos(), QPoint(501, 500));
    QCOMPARE(bar.cursor().shape(), Qt::ArrowCursor);

    // Moves without a press do nothing; a right button neither drags nor raises.
    moveTo(bar, QPoint(900, 900));
    send(bar, QEvent::MouseButtonPress, QPoint(510, 510), Qt::RightButton, Qt::RightButton);
    moveTo(bar, QPoint(900, 900));
    send(bar, QEvent::MouseButtonRelease, QPoint(900, 900), Qt::RightButton, Qt::NoButton);
    QCOMPARE(bar.pos(), QPoint(501, 500));
    QCOMPARE(raise.count(), 1);
}

void TestMinimalBar::drag_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<int>("wantOrientation");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("across the right edge turns upright")
        << 1 << QPoint(1500, 500) << QPoint(40, 12) << QPoint(1850, 500) << 2 << QPoint(1838, 460);
    QTest::newRow("across the left edge turns upright")
        << 1 << QPoint(300, 500) << QPoint(200, 12) << QPoint(100, 500) << 2 << QPoint(88, 300);
    QTest::newRow("too near the top stays flat")
        << 1 << QPoint(1500, 500) << QPoint(40, 12) << QPoint(1850, 57) << 1 << QPoint(1810, 45);
    QTest::newRow("too near the panel stays flat")
        << 1 << QPoint(1500, 500) << QPoint(40, 12) << QPoint(1850, 983) << 1 << QPoint(1810, 971);
    QTest::newRow("upright near the edge stays upright")
        << 2 << QPoint(1890, 400) << QPoint(12, 40) << QPoint(1880, 500) << 2 << QPoint(1868, 460);
    QTest::newRow("upright away from the edge lies down")
        << 2 << QPoint(1890, 400) << QPoint(12, 40) << QPoint(1000, 500) << 1 << QPoint(960, 488);
    QTest::newRow("turned shape touching the left edge stays upright")
        << 2 << QPoint(100, 400) << QPoint(12, 40) << QPoint(40, 500) << 2 << QPoint(28, 460);
    QTest::newRow("snaps left") << 1 << QPoint(500, 500) << QPoint(40, 12) << QPoint(61, 600) << 1
                                << QPoint(0, 588);
    QTest::newRow("no snap at 22")
        << 1 << QPoint(500, 500) << QPoint(40, 12) << QPoint(62, 600) << 1 << QPoint(22, 588);
    QTest::newRow("snaps to the panel")
        << 1 << QPoint(500, 500) << QPoint(40, 12) << QPoint(800, 1012) << 1 << QPoint(760, 1015);
    QTest::newRow("snaps top") << 1 << QPoint(500, 500) << QPoint(40, 12) << QPoint(800, 27) << 1
                               << QPoint(760, 0);
    QTest::newRow("held on the desk, top left")
        << 1 << QPoint(500, 500) << QPoint(40, 12) << QPoint(-500, -500) << 1 << QPoint(0, 0);
    QTest::newRow("held on the desk, bottom right")
        << 1 << QPoint(500, 500) << QPoint(40, 12) << QPoint(5000, 5000) << 1 << QPoint(2870, 1015);
    QTest::newRow("from no screen, the first screen's edge")
        << 1 << QPoint(50000, 50000) << QPoint(40, 12) << QPoint(1850, 500) << 2
        << QPoint(1838, 460);
}

void TestMinimalBar::drag()
{
    QFETCH(int, orientation);
    QFETCH(QPoint, start);
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, mouse);
    QFETCH(int, wantOrientation);
    QFETCH(QPoint, pos);
    {
        QSettings s;
        s.setValue(QStringLiteral("MinimalBarWindow/orientation"), orientation);
    }
    MinimalBarWindow bar;
    QCOMPARE(bar.orientation(), orientation);
    bar.move(start);
    QSignalSpy raise(&bar, &MinimalBarWindow::raiseMainWindow);
    press(bar, pressAt);
    moveTo(bar, mouse);
    release(bar, mouse);
    QCOMPARE(bar.orientation(), wantOrientation);
    QCOMPARE(bar.size(), wantOrientation == 1 ? horizontalSize() : verticalSize());
    QCOMPARE(bar.taskLabel()->direction(), wantOrientation);
    QCOMPARE(bar.timeLabel()->direction(), wantOrientation);
    QCOMPARE(bar.pos(), pos);
    QCOMPARE(raise.count(), 0);
}

void TestMinimalBar::noScreens()
{
    setScreenListSource([] { return QList<ScreenFacts>(); });
    MinimalBarWindow bar;
    QCOMPARE(bar.pos(), QPoint(100, 100));
    press(bar, QPoint(40, 12));
    moveTo(bar, QPoint(-300, 20));
    release(bar, QPoint(-300, 20));
    QCOMPARE(bar.pos(), QPoint(-340, 8));
    QCOMPARE(bar.orientation(), 1);
}

TAVO_TEST_MAIN(TestMinimalBar)
#include "tst_minimalbar.moc"

#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "mainwindow/activationrefresh.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowgeometry.h"
#include "testhome.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QtTest>
#include "testmain.h"

namespace {
// Two stand-in screens side by side; the pointers only name them.
QScreen *const leftScreen = reinterpret_cast<QScreen *>(0x10);
QScreen *const rightScreen = reinterpret_cast<QScreen *>(0x20);

QList<ScreenFacts> twoScreens()
{
    return {{leftScreen, QRect(0, 0, 1920, 1080), QRect(0, 24, 1920, 1056), QSizeF()},
            {rightScreen, QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024), QSizeF()}};
}

qint64 s_now = 0;
qint64 fakeClock()
{
    return s_now;
}
} // namespace

Q_DECLARE_METATYPE(QScreen *)

class TestWindowGeometry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { setScreenListSource({}); }
    void screenForRectFallbacks_data();
    void screenForRectFallbacks();
    void fitIntoScreen_data();
    void fitIntoScreen();
    void defaultGeometryCentresOnlyANullRect();
    void signInPositionCentresOnTheRectsScreen();
    void activationRefreshSteps();
    void readSettingsFitsAndWriteSettingsStores_data();
    void readSettingsFitsAndWriteSettingsStores();
    void signedInSizeOnAShortScreen();
    void windowStaysInsideTheAvailableArea_data();
    void windowStaysInsideTheAvailableArea();

private:
    TestHome m_home;
};

void TestWindowGeometry::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    baseFontPixelSize = 14;
    initUiMetrics(100);
}

void TestWindowGeometry::screenForRectFallbacks_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QScreen *>("expected");
    QTest::newRow("centre on the right") << QRect(1800, 100, 400, 300) << rightScreen;
    QTest::newRow("centre on the left") << QRect(1600, 100, 500, 300) << leftScreen;
    // The centre lies below the rightScreen screen; the top-leftScreen corner is on it.
    QTest::newRow("top-leftScreen corner") << QRect(2000, 1000, 300, 200) << rightScreen;
    // Only the top-rightScreen corner lies on a screen.
    QTest::newRow("top-rightScreen corner") << QRect(-500, 500, 600, 100) << leftScreen;
    QTest::newRow("nowhere: primary") << QRect(5000, 5000, 10, 10) << leftScreen;
    // Sums beyond 32 bits do not wrap onto a screen.
    QTest::newRow("huge") << QRect(QPoint(2147483000, 2147483000), QSize(600, 600)) << leftScreen;
}

void TestWindowGeometry::screenForRectFallbacks()
{
    QFETCH(QRect, rect);
    QFETCH(QScreen *, expected);
    setScreenListSource(twoScreens);
    QCOMPARE(screenForRect(rect), expected);
}

void TestWindowGeometry::fitIntoScreen_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("expected");
    // Available area of the leftScreen screen: (0, 24) to (1919, 1079).
    QTest::newRow("inside stays") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
    QTest::newRow("half off the rightScreen edge")
        << QRect(1500, 100, 800, 600) << QRect(1120, 100, 800, 600);
    QTest::newRow("above the top") << QRect(100, 0, 800, 600) << QRect(100, 24, 800, 600);
    QTest::newRow("leftScreen and below") << QRect(-50, 900, 800, 600) << QRect(0, 480, 800, 600);
    QTest::newRow("too tall becomes the area's height")
        << QRect(100, 0, 800, 2000) << QRect(100, 24, 800, 1056);
    QTest::newRow("too wide and off leftScreen")
        << QRect(-3000, 100, 4000, 600) << QRect(0, 100, 1920, 600);
}

void TestWindowGeometry::fitIntoScreen()
{
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);
    setScreenListSource(twoScreens);
    QCOMPARE(::fitIntoScreen(leftScreen, rect), expected);
    // Own screen: a rectangle mostly on the rightScreen screen stays on it.
    QCOMPARE(fitIntoOwnScreen(QRect(3000, 900, 400, 300)), QRect(2800, 724, 400, 300));
}

void TestWindowGeometry::defaultGeometryCentresOnlyANullRect()
{
    setScreenListSource(twoScreens);
    const QSize size(uiMetric(1032), uiMetric(820));
    QCOMPARE(size, QSize(963, 765));
    // Area (0, 24)-(1919, 1079): centre (959, 551).
    QCOMPARE(defaultGeometry(QRect()),
             QRect(QPoint(959 - (963 - 1) / 2, 551 - (765 - 1) / 2), size));
    QCOMPARE(defaultGeometry(QRect(2000, 10, 5, 5)), QRect(QPoint(2000, 10), size));
}

void TestWindowGeometry::signInPositionCentresOnTheRectsScreen()
{
    setScreenListSource(twoScreens);
    const QSize size = signInWindowSize();
    QCOMPARE(size, QSize(686, 485));
    QCOMPARE(signInWindowPosition(QRect(0, 0, 100, 100), size),
             QPoint(960 - 686 / 2, 540 - 485 / 2));
    QCOMPARE(signInWindowPosition(QRect(2000, 100, 100, 100), size),
             QPoint(1920 + 640 - 686 / 2, 512 - 485 / 2));
}

void TestWindowGeometry::activationRefreshSteps()
{
    s_now = 86399000; // just before a midnight: nothing here depends on it
    ActivationRefresh refresh(&fakeClock);
    using A = ActivationRefresh::Action;
    QCOMPARE(refresh.next(), A::Nothing); // the first call sets the mark
    const QList<QPair<qint64, A>> steps = {{4000, A::Nothing},       {4001, A::RequestCount},
                                           {10000, A::RequestCount}, {10001, A::ReloadTickets},
                                           {100, A::Nothing},        {3600000, A::ReloadTickets}};
    for (const auto &step : steps) {
        s_now += step.first;
        QCOMPARE(refresh.next(), step.second);
    }
}

void TestWindowGeometry::readSettingsFitsAndWriteSettingsStores_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QRect>("expected");
    const int t = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QTest::newRow("half off the rightScreen edge")
        << QVariant(QRect(1500, 200, 800, 600)) << QRect(1120, 200, 800, 600);
    QTest::newRow("title bar above the area")
        << QVariant(QRect(100, 30, 800, 600)) << QRect(100, 24 + t, 800, 600);
    // Centred on the left screen's area: (478, 169) with 963 x 765.
    QTest::newRow("none") << QVariant() << QRect(478, qMax(169, 24 + t), 963, 765);
    QTest::newRow("not a rectangle") << QVariant(QString("garbage")) << QRect();
    QTest::newRow("negative size") << QVariant(QRect(10, 10, -50, -50)) << QRect();
}

void TestWindowGeometry::readSettingsFitsAndWriteSettingsStores()
{
    QFETCH(QVariant, stored);
    QFETCH(QRect, expected);
    setScreenListSource(twoScreens);
    {
        QSettings s;
        s.clear();
        if (stored.isValid())
            s.setValue("MainWindow/geometry", stored);
        s.setValue("MainWindow/showMinimizedNotification", false);
    }
    QRect got;
    {
        MainWindow window;
        got = window.savedGeometry();
        QVERIFY(!window.showMinimizedNotification());
        QCOMPARE(window.windowTitle(), QString("Tavo 0.1.446"));
    }
    if (expected.isNull()) // corrupt: as without a stored value
        QCOMPARE(
            got,
            QRect(478,
                  qMax(169, 24 + QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight)),
                  963, 765));
    else
        QCOMPARE(got, expected);
    QSettings s;
    QCOMPARE(s.value("appVersion").toString(), QString("0.1.446"));
    QCOMPARE(s.value("firstRun").toString(), QString("false"));
    QCOMPARE(s.value("MainWindow/maximized").toString(), QString("false"));
    QCOMPARE(s.value("MainWindow/showMinimizedNotification").toString(), QString("false"));
    QCOMPARE(s.value("MainWindow/geometry").toRect(), got);
}

void TestWindowGeometry::signedInSizeOnAShortScreen()
{
    setScreenListSource([] {
        ScreenFacts only;
        only.screen = leftScreen;
        only.geometry = only.availableGeometry = QRect(0, 0, 1024, 700);
        return QList<ScreenFacts>{only};
    });
    MainWindow window;
    window.applySignedInSize();
    QCOMPARE(window.minimumSize(), QSize(uiMetric(1032), 700 - uiMetric(40)));
    QCOMPARE(window.size(), QSize(uiMetric(1032), 700 - uiMetric(40)));
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    setScreenListSource(twoScreens);
    MainWindow tall;
    tall.applySignedInSize();
    QCOMPARE(tall.minimumSize(), QSize(uiMetric(1032), uiMetric(820)));
}

namespace {

// What Qt shows of a screen of `pixels` at a scale factor: sizes divided and rounded.
QRect scaled(const QSize &pixels, double scale, const QPoint &at = QPoint())
{
    return QRect(at, QSize(qRound(pixels.width() / scale), qRound(pixels.height() / scale)));
}

// The window with its frame, or with a title bar above it where no frame is drawn.
QRect outerRect(const QWidget &window)
{
    if (window.frameGeometry() != window.geometry())
        return window.frameGeometry();
    return window.geometry().adjusted(
        0, -QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
}

} // namespace

void TestWindowGeometry::windowStaysInsideTheAvailableArea_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("available");
    // The signed-in size when the area has room for it; empty: only "inside" holds.
    QTest::addColumn<QSize>("signedIn");
    const QSize small(1366, 768), large(1920, 1080);
    const QSize full(uiMetric(1032), uiMetric(820));
    for (double scale : {1.0, 1.5, 2.0}) {
        for (const QSize &pixels : {small, large}) {
            const QRect screen = scaled(pixels, scale);
            QTest::addRow("%dx%d at %g", pixels.width(), pixels.height(), scale)
                << screen << screen << (screen.height() >= 1000 ? full : QSize());
        }
    }
    QTest::newRow("1366x768 with a top panel")
        << QRect(0, 0, 1366, 768) << QRect(0, 24, 1366, 744) << QSize();
    // The window's own screen is the second one, right of a large primary.
    QTest::newRow("second screen 1366x768 at 1.5")
        << scaled(small, 1.5, QPoint(1920, 0)) << scaled(small, 1.5, QPoint(1920, 0)) << QSize();
    // Smaller than the sign-in window and the signed-in minimum alike.
    QTest::newRow("smaller than the minimum")
        << QRect(0, 0, 400, 300) << QRect(0, 0, 400, 300) << QSize();
}

// The sign-in window, the signed-in window and any later resize lie inside the screen's
// available area.
void TestWindowGeometry::windowStaysInsideTheAvailableArea()
{
    QFETCH(QRect, screen);
    QFETCH(QRect, available);
    QFETCH(QSize, signedIn);
    setScreenListSource([=] {
        QList<ScreenFacts> list;
        if (screen.left() > 0)
            list << ScreenFacts{leftScreen, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080),
                                QSizeF()};
        list << ScreenFacts{rightScreen, screen, available, QSizeF()};
        return list;
    });
    {
        QSettings s;
        s.clear();
        // Stored on the tested screen, as the last run left it.
        s.setValue("MainWindow/geometry", QRect(available.topLeft() + QPoint(10, 40), QSize(300, 200)));
    }
    MainWindow window;
    const auto inside = [&](const char *step) {
        // The fit queued by a resize, and the platform's answers to every geometry set.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        const QRect outer = outerRect(window);
        if (!available.contains(outer))
            QFAIL(qPrintable(QStringLiteral("%1: %2,%3 %4x%5 with its frame outside %6,%7 %8x%9")
                                 .arg(step)
                                 .arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())
                                 .arg(available.x()).arg(available.y())
                                 .arg(available.width()).arg(available.height())));
    };

    window.showLoginPage(true);
    inside("sign-in page");
    if (QTest::currentTestFailed())
        return;
    window.applySignedInSize();
    window.show(); // as the sign-in does once the window was shown
    inside("signed in");
    if (QTest::currentTestFailed())
        return;
    if (signedIn.isValid())
        QCOMPARE(window.size(), signedIn);
    QVERIFY(window.minimumWidth() <= available.width());
    QVERIFY(window.minimumHeight() <= available.height());

    // A resize by anyone else: larger than the screen, then one that fits where it is.
    window.resize(4000, 3000);
    inside("resized beyond the screen");
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    window.move(available.topLeft() + QPoint(0, titleBar));
    const QPoint kept = window.pos();
    window.resize(window.minimumSize());
    inside("resized smaller");
    QCOMPARE(window.pos(), kept);
}

TAVO_TEST_MAIN(TestWindowGeometry)
#include "tst_windowgeometry.moc"

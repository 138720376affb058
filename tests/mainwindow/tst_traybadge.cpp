#include "app/constants.h"
#include "mainwindow/traybadge.h"

#include <QtTest>
#include "testmain.h"

// The tray and window pictures drawn offscreen from the program's own icons.
class TestTrayBadge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingCountedShowsThePlainImage_data();
    void nothingCountedShowsThePlainImage();
    void countsStopAtNinetyNine();
    void failedHotkeysAloneDrawTheBadge();
    void hiddenBlinkPhaseShowsThePlainImage();
    void windowIconCarriesTheBadge();

private:
    static QImage image(const QIcon &icon, int size);
    static int fillPixels(const QImage &image, const QRect &area);
    QIcon m_logo;
    QIcon m_working;
};

void TestTrayBadge::initTestCase()
{
    Q_INIT_RESOURCE(tavo_assets);
    m_logo = QIcon(":/assets/images/logo_new.ico");
    m_working = QIcon(":/assets/images/tavowork.ico");
    QVERIFY(!m_logo.pixmap(48, 48).isNull());
    QVERIFY(!m_working.pixmap(48, 48).isNull());
    QVERIFY(image(m_logo, 48) != image(m_working, 48));
}

QImage TestTrayBadge::image(const QIcon &icon, int size)
{
    QPixmap p = icon.pixmap(QSize(size, size));
    p.setDevicePixelRatio(1);
    return p.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels within a few steps of the badge fill.
int TestTrayBadge::fillPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - trayIconColor.red()) < 6 &&
                qAbs(c.green() - trayIconColor.green()) < 6 &&
                qAbs(c.blue() - trayIconColor.blue()) < 6 && c.alpha() == 255)
                ++n;
        }
    return n;
}

void TestTrayBadge::nothingCountedShowsThePlainImage_data()
{
    QTest::addColumn<bool>("timerRunning");
    QTest::addColumn<bool>("blinkOn");
    QTest::newRow("idle, steady") << false << true;
    QTest::newRow("idle, blinking") << false << false;
    QTest::newRow("timer, steady") << true << true;
    QTest::newRow("timer, blinking") << true << false;
}

void TestTrayBadge::nothingCountedShowsThePlainImage()
{
    QFETCH(bool, timerRunning);
    QFETCH(bool, blinkOn);
    const TrayBadge::Picture p = TrayBadge::picture(m_logo, m_working, timerRunning, 0, 0, blinkOn);
    QVERIFY(!p.badged);
    QCOMPARE(p.resetWindowIcon, blinkOn);
    QCOMPARE(p.tray.availableSizes(), QList<QSize>{QSize(48, 48)});
    QCOMPARE(image(p.tray, 48), image(timerRunning ? m_working : m_logo, 48));
}

void TestTrayBadge::countsStopAtNinetyNine()
{
    QCOMPARE(TrayBadge::count(150, 0), 99);
    QCOMPARE(TrayBadge::count(98, 5), 99);
    QCOMPARE(TrayBadge::count(97, 1), 98);
    const TrayBadge::Picture many = TrayBadge::picture(m_logo, m_working, false, 150, 0, true);
    const TrayBadge::Picture most = TrayBadge::picture(m_logo, m_working, false, 99, 0, true);
    const TrayBadge::Picture fewer = TrayBadge::picture(m_logo, m_working, false, 98, 0, true);
    QVERIFY(many.badged);
    for (int size : TrayBadge::traySizes()) {
        QCOMPARE(image(many.tray, size).size(), QSize(size, size));
        QCOMPARE(image(many.tray, size), image(most.tray, size));
    }
    QVERIFY(image(many.tray, 48) != image(fewer.tray, 48));
    QCOMPARE(many.window.toImage(), most.window.toImage());
}

void TestTrayBadge::failedHotkeysAloneDrawTheBadge()
{
    const TrayBadge::Picture p = TrayBadge::picture(m_logo, m_working, false, 0, 2, true);
    QVERIFY(p.badged);
    QVERIFY(!p.resetWindowIcon);
    QCOMPARE(image(p.tray, 48), image(TrayBadge::trayIcon(m_logo, 2), 48));
    for (int size : TrayBadge::traySizes()) {
        const QImage badged = image(p.tray, size);
        const QImage plain = image(m_logo, size);
        const int side = qRound(0.6 * size);
        // The fill covers much of the badge's circle and nothing outside its square.
        QVERIFY2(fillPixels(badged, QRect(0, 0, side, side)) > side * side / 8,
                 qPrintable(QString::number(size)));
        QCOMPARE(fillPixels(plain, QRect(0, 0, size, size)), 0);
        QCOMPARE(badged.pixelColor(size - 1, size - 1), plain.pixelColor(size - 1, size - 1));
    }
    // "2" and "3" differ inside the badge only.
    QVERIFY(image(p.tray, 48) != image(TrayBadge::trayIcon(m_logo, 3), 48));
}

void TestTrayBadge::hiddenBlinkPhaseShowsThePlainImage()
{
    const TrayBadge::Picture p = TrayBadge::picture(m_logo, m_working, true, 5, 1, false);
    QVERIFY(!p.badged);
    QVERIFY(!p.resetWindowIcon);
    QCOMPARE(image(p.tray, 48), image(m_working, 48));
}

void TestTrayBadge::windowIconCarriesTheBadge()
{
    // Running or not, the window shows the logo with the badge.
    const TrayBadge::Picture p = TrayBadge::picture(m_logo, m_working, true, 7, 0, true);
    QCOMPARE(p.window.size(), QSize(96, 96));
    const QImage window = p.window.toImage().convertToFormat(QImage::Format_ARGB32);
    const int side = qRound(0.45 * 96);
    const QRect badge(4, 96 - 1 - side, side + 1, side);
    QVERIFY(fillPixels(window, badge) > side * side / 4);
    QCOMPARE(fillPixels(window, QRect(50, 0, 46, 50)), 0);
    // The logo carries no 96-pixel image: it is scaled up to the window icon's size.
    const QImage logo = m_logo.pixmap(96, 96)
                            .scaledToHeight(96, Qt::SmoothTransformation)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(window.pixelColor(90, 5), logo.pixelColor(90, 5));
}

TAVO_TEST_MAIN(TestTrayBadge)
#include "tst_traybadge.moc"

// Pictures for a high-density screen: run on the X server with the application's
// device pixel ratio at 2 (QT_SCALE_FACTOR=2) and high-density icon pixmaps on, as the
// program runs.
#include "api/imagedownloader.h"
#include "api/pixmapcache.h"
#include "picturetestkit.h"
#include "widgets/pixmaputils.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PictureTestKit;
using namespace PixmapUtils;

class TestPixmapUtilsRatio : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { ImageDownloader::pixmapCache().clear(); }
    void cleanup() { QCOMPARE(takeWarnings(), QStringList()); }
    void twiceThePixels_data();
    void twiceThePixels();
    void thumbnailEdgesAreSharp();
    void iconGlyphAtDevicePixels();
    void svgIconOneLogicalPixelShort();

private:
    double m_ratio = 0;
    QTemporaryDir m_dir;
    QString m_svg;
};

void TestPixmapUtilsRatio::initTestCase()
{
    setUp();
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    m_ratio = qApp->devicePixelRatio();
    m_svg = m_dir.filePath("full.svg");
    QFile f(m_svg);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 24' width='48' "
            "height='24'><rect width='48' height='24' fill='#ff0000'/></svg>");
}

void TestPixmapUtilsRatio::twiceThePixels_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("roundedThumbnail") << 0 << QSize(100, 100);
    QTest::newRow("roundedCroppedThumbnail") << 1 << QSize(100, 100);
    QTest::newRow("roundedVideoThumbnail") << 2 << QSize(100, 100);
    QTest::newRow("roundedRectPixmap") << 3 << QSize(100, 50);
    QTest::newRow("commentPicture") << 4 << QSize(398, 200);
    QTest::newRow("awesomeIcon") << 5 << QSize(40, 40);
    QTest::newRow("rotatedBugIcon") << 6 << QSize(42, 42);
    QTest::newRow("spinnerArc") << 7 << QSize(56, 56);
    QTest::newRow("pagerButtons") << 8 << QSize(400, 80);
    QTest::newRow("svgIcon") << 9 << QSize(96, 48);
    QTest::newRow("svgPixmap") << 10 << QSize(96, 48);
    QTest::newRow("svgLogo, given device pixels") << 11 << QSize(80, 80);
    QTest::newRow("company picture") << 12 << QSize(80, 80);
}

void TestPixmapUtilsRatio::twiceThePixels()
{
    QFETCH(int, which);
    QFETCH(QSize, pixels);
    const double r = m_ratio;
    const QPixmap source = sample(200, 100);
    QPixmap pm;
    switch (which) {
    case 0:
        pm = roundedThumbnail(source, QSize(50, 50), 4, true, Qt::white, r);
        break;
    case 1:
        pm = roundedCroppedThumbnail(source, QSize(50, 50), 4, false, Qt::white, r);
        break;
    case 2:
        pm = roundedVideoThumbnail(source, QSize(50, 50), 4, false, true, r, Qt::white);
        break;
    case 3:
        pm = roundedRectPixmap(source, QSize(50, 50), 4, Qt::white, 0, r);
        break;
    case 4:
        pm = commentPicture(source, QSize(100, 100), QSize(300, 300), 4, 15, r, Qt::white);
        break;
    case 5:
        pm = awesomeIcon(0xF188, 16, Qt::black, QMargins(2, 2, 2, 2), 0, r);
        break;
    // Margins 2, 2, 3 and 3 at the 15-pixel base font: (2 + 16 + 3) x 2.
    case 6:
        pm = rotatedBugIcon('x', QSize(16, 16), QColor(0xc44512), 0, 0, r);
        break;
    case 7:
        pm = spinnerArc(QSize(28, 28), 0, 0, r);
        break;
    case 8:
        pm = pagerButtons(false, false, 0, 0, r);
        break;
    case 9:
        pm = svgIcon(m_svg, QSize(-1, 24), 0, r);
        break;
    case 10:
        pm = svgPixmap(m_svg, QSize(48, 24), 0, 0, r);
        break;
    case 11:
        pm = svgLogo(m_svg, QSize(40, 40) * r, 0, r);
        break;
    case 12:
        pm = svgLogo(":/assets/images/company.svg", QSize(40, 40) * r, 0, r);
        break;
    default:
        QFAIL("no such case");
    }
    QCOMPARE(pm.size(), pixels);
    QCOMPARE(pm.devicePixelRatio(), 2.0);
    QVERIFY(!inkBounds(pm).isEmpty());
}

// A boundary between two colours of the source stays one device pixel wide: the picture
// is drawn at device pixels, not enlarged from logical ones.
void TestPixmapUtilsRatio::thumbnailEdgesAreSharp()
{
    QImage halves(100, 100, QImage::Format_ARGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 51; x < 100; x += 2)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    const QPixmap thumb =
        roundedThumbnail(QPixmap::fromImage(halves), QSize(50, 50), 0, false, Qt::white, m_ratio);
    QCOMPARE(thumb.size(), QSize(100, 100));
    // Every other column blue from column 51: only resolvable at full resolution.
    const QImage img = image(thumb);
    QCOMPARE(QColor(img.pixel(51, 50)), QColor(Qt::blue));
    QCOMPARE(QColor(img.pixel(52, 50)), QColor(Qt::red));
    QCOMPARE(QColor(img.pixel(53, 50)), QColor(Qt::blue));
}

void TestPixmapUtilsRatio::iconGlyphAtDevicePixels()
{
    const QPixmap icon = awesomeIcon(0xF188, 16, Qt::black, QMargins(2, 2, 2, 2), 0, m_ratio);
    const QPixmap bare = awesomeIcon(0xF188, 16, Qt::black, QMargins(), 0, m_ratio);
    QCOMPARE(bare.size(), QSize(32, 32));
    QCOMPARE(image(icon).copy(4, 4, 32, 32), image(bare));
    // The glyph fills most of its 32-pixel square and is centred in it, neither a corner
    // of a larger drawing nor a smaller one.
    const QRect ink = inkBounds(bare, 128);
    QVERIFY2(ink.width() > 20 && ink.height() > 20 && ink.left() > 0 && ink.top() > 0 &&
                 ink.right() < 31 && ink.bottom() < 31,
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(ink.left())
                            .arg(ink.top())
                            .arg(ink.width())
                            .arg(ink.height())));
}

void TestPixmapUtilsRatio::svgIconOneLogicalPixelShort()
{
    const QPixmap pm = svgIcon(m_svg, QSize(48, 24), 0, m_ratio);
    QCOMPARE(pm.size(), QSize(96, 48));
    QCOMPARE(alphaAt(pm, 93, 45), 255);
    QCOMPARE(alphaAt(pm, 94, 20), 0);
    QCOMPARE(alphaAt(pm, 20, 46), 0);
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    TestPixmapUtilsRatio test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pixmaputils_ratio.moc"

// What the builders draw: sizes, placement and colours of the returned pictures.
#include "api/imagedownloader.h"
#include "api/pixmapcache.h"
#include "app/uimetrics.h"
#include "picturetestkit.h"
#include "widgets/pixmaputils.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace PictureTestKit;
using namespace PixmapUtils;

namespace {

const char *const fullSvg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 24' "
                            "width='48' height='24'><rect width='48' height='24' "
                            "fill='#ff0000'/></svg>";

bool isGreen(const QColor &c)
{
    return c.green() > 200 && c.red() < 60 && c.alpha() == 255;
}

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() == 255;
}

// White, allowing for an antialiased edge.
bool isWhite(const QColor &c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240 && c.alpha() > 200;
}

bool isBlue(const QColor &c)
{
    return c.blue() > 200 && c.red() < 60 && c.alpha() > 200;
}

// The darkest fully opaque grey in the rectangle.
int darkest(const QPixmap &pm, const QRect &rect)
{
    const QImage img = image(pm);
    int value = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            value = qMin(value, qGray(img.pixel(x, y)));
    return value;
}

} // namespace

class TestPixmapUtilsPixels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { QCOMPARE(takeWarnings(), QStringList()); }

    void initials_data();
    void initials();
    void innerCircleSize_data();
    void innerCircleSize();
    void scaledSize_data();
    void scaledSize();
    void fitSize_data();
    void fitSize();
    void roundedPath_data();
    void roundedPath();

    void roundedLogoSqueezesAWideSource();
    void textLogoRingAndLetters();
    void glyphLogosUseTheIconFont();
    void notificationLogoGeometry();
    void notificationBadgeTextOfTwoCharactersIsRaised();
    void onlineLogoDot();
    void storeAndFindAvatar();

    void thumbnailSelectedIsZoomedAndOutlined();
    void croppedThumbnailShowsTheMiddle_data();
    void croppedThumbnailShowsTheMiddle();
    void videoThumbnailOverlays();
    void roundedRectPixmapCornersShowBackground();
    void commentPictureCheckerboardAndCorners();

    void rotatedPixmap();
    void spinnerArc();
    void awesomeIconWithMarginsAtRatio2();
    void trimHandles();
    void pagerButtons_data();
    void pagerButtons();
    void svgIconSizes();
    void svgPixmapMarginClamp();
    void svgLogoOnWhiteDisc();
    void audioWave();

private:
    QTemporaryDir m_dir;
    QString m_fullSvg;
};

void TestPixmapUtilsPixels::initTestCase()
{
    setUp();
    QVERIFY(m_dir.isValid());
    m_fullSvg = writeFile(m_dir, "full.svg", fullSvg);
}

void TestPixmapUtilsPixels::init()
{
    ImageDownloader::pixmapCache().clear();
    imageScale = 1.0;
    takeWarnings();
}

void TestPixmapUtilsPixels::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "?";
    QTest::newRow("dash is a blank") << "ab-cd"
                                     << "AC";
    QTest::newRow("first two words only") << "ab cd ef"
                                          << "AC";
    QTest::newRow("one word") << "xy"
                              << "X";
    QTest::newRow("blanks and dashes only") << " - "
                                            << "";
    QTest::newRow("runs of white space") << "  émile \t zola "
                                         << "ÉZ";
    QTest::newRow("character outside the basic plane")
        << QString::fromUtf8("\xF0\x9F\x98\x80 xy") << QString::fromUtf8("\xF0\x9F\x98\x80X");
}

void TestPixmapUtilsPixels::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(PixmapUtils::initials(name), expected);
}

void TestPixmapUtilsPixels::innerCircleSize_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("inner");
    QTest::newRow("40") << 40 << 38;
    QTest::newRow("41") << 41 << 39;
    QTest::newRow("52 raised") << 52 << 50;
    QTest::newRow("64 raised") << 64 << 62;
    QTest::newRow("20") << 20 << 20;
    QTest::newRow("24") << 24 << 24;
    QTest::newRow("30") << 30 << 30;
}

void TestPixmapUtilsPixels::innerCircleSize()
{
    QFETCH(int, side);
    QFETCH(int, inner);
    QCOMPARE(PixmapUtils::innerCircleSize(QSize(side, side)), QSize(inner, inner));
}

void TestPixmapUtilsPixels::scaledSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("halves go up") << QSize(40, 30) << 1.25 << QSize(50, 38);
    QTest::newRow("ratio 2") << QSize(16, 9) << 2.0 << QSize(32, 18);
    QTest::newRow("below one half") << QSize(3, 1) << 0.5 << QSize(2, 1);
}

void TestPixmapUtilsPixels::scaledSize()
{
    QFETCH(QSize, size);
    QFETCH(double, factor);
    QFETCH(QSize, expected);
    QCOMPARE(PixmapUtils::scaledSize(size, factor), expected);
}

void TestPixmapUtilsPixels::fitSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::newRow("wide, fitted to the maximum")
        << QSize(400, 100) << 1.0 << QSize(300, 75) << QSize(300, 100);
    QTest::newRow("small, minimum box") << QSize(40, 30) << 1.0 << QSize(40, 30) << QSize(100, 100);
    QTest::newRow("small at interface scale 1.25")
        << QSize(40, 30) << 1.25 << QSize(50, 38) << QSize(100, 100);
    QTest::newRow("tall") << QSize(100, 600) << 1.0 << QSize(50, 300) << QSize(100, 300);
    QTest::newRow("no source") << QSize(0, 0) << 1.0 << QSize(0, 0) << QSize(100, 100);
}

void TestPixmapUtilsPixels::fitSize()
{
    QFETCH(QSize, source);
    QFETCH(double, scale);
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    imageScale = scale;
    const FittedSize fitted = PixmapUtils::fitSize(source, QSize(100, 100), QSize(300, 300));
    QCOMPARE(fitted.picture, picture);
    QCOMPARE(fitted.box, box);
}

void TestPixmapUtilsPixels::roundedPath_data()
{
    QTest::addColumn<int>("corners");
    QTest::addColumn<QString>("rounded"); // which corners are cut: tl, tr, bl, br
    QTest::newRow("none") << 0 << "";
    QTest::newRow("all") << 15 << "tl,tr,bl,br";
    QTest::newRow("left side") << 5 << "tl,bl";
    QTest::newRow("bottom right") << 8 << "br";
}

void TestPixmapUtilsPixels::roundedPath()
{
    QFETCH(int, corners);
    QFETCH(QString, rounded);
    const QRect rect(10, 20, 40, 30); // right 49, bottom 49
    const QPainterPath path = PixmapUtils::roundedPath(rect, 8, corners);
    QCOMPARE(path.boundingRect(), QRectF(10, 20, 40, 30));
    const QList<QPair<QString, QPointF>> probes = {
        {"tl", {10.5, 20.5}}, {"tr", {49.5, 20.5}}, {"bl", {10.5, 49.5}}, {"br", {49.5, 49.5}}};
    for (const auto &probe : probes)
        QVERIFY2(path.contains(probe.second) != rounded.contains(probe.first),
                 qPrintable(probe.first));
}

void TestPixmapUtilsPixels::roundedLogoSqueezesAWideSource()
{
    // 80 x 40: transparent top quarter, red left half, blue right half.
    const QPixmap logo = roundedLogo(sample(80, 40), QSize(40, 40), false);
    QCOMPARE(logo.size(), QSize(40, 40));
    QCOMPARE(logo.devicePixelRatio(), 1.0);
    QVERIFY(isRed(colourAt(logo, 10, 25)));
    QVERIFY(isBlue(colourAt(logo, 30, 25)));
    QCOMPARE(alphaAt(logo, 20, 5), 0); // the band, stretched to a quarter of the height
    QCOMPARE(alphaAt(logo, 1, 1), 0);  // cut to a circle
    const QPixmap ringed = roundedLogo(sample(80, 40), QSize(40, 40), true);
    QVERIFY(isWhite(colourAt(ringed, 20, 39))); // the ring below the picture
    QVERIFY(isRed(colourAt(ringed, 10, 25)));
}

void TestPixmapUtilsPixels::textLogoRingAndLetters()
{
    const QColor bg(0xb22222);
    const QPixmap logo =
        initialsLogo("ab cd", Qt::white, bg, QSize(40, 40), true, 0, 0, "Sans Serif");
    QCOMPARE(logo.size(), QSize(40, 40));
    QVERIFY(isWhite(colourAt(logo, 20, 0))); // the ring, 1 pixel at 40
    QCOMPARE(colourAt(logo, 20, 3), bg);
    const QRect letters = inkBounds(initialsLogo("ab cd", Qt::white, Qt::transparent, QSize(40, 40),
                                                 false, 0, 0, "Sans Serif"));
    QVERIFY(!letters.isEmpty());
    // Pixel size (40 + 0) x 0.4 = 16: capitals about 11 pixels high, centred.
    QVERIFY2(letters.height() >= 10 && letters.height() <= 13,
             qPrintable(QString::number(letters.height())));
    QVERIFY(qAbs(letters.center().y() - 19.5) <= 1.5);
    // Blanks and dashes only: the circle without a letter.
    const QPixmap empty =
        initialsLogo(" - ", Qt::white, Qt::transparent, QSize(40, 40), false, 0, 0, "Sans Serif");
    QVERIFY(inkBounds(empty).isEmpty());
}

void TestPixmapUtilsPixels::glyphLogosUseTheIconFont()
{
    QCOMPARE(QFontInfo(QFont("fontello")).family(), QString("fontello"));
    const QPixmap logo = glyphLogo(0xF0E80F, Qt::black, false, Qt::transparent, uiMetric(24));
    QCOMPARE(logo.size(), QSize(52, 52));
    QVERIFY(!inkBounds(logo, 128).isEmpty());
    const QPixmap byDefault = defaultGlyphLogo();
    QCOMPARE(byDefault.size(), QSize(52, 52));
    QVERIFY(isWhite(colourAt(byDefault, 26, 0)));
    QCOMPARE(colourAt(byDefault, 26, 4), QColor(0x47a9e9));

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    dumpGlyphLogos();
    QDir::setCurrent(previous);
    for (int i = 1; i <= 8; ++i) {
        const QImage dumped(dir.filePath(QString("%1.png").arg(i)));
        QCOMPARE(dumped.size(), QSize(52, 52));
    }
}

void TestPixmapUtilsPixels::notificationLogoGeometry()
{
    const QPixmap logo = notificationLogo(solid(40, 40, Qt::red), QSize(40, 40), "", QSize(16, 16),
                                          Qt::white, Qt::green, Qt::transparent);
    QCOMPARE(logo.size(), QSize(44, 44));
    // The avatar at (2, 2).
    QVERIFY(isRed(colourAt(logo, 2, 20)));
    QCOMPARE(alphaAt(logo, 1, 20), 0);
    QVERIFY(isRed(colourAt(logo, 20, 2)));
    QCOMPARE(alphaAt(logo, 20, 1), 0);
    // The badge in columns and rows 26 to 41.
    QVERIFY(isGreen(colourAt(logo, 26, 33)));
    QVERIFY(isGreen(colourAt(logo, 41, 33)));
    QVERIFY(isGreen(colourAt(logo, 33, 26)));
    QVERIFY(isGreen(colourAt(logo, 33, 41)));
    QVERIFY(isRed(colourAt(logo, 25, 33)));
    QCOMPARE(alphaAt(logo, 42, 33), 0);
    QCOMPARE(alphaAt(logo, 33, 42), 0);

    // A ring in its own colour around the badge.
    const QPixmap ringed = notificationLogo(solid(40, 40, Qt::red), QSize(40, 40), "",
                                            QSize(16, 16), Qt::white, Qt::green, Qt::blue);
    QVERIFY(isBlue(colourAt(ringed, 25, 33)));
    QVERIFY(isBlue(colourAt(ringed, 42, 33)));
}

void TestPixmapUtilsPixels::notificationBadgeTextOfTwoCharactersIsRaised()
{
    auto textTop = [](const QString &text) {
        const QPixmap pm = notificationLogo(QPixmap(), QSize(40, 40), text, QSize(20, 20),
                                            Qt::white, Qt::transparent, Qt::transparent);
        return inkBounds(pm, 100);
    };
    const QRect one = textTop("8");
    const QRect two = textTop("88");
    QVERIFY(!one.isEmpty() && !two.isEmpty());
    QCOMPARE(two.top(), one.top() - uiMetric(1));
    QVERIFY(qAbs(one.center().x() - two.center().x()) <= 1);
}

void TestPixmapUtilsPixels::onlineLogoDot()
{
    const QPixmap logo = onlineLogo(solid(40, 40, Qt::red), QSize(40, 40), Qt::green);
    QCOMPARE(logo.size(), QSize(40, 40));
    // g = 12: the dot spans (27, 27) to (38, 38), its 2-pixel white outline centred on
    // the edge, so it reaches the last row and column.
    QVERIFY(isGreen(colourAt(logo, 33, 33)));
    QVERIFY(isWhite(colourAt(logo, 33, 39)));
    QVERIFY(isWhite(colourAt(logo, 39, 33)));
    QVERIFY(isRed(colourAt(logo, 33, 25)));
    QVERIFY(isRed(colourAt(logo, 20, 39)));
    QVERIFY(isRed(colourAt(logo, 10, 10)));
}

void TestPixmapUtilsPixels::storeAndFindAvatar()
{
    const QPixmap picture = solid(4, 4, Qt::red);
    QVERIFY(findAvatar("ann", 1).isNull());
    QVERIFY(storeAvatar("ann", 1, QPixmap()).isNull());
    QVERIFY(findAvatar("ann", 1).isNull());
    QVERIFY(storeAvatar("ann", 1, picture).isNull());
    QCOMPARE(findAvatar("ann", 1).cacheKey(), picture.cacheKey());
    QCOMPARE(storeAvatar("ann", 1, solid(4, 4, Qt::blue)).cacheKey(), picture.cacheKey());
    QVERIFY(findAvatar("ann", 2).isNull());
}

void TestPixmapUtilsPixels::thumbnailSelectedIsZoomedAndOutlined()
{
    const QColor blue(0x386ab3);
    const QPixmap plain =
        roundedThumbnail(solid(100, 100, Qt::red), QSize(100, 100), 0, false, Qt::white, 1.0);
    const QPixmap selected =
        roundedThumbnail(sample(100, 100), QSize(100, 100), 0, true, Qt::white, 1.0);
    QCOMPARE(plain.size(), QSize(100, 100));
    QCOMPARE(selected.size(), QSize(100, 100));
    QVERIFY(isRed(colourAt(plain, 50, 1)));
    // Metric 4 outline, its inner half (2 pixels) inside the clip.
    QCOMPARE(colourAt(selected, 50, 0), blue);
    QCOMPARE(colourAt(selected, 50, 1), blue);
    QVERIFY(colourAt(selected, 50, 3) != blue);
    // Fitted into 110 x 110: the transparent band of the sample (a quarter, 27 rows)
    // starts 5 rows above the top, so the background shows down to about row 22.
    QCOMPARE(colourAt(selected, 30, 20), QColor(Qt::white));
    QVERIFY(isRed(colourAt(selected, 30, 24)));
}

void TestPixmapUtilsPixels::croppedThumbnailShowsTheMiddle_data()
{
    QTest::addColumn<QSize>("source");
    QTest::newRow("wide, scaled to the height") << QSize(200, 100);
    QTest::newRow("tall, scaled to the width") << QSize(100, 200);
    QTest::newRow("square, scaled by the height") << QSize(100, 100);
}

void TestPixmapUtilsPixels::croppedThumbnailShowsTheMiddle()
{
    QFETCH(QSize, source);
    const QPixmap thumb = roundedCroppedThumbnail(sample(source.width(), source.height()),
                                                  QSize(150, 150), 0, false, Qt::green, 1.0);
    QCOMPARE(thumb.size(), QSize(150, 150));
    // The picture fills the thumbnail's side; its middle column splits red and blue.
    QVERIFY(isRed(colourAt(thumb, 72, 140)));
    QVERIFY(isBlue(colourAt(thumb, 78, 140)));
    QVERIFY(isRed(colourAt(thumb, 0, 140)));
    QVERIFY(isBlue(colourAt(thumb, 149, 140)));
}

void TestPixmapUtilsPixels::videoThumbnailOverlays()
{
    const QPixmap withPlay = roundedVideoThumbnail(solid(100, 100, Qt::red), QSize(100, 100), 0,
                                                   false, true, 1.0, Qt::white);
    // The play mark: a white triangle on a dark disc, a quarter of the side, centred.
    QCOMPARE(colourAt(withPlay, 50, 50).lightness() > 200, true);
    QVERIFY(isRed(colourAt(withPlay, 50, 30)));
    QVERIFY(isRed(colourAt(withPlay, 3, 50)));
    const QPixmap withFrame = roundedVideoThumbnail(solid(100, 100, Qt::red), QSize(100, 100), 0,
                                                    false, false, 1.0, Qt::white);
    // The film strip darkens the edges; the middle stays the picture.
    QVERIFY(colourAt(withFrame, 3, 2).red() < 120);
    QVERIFY(isRed(colourAt(withFrame, 50, 50)));
}

void TestPixmapUtilsPixels::roundedRectPixmapCornersShowBackground()
{
    const QPixmap pm =
        roundedRectPixmap(solid(200, 100, Qt::red), QSize(100, 100), 10, Qt::blue, 0, 1.0);
    QCOMPARE(pm.size(), QSize(100, 50)); // the fitted picture's size
    QVERIFY(isBlue(colourAt(pm, 0, 0)));
    QVERIFY(isBlue(colourAt(pm, 99, 49)));
    QVERIFY(isRed(colourAt(pm, 50, 25)));
    QVERIFY(isRed(colourAt(pm, 0, 25)));
}

void TestPixmapUtilsPixels::commentPictureCheckerboardAndCorners()
{
    const QColor grey(0xdfdfdf);
    // 40 x 30 in a 100 x 100 box; the canvas is metric 2 narrower: 98 x 100. The picture
    // lies at (29, 35); its top quarter (7 rows) is transparent.
    const QPixmap pm =
        commentPicture(sample(40, 30), QSize(100, 100), QSize(300, 300), 10, 15, 1.0, Qt::green);
    QCOMPARE(pm.size(), QSize(98, 100));
    QCOMPARE(alphaAt(pm, 0, 0), 0);
    QVERIFY(isGreen(colourAt(pm, 10, 50)));
    QVERIFY(isGreen(colourAt(pm, 28, 50)));
    QVERIFY(isRed(colourAt(pm, 29, 50)));
    QVERIFY(isBlue(colourAt(pm, 68, 50)));
    QVERIFY(isGreen(colourAt(pm, 69, 50)));
    // Checkerboard cells of 6 pixels from the canvas origin: (30, 36) is in cell (5, 6),
    // white; (36, 36) in cell (6, 6), grey.
    QCOMPARE(colourAt(pm, 30, 36), QColor(Qt::white));
    QCOMPARE(colourAt(pm, 36, 36), grey);

    const QPixmap square =
        commentPicture(sample(40, 30), QSize(100, 100), QSize(300, 300), 10, 0, 1.0, Qt::green);
    QVERIFY(isGreen(colourAt(square, 0, 0)));
    const QPixmap left =
        commentPicture(sample(40, 30), QSize(100, 100), QSize(300, 300), 10, 5, 1.0, Qt::green);
    QCOMPARE(alphaAt(left, 0, 0), 0);
    QCOMPARE(alphaAt(left, 0, 99), 0);
    QVERIFY(isGreen(colourAt(left, 97, 0)));
    QVERIFY(isGreen(colourAt(left, 97, 99)));
}

void TestPixmapUtilsPixels::rotatedPixmap()
{
    const QPixmap source = solid(40, 20, Qt::red);
    const QPixmap turned = PixmapUtils::rotatedPixmap(source, false, 0, 90);
    QCOMPARE(turned.size(), QSize(40, 20));
    QCOMPARE(inkBounds(turned), QRect(10, 0, 20, 20));
    QCOMPARE(alphaAt(turned, 10, 0), 255);
    QCOMPARE(alphaAt(turned, 29, 19), 255);
    QCOMPARE(image(PixmapUtils::rotatedPixmap(source, false, 0, 0)), image(source));

    QPixmap highDensity = solid(40, 20, Qt::red);
    highDensity.setDevicePixelRatio(2);
    const QPixmap turnedHigh = PixmapUtils::rotatedPixmap(highDensity, true, 0, 90);
    QCOMPARE(turnedHigh.size(), QSize(40, 20));
    QCOMPARE(turnedHigh.devicePixelRatio(), 2.0);
    QCOMPARE(inkBounds(turnedHigh), QRect(10, 0, 20, 20));
}

void TestPixmapUtilsPixels::spinnerArc()
{
    const QPixmap arc = PixmapUtils::spinnerArc(QSize(28, 28), 0, 0, 1.0);
    QCOMPARE(arc.size(), QSize(28, 28));
    // Pen 4 wide on the circle of (2, 2, 24, 24).
    QCOMPARE(alphaAt(arc, 1, 14), 255);
    QCOMPARE(alphaAt(arc, 14, 1), 255);
    QCOMPARE(alphaAt(arc, 14, 14), 0);
    QCOMPARE(alphaAt(arc, 7, 14), 0);
    // The 60 degree gap clockwise below three o'clock.
    QCOMPARE(alphaAt(arc, 24, 20), 0);
    const QPixmap turned = PixmapUtils::spinnerArc(QSize(28, 28), 90, 0, 1.0);
    QCOMPARE(alphaAt(turned, 24, 20), 255);
    QCOMPARE(alphaAt(turned, 8, 24), 0);
}

void TestPixmapUtilsPixels::awesomeIconWithMarginsAtRatio2()
{
    const QPixmap icon = awesomeIcon(0xF188, 16, Qt::black, QMargins(2, 2, 2, 2), 0, 2.0);
    QCOMPARE(icon.size(), QSize(40, 40));
    QCOMPARE(icon.devicePixelRatio(), 2.0);
    const QPixmap bare = awesomeIcon(0xF188, 16, Qt::black, QMargins(), 0, 2.0);
    QCOMPARE(bare.size(), QSize(32, 32));
    QVERIFY(!inkBounds(bare).isEmpty());
    // The glyph from pixel (4, 4), nothing in the margins.
    QCOMPARE(image(icon).copy(4, 4, 32, 32), image(bare));
    QVERIFY(QRect(4, 4, 32, 32).contains(inkBounds(icon)));
}

void TestPixmapUtilsPixels::trimHandles()
{
    const QColor grip(0x303030);
    const QPixmap left = trimHandleIcon(QSize(15, 30), true, Qt::white);
    const QPixmap right = trimHandleIcon(QSize(15, 30), false, Qt::white);
    QCOMPARE(left.size(), QSize(15, 30));
    QCOMPARE(alphaAt(left, 0, 0), 0);
    QCOMPARE(alphaAt(left, 14, 0), 255);
    QCOMPARE(alphaAt(right, 0, 0), 255);
    QCOMPARE(alphaAt(right, 14, 0), 0);
    // hw 7, hh 15, g 1: the grip from column 6, 2 wide, rows 7 to 21.
    QCOMPARE(colourAt(left, 7, 15), grip);
    QCOMPARE(colourAt(left, 7, 4), QColor(Qt::white));
}

void TestPixmapUtilsPixels::pagerButtons_data()
{
    QTest::addColumn<bool>("previousHot");
    QTest::addColumn<bool>("nextHot");
    QTest::addColumn<int>("disabledSide");
    QTest::addColumn<QColor>("leftFill");
    QTest::addColumn<QColor>("rightFill");
    QTest::addColumn<int>("leftArrow");
    QTest::addColumn<int>("rightArrow");
    const QColor white(Qt::white), hot(0xe0e0e0), off(0xf9f9f9);
    QTest::newRow("disabled wins over hot") << true << false << 1 << off << white << 0xac << 0x65;
    QTest::newRow("next hot") << false << true << 0 << white << hot << 0x65 << 0x65;
    QTest::newRow("next disabled") << true << true << 2 << hot << off << 0x65 << 0xac;
    QTest::newRow("other side value") << false << false << 3 << white << white << 0x65 << 0x65;
}

void TestPixmapUtilsPixels::pagerButtons()
{
    QFETCH(bool, previousHot);
    QFETCH(bool, nextHot);
    QFETCH(int, disabledSide);
    QFETCH(QColor, leftFill);
    QFETCH(QColor, rightFill);
    QFETCH(int, leftArrow);
    QFETCH(int, rightArrow);
    const QPixmap pm = PixmapUtils::pagerButtons(previousHot, nextHot, disabledSide, 0, 1.0);
    QCOMPARE(pm.size(), QSize(200, 40));
    QCOMPARE(colourAt(pm, 20, 20), leftFill);
    QCOMPARE(colourAt(pm, 180, 20), rightFill);
    QCOMPARE(darkest(pm, QRect(20, 5, 60, 30)), leftArrow);
    QCOMPARE(darkest(pm, QRect(120, 5, 60, 30)), rightArrow);
    QCOMPARE(colourAt(pm, 100, 20), QColor(Qt::darkGray)); // the divider
}

void TestPixmapUtilsPixels::svgIconSizes()
{
    const QPixmap derived = svgIcon(m_fullSvg, QSize(-1, 24), 0, 1.0);
    QCOMPARE(derived.size(), QSize(48, 24));
    // Rendered one logical pixel short of the full width and height.
    QCOMPARE(alphaAt(derived, 46, 22), 255);
    QCOMPARE(alphaAt(derived, 47, 10), 0);
    QCOMPARE(alphaAt(derived, 10, 23), 0);
    const QPixmap fromWidth = svgIcon(m_fullSvg, QSize(24, -1), 0, 1.0);
    QCOMPARE(fromWidth.size(), QSize(24, 12));
    const QPixmap doubled = svgIcon(m_fullSvg, QSize(-1, 24), 0, 2.0);
    QCOMPARE(doubled.size(), QSize(96, 48));
    QCOMPARE(doubled.devicePixelRatio(), 2.0);
    QCOMPARE(alphaAt(doubled, 93, 45), 255);
    QCOMPARE(alphaAt(doubled, 94, 20), 0);
}

void TestPixmapUtilsPixels::svgPixmapMarginClamp()
{
    const QPixmap clamped = svgPixmap(m_fullSvg, QSize(20, 40), 30, 0, 1.0);
    const QPixmap none = svgPixmap(m_fullSvg, QSize(20, 40), 0, 0, 1.0);
    QCOMPARE(clamped.cacheKey(), none.cacheKey());
    const QPixmap margin = svgPixmap(m_fullSvg, QSize(20, 40), 8, 0, 1.0);
    QCOMPARE(margin.size(), QSize(20, 40));
    // 12 x 32 stretched, left (0 + 19) / 2 - 6 = 3, top (0 + 39) / 2 - 16 = 3.
    QCOMPARE(inkBounds(margin, 128), QRect(3, 3, 12, 32));
}

void TestPixmapUtilsPixels::svgLogoOnWhiteDisc()
{
    const QPixmap logo = svgLogo(":/assets/images/company.svg", QSize(40, 40), 0, 2.0);
    QCOMPARE(logo.size(), QSize(40, 40));
    QCOMPARE(logo.devicePixelRatio(), 2.0);
    QCOMPARE(alphaAt(logo, 0, 0), 0);
    // The disc, about 70 % of the side, and the picture inside it.
    QCOMPARE(alphaAt(logo, 20, 4), 0);
    QVERIFY(isWhite(colourAt(logo, 20, 8)));
    const QImage img = image(logo);
    QRect picture;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qBlue(img.pixel(x, y)) > qRed(img.pixel(x, y)) + 60)
                picture |= QRect(x, y, 1, 1);
    QVERIFY(!picture.isEmpty());
    QVERIFY2(QRect(10, 10, 20, 20).contains(picture), qPrintable(QString("%1,%2 %3x%4")
                                                                     .arg(picture.x())
                                                                     .arg(picture.y())
                                                                     .arg(picture.width())
                                                                     .arg(picture.height())));
}

void TestPixmapUtilsPixels::audioWave()
{
    const QColor colour(Qt::black);
    const QPixmap wave = audioWavePixmap({0, 128, 0, 64, 0, 128}, QSize(180, 27), colour, 2);
    QCOMPARE(wave.size(), QSize(9, 28));
    QCOMPARE(wave.devicePixelRatio(), 1.0);
    QCOMPARE(alphaAt(wave, 0, 1), 255);
    QCOMPARE(alphaAt(wave, 1, 26), 255);
    QCOMPARE(alphaAt(wave, 2, 14), 0);
    QVERIFY(qAbs(alphaAt(wave, 3, 14) - 102) <= 1);
    QVERIFY(qAbs(alphaAt(wave, 6, 14) - 102) <= 1);
    // 64 of 128: half the height, rows 7 to 21.
    QCOMPARE(alphaAt(wave, 3, 4), 0);
    QVERIFY(qAbs(alphaAt(wave, 6, 4) - 102) <= 1);
    // Nothing is kept.
    QCOMPARE(ImageDownloader::pixmapCache().count(), 0);
    // Values above 128 draw the full height, as 128 does.
    QCOMPARE(image(audioWavePixmap({0, 100000}, QSize(10, 20), colour, 0)),
             image(audioWavePixmap({0, 128}, QSize(10, 20), colour, 0)));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPixmapUtilsPixels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pixmaputils_pixels.moc"

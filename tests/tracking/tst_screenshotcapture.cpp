// Screenshots of a real X server (3840x1080, started by the test's wrapper) showing a
// known pattern: size, pattern, trail, cursor, JPEG and EXIF as exiftool reads them.
#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "settings/options.h"
#include "settingshome.h"
#include "tracking/cursorposbuffer.h"
#include "tracking/screenshot.h"
#include "tracking/uiohookworker.h"

#include "processrunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace {
const QColor bandColours[8] = {Qt::red,  Qt::green,   Qt::blue,  Qt::yellow,
                               Qt::cyan, Qt::magenta, Qt::black, Qt::gray};

// Eight vertical colour bands over the upper half, white below.
class PatternWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
        const int band = width() / 8;
        for (int i = 0; i < 8; ++i)
            p.fillRect(i * band, 0, band, height() / 2, bandColours[i]);
    }
};

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// The darkest green channel in a box: red on white lowers green, black lowers all.
int minGreen(const QImage &image, const QRect &box)
{
    int least = 255;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            least = qMin(least, qGreen(image.pixel(x, y)));
    return least;
}

QString exiftool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), args);
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestScreenshotCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void wideDesktopWithTrail();
    void cursorWhereThePointerIs();
    void noScreenInFourTries();
    void trailFadesIn();
    void cursorScalesWithScreenHeight_data();
    void cursorScalesWithScreenHeight();
    void negativeDesktopOrigin();
    void hugeTrailIsBounded();
    void heightOptionBelowOneKeepsDefault();

private:
    QImage capture(Screenshot *shot);
    void movePointer(const QPoint &to);

    SettingsHome m_home;
    PatternWindow m_window;
};

void TestScreenshotCapture::initTestCase()
{
    Q_INIT_RESOURCE(tavo_assets);
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty());
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 3840, 1080));
    m_window.setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    m_window.setGeometry(0, 0, 3840, 1080);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    QTest::qWait(200);
}

void TestScreenshotCapture::cleanup()
{
    setScreenListSource({});
    Globals::instance()->options()->setScreenshotHeight(480);
}

void TestScreenshotCapture::movePointer(const QPoint &to)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    QVERIFY(p.waitForFinished(5000));
    QTRY_COMPARE(QCursor::pos(), to);
}

QImage TestScreenshotCapture::capture(Screenshot *shot)
{
    const QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
    if (!shot->takeScreenShot(at))
        return QImage();
    if (shot->dateTime() != at)
        return QImage();
    return QImage::fromData(shot->screenshot(), "JPEG");
}

void TestScreenshotCapture::wideDesktopWithTrail()
{
    movePointer(QPoint(100, 1000));
    CursorPosBuffer trail(nullptr);
    trail.start();
    // A horizontal trail across the white half, oldest on the left.
    for (int i = 0; i <= 16; ++i)
        emit UiohookWorker::instance()->mouseMoved(QPoint(200 + i * 200, 800));
    Screenshot shot(&trail);
    const QImage jpeg = capture(&shot);
    QVERIFY(!jpeg.isNull());
    QCOMPARE(jpeg.size(), QSize(1707, 480));
    QCOMPARE(shot.image().size(), QSize(1707, 480));
    QVERIFY(shot.screenshot().startsWith("\xFF\xD8"));
    QVERIFY(trail.takePositions().isEmpty()); // the capture stopped the buffer

    const double k = 480.0 / 1080.0;
    for (int band = 0; band < 8; ++band) {
        const QPoint centre(int((band * 480 + 240) * k), int(270 * k));
        QVERIFY2(near(jpeg.pixelColor(centre), bandColours[band]),
                 qPrintable(QString::number(band)));
    }
    QVERIFY(near(jpeg.pixelColor(int(2000 * k), int(1000 * k)), Qt::white));

    // Oldest segment (alpha 0..15) hardly shows; the newest (225..240) is clearly red.
    const int y = int(800 * k);
    const int oldest = minGreen(jpeg, QRect(int(280 * k), y - 3, 3, 7));
    const int newest = minGreen(jpeg, QRect(int(3280 * k), y - 3, 3, 7));
    QVERIFY2(oldest > 200, qPrintable(QString::number(oldest)));
    QVERIFY2(newest < 150, qPrintable(QString::number(newest)));
    QVERIFY(oldest - newest > 80);
    // The cursor sits at the trail's newest point, not where the pointer is.
    const QPoint tip = QPoint(3400, 800) * k;
    QVERIFY(minGreen(jpeg, QRect(tip + QPoint(1, 2), QSize(4, 6))) < 100);
    QVERIFY(minGreen(jpeg, QRect(QPoint(100, 1000) * k + QPoint(1, 2), QSize(4, 6))) > 200);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.jpg"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(shot.screenshot());
    out.close();
    const QString tags = exiftool({QStringLiteral("-s"), QStringLiteral("-DateTimeOriginal"),
                                   QStringLiteral("-Software"), file});
    QVERIFY2(tags.contains(QStringLiteral("Software                        : Tavo ") +
                           Globals::versionAndOs()),
             qPrintable(tags));
    const QRegularExpression date(QStringLiteral("DateTimeOriginal\\s+: (\\S+ \\S+)"));
    const QRegularExpressionMatch m = date.match(tags);
    QVERIFY2(m.hasMatch(), qPrintable(tags));
    const QDateTime stamped =
        QDateTime::fromString(m.captured(1), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    QVERIFY(qAbs(stamped.secsTo(QDateTime::currentDateTime())) < 60);
    const QString validation = exiftool(
        {QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"), file});
    QVERIFY2(!validation.contains(QStringLiteral("Error")), qPrintable(validation));
    QVERIFY2(!validation.contains(QStringLiteral("Warning")), qPrintable(validation));
    QVERIFY2(validation.contains(QStringLiteral("Validate                        : OK")),
             qPrintable(validation));
    const QString size = exiftool({QStringLiteral("-s3"), QStringLiteral("-ExifImageWidth"),
                                   QStringLiteral("-ExifImageHeight"), file});
    const QImage decoded = QImage::fromData(shot.screenshot(), "JPEG");
    QCOMPARE(size.trimmed(), QStringLiteral("%1\n%2").arg(decoded.width()).arg(decoded.height()));
}

void TestScreenshotCapture::cursorWhereThePointerIs()
{
    const QPoint pointer(1000, 900);
    movePointer(pointer);
    Screenshot shot; // no trail buffer: the cursor goes where the pointer is
    const QImage jpeg = capture(&shot);
    QVERIFY(!jpeg.isNull());
    const double k = 480.0 / 1080.0;
    QVERIFY(minGreen(jpeg, QRect(pointer * k + QPoint(1, 2), QSize(4, 6))) < 100);
    QVERIFY(minGreen(jpeg, QRect(QPoint(3000, 900) * k, QSize(10, 10))) > 200);
}

void TestScreenshotCapture::noScreenInFourTries()
{
    setScreenListSource([] { return QList<ScreenFacts>(); });
    QTest::ignoreMessage(QtInfoMsg, "Screenshot: can't get screen, retrying...");
    QTest::ignoreMessage(QtInfoMsg, "Screenshot: can't get screen, retrying...");
    QTest::ignoreMessage(QtInfoMsg, "Screenshot: can't get screen, retrying...");
    QTest::ignoreMessage(QtInfoMsg, "Screenshot: can't get screen :(");
    Screenshot shot;
    QVERIFY(!shot.takeScreenShot(QDateTime::currentDateTimeUtc()));
    QVERIFY(shot.screenshot().isEmpty());
    QVERIFY(shot.image().isNull());
}

void TestScreenshotCapture::trailFadesIn()
{
    // Five points 100 px apart on a transparent picture: four segments whose alpha
    // rises 0-51, 51-102, 102-153, 153-204. Mid-segment alpha lies half way.
    QImage picture(600, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QList<QPoint> trail{{50, 50}, {150, 50}, {250, 50}, {350, 50}, {450, 50}};
    Screenshot::drawTrailAndCursor(&picture, QPoint(0, 0), trail, QPoint(500, 150));
    const int expected[4] = {25, 76, 127, 178};
    for (int i = 0; i < 4; ++i) {
        const int x = 100 + i * 100;
        const int alpha = qMax(qAlpha(picture.pixel(x, 49)), qAlpha(picture.pixel(x, 50)));
        QVERIFY2(qAbs(alpha - expected[i]) <= 8, qPrintable(QString("%1: %2").arg(i).arg(alpha)));
        QCOMPARE(qGreen(picture.pixel(x, 50)), 0);
    }
    // Nothing at the pointer: with a trail the cursor sits on its newest point.
    QCOMPARE(qAlpha(picture.pixel(505, 160)), 0);
    const int m = uiMetric(2);
    QVERIFY(qAlpha(picture.pixel(450 - m + 2, 50 - m + 6)) > 200);
}

void TestScreenshotCapture::cursorScalesWithScreenHeight_data()
{
    // The picture's visible part, scaled by screen height / 1080.
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<double>("scale");
    QTest::newRow("1080") << 1080 << 1.0;
    QTest::newRow("2160") << 2160 << 2.0;
    QTest::newRow("720") << 720 << 2.0 / 3.0;
}

void TestScreenshotCapture::cursorScalesWithScreenHeight()
{
    QFETCH(int, screenHeight);
    QFETCH(double, scale);
    QImage cursor(QStringLiteral(":/assets/images/arrow_cursor.png"));
    QVERIFY(!cursor.isNull());
    QRect visible;
    for (int y = 0; y < cursor.height(); ++y)
        for (int x = 0; x < cursor.width(); ++x)
            if (qAlpha(cursor.pixel(x, y)) > 0)
                visible |= QRect(x, y, 1, 1);
    const int width = qRound(visible.right() * scale) + 1;
    const int height = qRound(visible.bottom() * scale) + 1;
    setScreenListSource([screenHeight] {
        ScreenFacts f;
        f.screen = reinterpret_cast<QScreen *>(quintptr(0x10));
        f.geometry = QRect(0, 0, 3840, screenHeight);
        f.availableGeometry = f.geometry;
        return QList<ScreenFacts>{f};
    });
    QImage picture(300, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    Screenshot::drawTrailAndCursor(&picture, QPoint(0, 0), {}, QPoint(100, 100));
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    const int m = uiMetric(2);
    QVERIFY2(qAbs(box.left() - (100 - m)) <= 1, qPrintable(QString::number(box.left())));
    QVERIFY2(qAbs(box.right() + 1 - box.left() - width) <= 2,
             qPrintable(QString::number(box.width())));
    QVERIFY2(qAbs(box.bottom() + 1 - box.top() - height) <= 2,
             qPrintable(QString::number(box.height())));
}

void TestScreenshotCapture::negativeDesktopOrigin()
{
    // A desktop whose left screen starts at -1920: desktop point (-1800, 40) lands at
    // picture point (120, 40).
    QImage picture(3840, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QList<QPoint> trail{{-1900, 40}, {-1850, 40}, {-1800, 40}, {-1750, 40}};
    Screenshot::drawTrailAndCursor(&picture, QPoint(-1920, 0), trail, QPoint(0, 0));
    QVERIFY(qAlpha(picture.pixel(145, 40)) > 0);
    QCOMPARE(qAlpha(picture.pixel(1945, 40)), 0);
}

void TestScreenshotCapture::hugeTrailIsBounded()
{
    CursorPosBuffer trail(nullptr);
    trail.start();
    for (int i = 0; i < 100000; ++i)
        emit UiohookWorker::instance()->mouseMoved(QPoint(i % 3800, 600 + (i / 3800) * 10));
    Screenshot shot(&trail);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!capture(&shot).isNull());
    // A guard against drawing the whole trail; the bound grows with the machine's time scale.
    QVERIFY2(timer.elapsed() < scaledMs(5000), qPrintable(QString::number(timer.elapsed())));
}

void TestScreenshotCapture::heightOptionBelowOneKeepsDefault()
{
    Globals::instance()->options()->setScreenshotHeight(0);
    Screenshot shot;
    QCOMPARE(capture(&shot).size(), QSize(1707, 480));
    Globals::instance()->options()->setScreenshotHeight(240);
    const QSize small = capture(&shot).size();
    QCOMPARE(small.height(), 240);
    QVERIFY(qAbs(small.width() - 3840.0 * 240 / 1080) < 1.0);
}

TAVO_TEST_MAIN(TestScreenshotCapture)
#include "tst_screenshotcapture.moc"

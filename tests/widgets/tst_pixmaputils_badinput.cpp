// What the builders give for bad input: the null or empty results, without a division
// by zero, a Qt warning or a crash.
#include "api/imagedownloader.h"
#include "api/pixmapcache.h"
#include "picturetestkit.h"
#include "widgets/pixmaputils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace PictureTestKit;
using namespace PixmapUtils;

class TestPixmapUtilsBadInput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Qt Svg reports a file it cannot read on its own category; nothing else may warn.
    void cleanup() { QCOMPARE(takeWarnings(true), QStringList()); }
    void badInput_data();
    void badInput();
    void thinSourcesAreCutFirst_data();
    void thinSourcesAreCutFirst();

private:
    QTemporaryDir m_dir;
    QString m_fullSvg, m_brokenSvg, m_emptyViewBoxSvg, m_missingSvg;
};

void TestPixmapUtilsBadInput::initTestCase()
{
    setUp();
    QVERIFY(m_dir.isValid());
    m_fullSvg = writeFile(m_dir, "full.svg",
                          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 48 24'>"
                          "<rect width='48' height='24' fill='#ff0000'/></svg>");
    m_brokenSvg = writeFile(m_dir, "broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
    m_emptyViewBoxSvg = writeFile(m_dir, "flat.svg",
                                  "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 0 24'>"
                                  "<rect width='10' height='10'/></svg>");
    m_missingSvg = m_dir.filePath("missing.svg");
}

void TestPixmapUtilsBadInput::init()
{
    ImageDownloader::pixmapCache().clear();
    takeWarnings();
}

void TestPixmapUtilsBadInput::badInput_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("expected"); // "null", "transparent" or "drawn"
    const QStringList cases = {
        "rotatedPixmap null source|null",
        "spinnerArc zero size|null",
        "spinnerArc negative size|null",
        "awesomeIcon size 0|null",
        "awesomeIcon ratio 0|null",
        "rotatedBugIcon size 0|null",
        "trimHandleIcon zero width|null",
        "pagerButtons ratio -1|null",
        "svgIcon missing, width from view box|null",
        "svgIcon missing, given size|transparent",
        "svgIcon broken|transparent",
        "svgIcon zero-width view box, width from it|null",
        "svgIcon zero-width view box, height from it|null",
        "svgPixmap missing|transparent",
        "svgPixmap size 0|null",
        "svgLogo missing|drawn",
        "svgLogo size 0|null",
        "audioWave no values|null",
        "audioWave one value|null",
        "audioWave height 0|null",
        "textLogo size 0|null",
        "textLogo too small for a font|drawn",
        "notificationLogo null avatar, badge 0|null",
        "notificationLogo size 0|null",
        "roundedLogo null source|transparent",
        "roundedLogo size -1|null",
        "iconOnCircle null icon|drawn",
        "onlineLogo null avatar|drawn",
        "roundedRectPixmap null source|null",
        "roundedThumbnail null source|drawn",
        "roundedThumbnail size 0|null",
        "roundedVideoThumbnail null source|drawn",
        "commentPicture null source|drawn",
        "commentPicture no box|null",
        "commentPicture ratio 0|null",
    };
    for (int i = 0; i < cases.size(); ++i) {
        const QStringList parts = cases.at(i).split('|');
        QTest::newRow(qPrintable(parts.at(0))) << i << parts.at(1);
    }
}

void TestPixmapUtilsBadInput::badInput()
{
    QFETCH(int, which);
    QFETCH(QString, expected);
    const QSize s(24, 24);
    const QColor c(Qt::red);
    QPixmap pm;
    switch (which) {
    case 0:
        pm = PixmapUtils::rotatedPixmap(QPixmap(), true, 0, 30);
        break;
    case 1:
        pm = PixmapUtils::spinnerArc(QSize(0, 0), 0, 0, 1);
        break;
    case 2:
        pm = PixmapUtils::spinnerArc(QSize(-5, 10), 0, 0, 1);
        break;
    case 3:
        pm = awesomeIcon(0xF188, 0, c, QMargins(), 0, 1);
        break;
    case 4:
        pm = awesomeIcon(0xF188, 16, c, QMargins(), 0, 0);
        break;
    case 5:
        pm = rotatedBugIcon('x', QSize(0, 0), c, 0, 0, 1);
        break;
    case 6:
        pm = trimHandleIcon(QSize(0, 30), true, c);
        break;
    case 7:
        pm = PixmapUtils::pagerButtons(false, false, 0, 0, -1);
        break;
    case 8:
        pm = svgIcon(m_missingSvg, QSize(-1, 24), 0, 1);
        break;
    case 9:
        pm = svgIcon(m_missingSvg, s, 0, 1);
        break;
    case 10:
        pm = svgIcon(m_brokenSvg, s, 0, 1);
        break;
    case 11:
        pm = svgIcon(m_emptyViewBoxSvg, QSize(-1, 24), 0, 1);
        break;
    case 12:
        pm = svgIcon(m_emptyViewBoxSvg, QSize(24, -1), 0, 1);
        break;
    case 13:
        pm = svgPixmap(m_missingSvg, s, 2, 0, 1);
        break;
    case 14:
        pm = svgPixmap(m_fullSvg, QSize(0, 24), 0, 0, 1);
        break;
    case 15:
        pm = svgLogo(m_missingSvg, QSize(40, 40), 0, 1);
        break;
    case 16:
        pm = svgLogo(m_fullSvg, QSize(0, 0), 0, 1);
        break;
    case 17:
        pm = audioWavePixmap({}, s, c, 0);
        break;
    case 18:
        pm = audioWavePixmap({5}, s, c, 0);
        break;
    case 19:
        pm = audioWavePixmap({5, 5}, QSize(10, 0), c, 0);
        break;
    case 20:
        pm = textLogo("A", c, c, QSize(0, 0), false, 0, 0, "Sans Serif");
        break;
    case 21:
        pm = textLogo("A", c, c, QSize(2, 2), false, 0, 0, "Sans Serif");
        break;
    case 22:
        pm = notificationLogo(QPixmap(), QSize(0, 40), "1", QSize(), c, c, c);
        break;
    case 23:
        pm = notificationLogo(QPixmap(), QSize(0, 0), "1", s, c, c, c);
        break;
    case 24:
        pm = roundedLogo(QPixmap(), QSize(40, 40), false);
        break;
    case 25:
        pm = roundedLogo(solid(4, 4, c), QSize(-1, -1), false);
        break;
    case 26:
        pm = iconOnCircle(QPixmap(), s, c);
        break;
    case 27:
        pm = onlineLogo(QPixmap(), s, c);
        break;
    case 28:
        pm = roundedRectPixmap(QPixmap(), s, 4, c, 0, 1);
        break;
    case 29:
        pm = roundedThumbnail(QPixmap(), s, 4, true, c, 1);
        break;
    case 30:
        pm = roundedThumbnail(solid(4, 4, c), QSize(0, 0), 4, true, c, 1);
        break;
    case 31:
        pm = roundedVideoThumbnail(QPixmap(), s, 4, false, true, 1, c);
        break;
    case 32:
        pm = commentPicture(QPixmap(), QSize(50, 40), QSize(300, 30), 4, 15, 1, c);
        break;
    case 33:
        pm = commentPicture(QPixmap(), QSize(), QSize(), 4, 15, 1, c);
        break;
    case 34:
        pm = commentPicture(solid(4, 4, c), QSize(50, 40), QSize(300, 300), 4, 15, 0, c);
        break;
    default:
        QFAIL("no such case");
    }
    if (expected == "null") {
        QVERIFY(pm.isNull());
        QCOMPARE(ImageDownloader::pixmapCache().count(), 0);
    } else if (expected == "transparent") {
        QVERIFY(!pm.isNull());
        QVERIFY(inkBounds(pm).isEmpty());
    } else {
        QVERIFY(!pm.isNull());
        QVERIFY(!inkBounds(pm).isEmpty());
    }
    if (which == 32) // the background of the minimum box, clamped to the maximum
        QCOMPARE(pm.size(), QSize(48, 30));
}

namespace {
qint64 peakKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

// A very thin source in a square box: the cropped thumbnails cut the middle first,
// so no intermediate picture is larger than the box; the middle shows the source.
void TestPixmapUtilsBadInput::thinSourcesAreCutFirst_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<bool>("video");
    for (const QSize &size : {QSize(4000, 1), QSize(20000, 1), QSize(1, 100000)}) {
        const QByteArray name =
            QByteArray::number(size.width()) + "x" + QByteArray::number(size.height());
        QTest::newRow(name + " cropped") << size << false;
        QTest::newRow(name + " video") << size << true;
    }
}

void TestPixmapUtilsBadInput::thinSourcesAreCutFirst()
{
    QFETCH(QSize, source);
    QFETCH(bool, video);
    const QPixmap thin = solid(source.width(), source.height(), QColor(0, 200, 0));
    const QSize box(200, 200);
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    refs.close();
    const qint64 before = peakKiB();
    QElapsedTimer timer;
    timer.start();
    for (const bool selected : {false, true}) {
        const QPixmap pm = video ? roundedVideoThumbnail(thin, box, 4, selected, true, 1, Qt::black)
                                 : roundedCroppedThumbnail(thin, box, 4, selected, Qt::black, 1);
        QCOMPARE(pm.size(), box);
        QCOMPARE(colourAt(pm, 100, 20), QColor(0, 200, 0));
    }
    const qint64 grown = peakKiB() - before;
    qInfo("%lld ms, peak resident growth %lld KiB", timer.elapsed(), grown);
    QVERIFY2(grown < 50 * 1024, qPrintable(QString::number(grown)));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPixmapUtilsBadInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pixmaputils_badinput.moc"

#include "capture_frame/capturefilename.h"
#include "capture_frame/selectiongeometry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace sg = selectiongeometry;

// The overlay's selection arithmetic and the capture file names, without a display.
class TestSelectionGeometry : public QObject
{
    Q_OBJECT

private slots:
    void handles_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("kind");
        // Selection (100,100) 300x200; its frame runs from 98 to 401 and 301; handles of 9.
        QTest::newRow("top-left") << QPoint(98, 98) << int(sg::TopLeft);
        QTest::newRow("top-left edge of its square") << QPoint(94, 94) << int(sg::TopLeft);
        QTest::newRow("just outside the square") << QPoint(93, 98) << int(sg::None);
        QTest::newRow("top-right") << QPoint(401, 98) << int(sg::TopRight);
        QTest::newRow("bottom-left") << QPoint(98, 301) << int(sg::BottomLeft);
        QTest::newRow("bottom-right") << QPoint(401, 301) << int(sg::BottomRight);
        QTest::newRow("left edge") << QPoint(98, 200) << int(sg::LeftEdge);
        QTest::newRow("right edge") << QPoint(401, 200) << int(sg::RightEdge);
        QTest::newRow("top edge") << QPoint(250, 98) << int(sg::TopEdge);
        QTest::newRow("bottom edge") << QPoint(250, 301) << int(sg::BottomEdge);
        QTest::newRow("inside is the caller's") << QPoint(250, 200) << int(sg::None);
    }

    void handles()
    {
        QFETCH(QPoint, point);
        QFETCH(int, kind);
        const QRect selection(100, 100, 300, 200);
        QCOMPARE(sg::handleAt(selection.adjusted(-2, -2, 2, 2), selection.size(), 9, point), kind);
    }

    void drags_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("result");
        const QRect s(100, 100, 300, 200);
        QTest::newRow("move") << int(sg::Inside) << QPoint(60, 70) << s.translated(10, 20);
        QTest::newRow("bottom-right grows")
            << int(sg::BottomRight) << QPoint(60, 70) << QRect(QPoint(100, 100), QPoint(409, 319));
        QTest::newRow("left past right flips")
            << int(sg::LeftEdge) << QPoint(450, 50) << QRect(QPoint(399, 100), QPoint(500, 299));
        QTest::newRow("none keeps") << int(sg::None) << QPoint(0, 0) << s;
    }

    void drags()
    {
        QFETCH(int, kind);
        QFETCH(QPoint, to);
        QFETCH(QRect, result);
        QCOMPARE(sg::dragRect(kind, QRect(100, 100, 300, 200), QPoint(50, 50), to), result);
    }

    void liveRectangles()
    {
        QCOMPARE(sg::liveRect({100, 100}, {399, 299}, false), QRect(100, 100, 300, 200));
        QCOMPARE(sg::liveRect({100, 100}, {400, 250}, true), QRect(100, 100, 301, 301));
        // Up and left of the anchor, and a square there too.
        QCOMPARE(sg::liveRect({100, 100}, {50, 80}, true), QRect(QPoint(50, 50), QPoint(100, 100)));
        // No travel counts as negative: the 1x1 rectangle at the anchor.
        QCOMPARE(sg::liveRect({7, 7}, {7, 7}, false), QRect(7, 7, 1, 1));
    }

    void offScreens_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("off");
        // Two screens of 1280x720 logical pixels side by side (ratio 1.5 each): multiplying
        // their sizes by the ratio would reach 1920 and 3200 and accept far more.
        QTest::newRow("on the first") << QRect(10, 10, 100, 100) << false;
        QTest::newRow("across both") << QRect(1200, 100, 200, 300) << false;
        QTest::newRow("past the right edge") << QRect(2500, 100, 100, 100) << true;
        QTest::newRow("past the bottom") << QRect(100, 650, 100, 100) << true;
        QTest::newRow("last pixel") << QRect(QPoint(2559, 719), QPoint(2559, 719)) << false;
        QTest::newRow("left of the origin") << QRect(-1, 0, 10, 10) << true;
    }

    void offScreens()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, off);
        const QList<QRect> screens{QRect(0, 0, 1280, 720), QRect(1280, 0, 1280, 720)};
        QCOMPARE(sg::isOffScreens(rect, QPoint(0, 0), screens), off);
        // The overlay's coordinates start at the virtual desktop's top-left.
        const QList<QRect> moved{screens[0].translated(-1280, 0), screens[1].translated(-1280, 0)};
        QCOMPARE(sg::isOffScreens(rect, QPoint(-1280, 0), moved), off);
    }

    void evenAfterRatio_data()
    {
        QTest::addColumn<QRect>("in");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<QRect>("out");
        QTest::newRow("odd at 1") << QRect(5, 6, 301, 201) << 1.0 << QRect(5, 6, 302, 202);
        QTest::newRow("even at 1") << QRect(5, 6, 300, 200) << 1.0 << QRect(5, 6, 300, 200);
        // 101 x 1.5 rounds to 152, even; 51 x 1.5 to 77, so the height grows to 52 (78).
        QTest::newRow("1.5") << QRect(0, 0, 101, 51) << 1.5 << QRect(0, 0, 101, 52);
        QTest::newRow("1.5 two steps") << QRect(0, 0, 100, 50) << 1.5 << QRect(0, 0, 100, 52);
        QTest::newRow("not a ratio") << QRect(0, 0, 3, 3) << qQNaN() << QRect(0, 0, 3, 3);
    }

    void evenAfterRatio()
    {
        QFETCH(QRect, in);
        QFETCH(double, dpr);
        QFETCH(QRect, out);
        QCOMPARE(sg::divisibleByTwoAfterDpr(in, dpr), out);
    }

    void typedSizes_data()
    {
        QTest::addColumn<QSize>("typed");
        QTest::addColumn<QSize>("result");
        QTest::newRow("zero") << QSize(0, 120) << QSize(300, 120);
        QTest::newRow("five") << QSize(5, 5) << QSize(300, 200);
        QTest::newRow("8000") << QSize(8000, 8000) << QSize(300, 200);
        QTest::newRow("7999") << QSize(7999, 7999) << QSize(7999, 7999);
        QTest::newRow("minimum") << QSize(10, 10) << QSize(10, 10);
        QTest::newRow("negative") << QSize(-20, 40) << QSize(300, 40);
    }

    void typedSizes()
    {
        QFETCH(QSize, typed);
        QFETCH(QSize, result);
        QCOMPARE(sg::typedSize(QSize(300, 200), typed, 10), result);
    }

    void fileNamesNeverReplaceAFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDateTime t(QDate(2026, 12, 13), QTime(21, 5, 30));
        const auto make = [](const QString &path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        const QString first = captureFilePath(dir.path(), QStringLiteral("png"), t);
        QCOMPARE(first, dir.path() + QStringLiteral("/Tavo_1312_2105.png"));
        make(first);
        const QString second = captureFilePath(dir.path(), QStringLiteral("png"), t);
        QCOMPARE(second, dir.path() + QStringLiteral("/Tavo_1312_2105_2.png"));
        make(second);
        // A video of the same minute does not count the pictures.
        QCOMPARE(captureFilePath(dir.path(), QStringLiteral("mp4"), t),
                 dir.path() + QStringLiteral("/Tavo_1312_2105.mp4"));
        // With the first gone, counting alone would name the second again.
        QVERIFY(QFile::remove(first));
        QCOMPARE(captureFilePath(dir.path(), QStringLiteral("png"), t),
                 dir.path() + QStringLiteral("/Tavo_1312_2105_3.png"));
        // A folder given with a trailing slash counts nothing, yet takes no existing name.
        make(dir.path() + QStringLiteral("/Tavo_1312_2105.png"));
        const QString slashed =
            captureFilePath(dir.path() + QLatin1Char('/'), QStringLiteral("png"), t);
        QVERIFY(!QFileInfo::exists(slashed));
        QCOMPARE(QFileInfo(slashed).fileName(), QStringLiteral("Tavo_1312_2105_3.png"));
        // Another minute starts again.
        QCOMPARE(
            QFileInfo(captureFilePath(dir.path(), QStringLiteral("png"), t.addSecs(60))).fileName(),
            QStringLiteral("Tavo_1312_2106.png"));
    }
};

TAVO_TEST_GUILESS_MAIN(TestSelectionGeometry)
#include "tst_selectiongeometry.moc"

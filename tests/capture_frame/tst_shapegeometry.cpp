#include "app/uimetrics.h"
#include "capture_frame/drawer/arrow.h"
#include "capture_frame/drawer/coloredrectangle.h"
#include "capture_frame/drawer/line.h"
#include "capture_frame/drawer/polyline.h"
#include "capture_frame/drawer/segmentdistance.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>
#include "testmain.h"

#include <cmath>

// Geometry, hit tests and selection marks of the arrow, rectangle, line and
// free-hand shapes at the 15-pixel base font (tolerance 15, the arrow's 45).
class TestShapeGeometry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void arrowShiftEnds_data();
    void arrowShiftEnds();
    void arrowHead_data();
    void arrowHead();
    void arrowDotAndMoves();
    void arrowHits_data();
    void arrowHits();
    void lineShiftEnds_data();
    void lineShiftEnds();
    void rectangleSquare_data();
    void rectangleSquare();
    void rectangleHits_data();
    void rectangleHits();
    void polylineHits();
    void zeroSizeShapes();
    void signOfValues();
    void movedSinceSelected();

    void distanceExamples_data();
    void distanceExamples();
    void distanceRandom();

    void rectangleMarkLiesToleranceOutside();
    void arrowDotAndItsMarkAreCentred();
};

void TestShapeGeometry::initTestCase()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
    QCOMPARE(PaintedObject::hitTolerance(), 15);
    QCOMPARE(Arrow::arrowTolerance(), 45);
}

void TestShapeGeometry::arrowShiftEnds_data()
{
    QTest::addColumn<QPoint>("tail");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("tip");
    QTest::newRow("right, slightly down") << QPoint(0, 0) << QPoint(100, 10) << QPoint(100, 0);
    QTest::newRow("up and right") << QPoint(0, 0) << QPoint(30, -40) << QPoint(35, -35);
    QTest::newRow("moved tail") << QPoint(50, 50) << QPoint(150, 60) << QPoint(150, 50);
    QTest::newRow("straight down") << QPoint(0, 0) << QPoint(3, 80) << QPoint(0, 80);
    QTest::newRow("left, up") << QPoint(0, 0) << QPoint(-50, -48) << QPoint(-49, -49);
}

void TestShapeGeometry::arrowShiftEnds()
{
    QFETCH(QPoint, tail);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, tip);
    Arrow arrow(tail, tail, Qt::red, 4);
    arrow.setEndPoint(tail + QPoint(1, 1));
    arrow.setEndPointConstrained(pointer);
    QCOMPARE(arrow.tip(), tip);
    QCOMPARE(arrow.tail(), tail);
    QVERIFY(!arrow.isPoint());
}

void TestShapeGeometry::arrowHead_data()
{
    QTest::addColumn<int>("widthAtStart");
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("tip");
    QTest::addColumn<QPoint>("left");
    QTest::addColumn<QPoint>("right");
    QTest::newRow("4 px to the right")
        << 4 << 4 << QPoint(100, 0) << QPoint(89, -6) << QPoint(89, 6);
    QTest::newRow("width changed to 4")
        << 1 << 4 << QPoint(100, 0) << QPoint(89, -6) << QPoint(89, 6);
    QTest::newRow("4 px down") << 4 << 4 << QPoint(0, 100) << QPoint(6, 89) << QPoint(-6, 89);
}

void TestShapeGeometry::arrowHead()
{
    QFETCH(int, widthAtStart);
    QFETCH(int, width);
    QFETCH(QPoint, tip);
    QFETCH(QPoint, left);
    QFETCH(QPoint, right);
    Arrow arrow(QPoint(0, 0), QPoint(0, 0), Qt::red, widthAtStart);
    arrow.setEndPoint(tip);
    arrow.setLineWidth(width);
    QCOMPARE(arrow.headLeft(), left);
    QCOMPARE(arrow.headRight(), right);
}

void TestShapeGeometry::arrowDotAndMoves()
{
    Arrow arrow(QPoint(40, 40), QPoint(40, 40), Qt::red, 6);
    QVERIFY(arrow.isPoint());
    QVERIFY(arrow.isEmpty());
    QVERIFY(arrow.contains(QPoint(40, 40)));
    arrow.moveBy(10, -5);
    QVERIFY(arrow.isPoint());
    QVERIFY(arrow.isEmpty());
    QCOMPARE(arrow.tip(), QPoint(50, 35));

    // Dragged away and back to its start: a dot again.
    arrow.setEndPoint(QPoint(200, 35));
    QVERIFY(!arrow.isPoint());
    QVERIFY(!arrow.isEmpty());
    arrow.moveBy(1, 1);
    QVERIFY(!arrow.isEmpty());
    arrow.setEndPoint(QPoint(51, 36));
    QVERIFY(arrow.isPoint());
}

void TestShapeGeometry::arrowHits_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");
    // Arrow from (0, 0) to (200, 0), width 2; tolerance 45.
    QTest::newRow("on the tip") << QPoint(200, 0) << true;
    QTest::newRow("44 above the shaft") << QPoint(100, -44) << true;
    QTest::newRow("45 above the shaft") << QPoint(100, -45) << false;
    QTest::newRow("beyond the tail, in line") << QPoint(-44, 0) << true;
    QTest::newRow("beyond the tail, 45 away") << QPoint(-45, 0) << false;
    QTest::newRow("beyond the tail, diagonal") << QPoint(-32, -32) << false;
    QTest::newRow("beyond the tip") << QPoint(244, 0) << true;
}

void TestShapeGeometry::arrowHits()
{
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    Arrow arrow(QPoint(0, 0), QPoint(0, 0), Qt::red, 2);
    arrow.setEndPoint(QPoint(200, 0));
    QCOMPARE(arrow.contains(point), hit);
}

void TestShapeGeometry::lineShiftEnds_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("end");
    QTest::newRow("towards (10, 9)") << QPoint(10, 9) << QPoint(9, 9);
    QTest::newRow("towards (10, 1)") << QPoint(10, 1) << QPoint(10, 0);
    QTest::newRow("towards (0, -7)") << QPoint(0, -7) << QPoint(0, -7);
    QTest::newRow("back to the start") << QPoint(0, 0) << QPoint(0, 0);
}

void TestShapeGeometry::lineShiftEnds()
{
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, end);
    Line line(QPoint(0, 0), QPoint(0, 0), Qt::blue, 3);
    line.setEndPointConstrained(pointer);
    QCOMPARE(line.line().p2(), end);
    QCOMPARE(line.line().p1(), QPoint(0, 0));
}

void TestShapeGeometry::rectangleSquare_data()
{
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("second");
    QTest::newRow("left and down") << QPoint(100, 100) << QPoint(90, 130) << QPoint(68, 130);
    QTest::newRow("right and down") << QPoint(0, 0) << QPoint(20, 9) << QPoint(20, 20);
    QTest::newRow("up and left") << QPoint(50, 50) << QPoint(40, 20) << QPoint(20, 20);
    QTest::newRow("on the first corner") << QPoint(10, 10) << QPoint(10, 10) << QPoint(10, 10);
}

void TestShapeGeometry::rectangleSquare()
{
    QFETCH(QPoint, first);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, second);
    ColoredRectangle rect(QRect(first, first), Qt::red, 2);
    QSignalSpy changed(&rect, &ColoredRectangle::changed);
    rect.setEndPointConstrained(pointer);
    QCOMPARE(rect.rect().topLeft(), first);
    QCOMPARE(rect.rect().bottomRight(), second);
    QCOMPARE(changed.count(), 1);
}

void TestShapeGeometry::rectangleHits_data()
{
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("hit");
    const QPoint a(100, 100), b(300, 200);
    QTest::newRow("on the left edge") << a << b << QPoint(100, 150) << true;
    QTest::newRow("14 outside the top") << a << b << QPoint(200, 86) << true;
    QTest::newRow("15 outside the top") << a << b << QPoint(200, 85) << false;
    QTest::newRow("in the middle") << a << b << QPoint(200, 150) << false;
    QTest::newRow("drawn right to left, on the edge") << b << a << QPoint(300, 150) << true;
    QTest::newRow("drawn right to left, middle") << b << a << QPoint(200, 150) << false;
    QTest::newRow("near a corner, outside") << a << b << QPoint(90, 90) << true;
    QTest::newRow("far from a corner") << a << b << QPoint(88, 88) << false;
}

void TestShapeGeometry::rectangleHits()
{
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(QPoint, point);
    QFETCH(bool, hit);
    ColoredRectangle rect(QRect(first, first), Qt::red, 2);
    rect.setEndPoint(second);
    QCOMPARE(rect.contains(point), hit);
    QCOMPARE(rect.boundingRect(), QRect(QPoint(100, 100), QPoint(300, 200)));
}

void TestShapeGeometry::polylineHits()
{
    Polyline line(QPoint(10, 10), QPoint(10, 10), Qt::green, 2);
    QVERIFY(!line.isEmpty());
    QCOMPARE(line.points().size(), 2);
    QVERIFY(line.contains(QPoint(10, 24)));
    QVERIFY(!line.contains(QPoint(10, 25)));
    line.setEndPoint(QPoint(110, 10));
    line.setEndPointConstrained(QPoint(110, 110));
    QCOMPARE(line.points().size(), 4);
    QVERIFY(line.contains(QPoint(120, 60)));
    QVERIFY(!line.contains(QPoint(60, 60)));
    line.moveBy(5, 5);
    QCOMPARE(line.points().last(), QPoint(115, 115));
    QCOMPARE(line.boundingRect(), QRect(QPoint(15, 15), QPoint(115, 115)));
}

void TestShapeGeometry::zeroSizeShapes()
{
    const QPoint p(30, 40);
    ColoredRectangle rect(QRect(p, p), Qt::red, 2);
    QVERIFY(rect.isEmpty());
    QCOMPARE(rect.boundingRect(), QRect(p, QSize(1, 1)));
    QVERIFY(rect.contains(p));
    Line line(p, p, Qt::red, 2);
    QVERIFY(line.isEmpty());
    QCOMPARE(line.boundingRect(), QRect(p, QSize(1, 1)));
    QVERIFY(line.contains(p + QPoint(14, 0)));
    QVERIFY(!line.contains(p + QPoint(15, 0)));
    Arrow arrow(p, p, Qt::red, 0);
    QVERIFY(arrow.isEmpty());
    QVERIFY(arrow.contains(p));
    QVERIFY(arrow.boundingRect().width() >= 1);
    // Painting them draws nothing harmful.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    rect.paint(&painter);
    line.paint(&painter);
    arrow.paint(&painter);
}

void TestShapeGeometry::signOfValues()
{
    Line line(QPoint(), QPoint(), Qt::red, 1);
    QCOMPARE(line.sign(0), -1);
    QCOMPARE(line.sign(1), 1);
    QCOMPARE(line.sign(-7), -1);
    QCOMPARE(line.sign(99), 1);
}

void TestShapeGeometry::movedSinceSelected()
{
    ColoredRectangle rect(QRect(QPoint(10, 10), QPoint(50, 50)), Qt::red, 2);
    rect.setHovered(true);
    QSignalSpy selectChanged(&rect, &PaintedObject::selectChanged);
    rect.setSelected(true);
    QVERIFY(!rect.isHovered());
    QCOMPARE(selectChanged.count(), 1);
    rect.moveBy(6, 0);
    QVERIFY(rect.movedSinceSelected());

    // Released in place: settled, later drags no longer count.
    rect.setSelected(false);
    rect.setSelected(true);
    rect.moveBy(5, -5);
    QVERIFY(!rect.movedSinceSelected());
    rect.moveBy(40, 40);
    QVERIFY(!rect.movedSinceSelected());

    // A new selection starts over.
    rect.setSelected(false);
    rect.setSelected(true);
    rect.moveBy(0, 6);
    QVERIFY(rect.movedSinceSelected());
    QCOMPARE(selectChanged.count(), 5);
}

void TestShapeGeometry::distanceExamples_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<QPoint>("q");
    QTest::addColumn<QPoint>("r");
    QTest::addColumn<double>("distance");
    QTest::newRow("on an end") << QPoint(5, 5) << QPoint(5, 5) << QPoint(50, 9) << 0.0;
    QTest::newRow("degenerate") << QPoint(3, 4) << QPoint(0, 0) << QPoint(0, 0) << 5.0;
    QTest::newRow("above the middle") << QPoint(5, 7) << QPoint(0, 0) << QPoint(10, 0) << 7.0;
    QTest::newRow("beyond q") << QPoint(-3, -4) << QPoint(0, 0) << QPoint(10, 0) << 5.0;
    QTest::newRow("beyond r, in line") << QPoint(13, 0) << QPoint(0, 0) << QPoint(10, 0) << 3.0;
    QTest::newRow("collinear inside") << QPoint(4, 4) << QPoint(0, 0) << QPoint(9, 9) << 0.0;
    // Where the angle form rounds past ±1 and turns into NaN.
    QTest::newRow("nearly on a long segment") << QPoint(1 << 29, (1 << 29) + 1) << QPoint(0, 0)
                                              << QPoint(1 << 30, 1 << 30) << std::sqrt(0.5);
}

void TestShapeGeometry::distanceExamples()
{
    QFETCH(QPoint, p);
    QFETCH(QPoint, q);
    QFETCH(QPoint, r);
    QFETCH(double, distance);
    const double d = pointToSegmentDistance(p, q, r);
    QVERIFY2(std::abs(d - distance) < 1e-9, qPrintable(QString::number(d, 'g', 17)));
    QCOMPARE(pointToSegmentDistance(p, r, q), d);
}

namespace {
// The reference: the projection form in long double, straight from the definition.
long double referenceDistance(const QPoint &p, const QPoint &q, const QPoint &r)
{
    const long double dx = (long double)r.x() - q.x(), dy = (long double)r.y() - q.y();
    const long double px = (long double)p.x() - q.x(), py = (long double)p.y() - q.y();
    const long double squared = dx * dx + dy * dy;
    long double t = squared == 0 ? 0 : (px * dx + py * dy) / squared;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const long double ex = px - t * dx, ey = py - t * dy;
    return std::sqrt(ex * ex + ey * ey);
}

QPoint randomPoint(QRandomGenerator &rng, int bound)
{
    // Qt takes the span as an int: the low end is one above -bound.
    return QPoint(rng.bounded(-bound + 1, bound), rng.bounded(-bound + 1, bound));
}

QPoint nearHuge(QRandomGenerator &rng)
{
    const int huge = 1 << 30;
    return QPoint(huge - rng.bounded(0, 64) * (rng.bounded(2) ? 1 : -1),
                  huge - rng.bounded(0, 64) * (rng.bounded(2) ? 1 : -1));
}
} // namespace

void TestShapeGeometry::distanceRandom()
{
    QRandomGenerator rng(20261215);
    const int small = 1 << 15;
    for (int i = 0; i < 100000; ++i) {
        QPoint p, q, r;
        long double tolerance = 1e-9;
        switch (i % 5) {
        case 0: // general
            p = randomPoint(rng, small), q = randomPoint(rng, small), r = randomPoint(rng, small);
            break;
        case 1: // degenerate segment
            p = randomPoint(rng, small), q = randomPoint(rng, small), r = q;
            break;
        case 2: { // collinear: p on the line through q and r
            q = randomPoint(rng, 1 << 10);
            const QPoint step(rng.bounded(-8, 8), rng.bounded(-8, 8));
            r = q + step * rng.bounded(1, 100);
            p = q + step * rng.bounded(-150, 150);
            break;
        }
        case 3: // near 2^30: only the coordinates' size limits the precision
            p = nearHuge(rng), q = nearHuge(rng), r = nearHuge(rng);
            tolerance = 1e-9 * (1 << 30);
            break;
        default: // huge and far apart
            p = randomPoint(rng, 1 << 30), q = randomPoint(rng, 1 << 30),
            r = randomPoint(rng, 1 << 30);
            tolerance = 1e-9 * (1 << 30);
            break;
        }
        const double d = pointToSegmentDistance(p, q, r);
        QVERIFY2(!std::isnan(d) && d >= 0, qPrintable(QString::number(i)));
        const long double diff = std::abs((long double)d - referenceDistance(p, q, r));
        if (diff > tolerance)
            QFAIL(qPrintable(QString("case %1: (%2,%3) to (%4,%5)-(%6,%7): %8 off")
                                 .arg(i)
                                 .arg(p.x())
                                 .arg(p.y())
                                 .arg(q.x())
                                 .arg(q.y())
                                 .arg(r.x())
                                 .arg(r.y())
                                 .arg(double(diff))));
    }
}

void TestShapeGeometry::rectangleMarkLiesToleranceOutside()
{
    const QRect drawn(QPoint(60, 50), QPoint(139, 119));
    const int t = PaintedObject::hitTolerance();
    QImage plain(220, 200, QImage::Format_RGB32);
    plain.fill(Qt::black);
    {
        ColoredRectangle rect(QRect(drawn.bottomRight(), drawn.bottomRight()), Qt::red, 1);
        rect.setEndPoint(drawn.topLeft()); // drawn from the bottom right
        QPainter painter(&plain);
        rect.paint(&painter);
    }
    QImage selected(plain.size(), QImage::Format_RGB32);
    selected.fill(Qt::black);
    {
        ColoredRectangle rect(QRect(drawn.bottomRight(), drawn.bottomRight()), Qt::red, 1);
        rect.setEndPoint(drawn.topLeft());
        rect.setSelected(true);
        QPainter painter(&selected);
        rect.paint(&painter);
    }
    // Every pixel the mark changed lies on the rectangle grown by T (within the
    // half pixel that antialiasing spreads a line over), and it changed many.
    const QRect mark = drawn.adjusted(-t, -t, t, t);
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == selected.pixel(x, y))
                continue;
            ++changed;
            const bool onVertical = (qAbs(x - mark.left()) <= 1 || qAbs(x - mark.right()) <= 1) &&
                                    y >= mark.top() - 1 && y <= mark.bottom() + 1;
            const bool onHorizontal = (qAbs(y - mark.top()) <= 1 || qAbs(y - mark.bottom()) <= 1) &&
                                      x >= mark.left() - 1 && x <= mark.right() + 1;
            QVERIFY2(onVertical || onHorizontal, qPrintable(QString("%1,%2").arg(x).arg(y)));
        }
    }
    // A dashed outline: at least a third of the perimeter, but not all of it.
    const int perimeter = 2 * (mark.width() + mark.height());
    QVERIFY2(changed > perimeter / 3, qPrintable(QString::number(changed)));
    // The mark XORs white over the black picture, on its own column.
    int white = 0;
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        white += (selected.pixel(mark.left(), y) & 0xffffff) == 0xffffff ? 1 : 0;
    QVERIFY2(white > mark.height() / 3, qPrintable(QString::number(white)));
}

namespace {
// The bounding box of the pixels that differ from black.
QRect paintedBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

void TestShapeGeometry::arrowDotAndItsMarkAreCentred()
{
    const QPoint click(60, 60);
    QImage dot(120, 120, QImage::Format_RGB32);
    dot.fill(Qt::black);
    Arrow arrow(click, click, Qt::red, 10);
    {
        QPainter painter(&dot);
        arrow.paint(&painter);
    }
    // A round dot of the arrow's width at the click.
    const QRect dotBox = paintedBox(dot);
    QVERIFY2(qAbs(dotBox.center().x() - click.x()) <= 1 &&
                 qAbs(dotBox.center().y() - click.y()) <= 1,
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(dotBox.x())
                            .arg(dotBox.y())
                            .arg(dotBox.width())
                            .arg(dotBox.height())));
    QVERIFY(dotBox.width() >= 9 && dotBox.width() <= 12);
    QCOMPARE(dot.pixel(click) & 0xffffff, QColor(Qt::red).rgb() & 0xffffff);
    // Its corner stays black: round, not square.
    QCOMPARE(dot.pixel(dotBox.topLeft()) & 0xffffff, 0u);

    QImage selected(dot.size(), QImage::Format_RGB32);
    selected.fill(Qt::black);
    arrow.setSelected(true);
    {
        QPainter painter(&selected);
        arrow.paint(&painter);
    }
    const QRect markBox = paintedBox(selected);
    QVERIFY(markBox.width() > 2 * 10);
    QVERIFY2(qAbs(markBox.center().x() - click.x()) <= 1 &&
                 qAbs(markBox.center().y() - click.y()) <= 1,
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(markBox.x())
                            .arg(markBox.y())
                            .arg(markBox.width())
                            .arg(markBox.height())));
}

TAVO_TEST_MAIN(TestShapeGeometry)
#include "tst_shapegeometry.moc"

#include "app/uimetrics.h"
#include "capture_frame/drawer/pixelatorrectangle.h"

#include <QImage>
#include <QPainter>
#include <QUndoStack>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {
constexpr int cell = 8;

// A colour per 8 x 8 cell, different in each channel from its neighbours.
QRgb cellColour(int cx, int cy)
{
    return qRgb((cx * 37 + cy * 11) % 256, (cx * 5 + cy * 71) % 256, (cx * 113 + cy * 29) % 256);
}

QImage cellFixture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, cellColour(x / cell, y / cell));
    return image;
}

// The mean of the cells in the block of side `b` at (x, y) of the fixture.
QRgb meanOfCells(int x, int y, int b)
{
    int r = 0, g = 0, bl = 0, n = 0;
    for (int cy = y / cell; cy < (y + b) / cell; ++cy)
        for (int cx = x / cell; cx < (x + b) / cell; ++cx) {
            const QRgb c = cellColour(cx, cy);
            r += qRed(c), g += qGreen(c), bl += qBlue(c), ++n;
        }
    return qRgb(r / n, g / n, bl / n);
}

class Nothing : public QUndoCommand
{
public:
    void undo() override {}
    void redo() override {}
};
} // namespace

// Pixelators over a fixture of coloured 8 x 8 cells: block sizes, the colours of the
// blocks, the frame they are painted in, and their registry entries.
class TestPixelator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void blocksHaveTheMeanOfTheirCells_data();
    void blocksHaveTheMeanOfTheirCells();
    void blockSizeFollowsOverlap_data();
    void blockSizeFollowsOverlap();
    void paintsOnlyInsideTheFrame();
    void hitsItsWholeArea();
    void undoneAdditionLeavesTheRegistry();
    void destroyedPixelatorsLeaveNoEntry();
    void zeroSizeAndOutsideSource();

private:
    QRect m_frame = QRect(0, 0, 400, 300);
};

void TestPixelator::initTestCase()
{
    baseFontPixelSize = 15;
    initUiMetrics(100);
}

void TestPixelator::cleanup()
{
    pixelatorRegistry().clear();
}

void TestPixelator::blocksHaveTheMeanOfTheirCells_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::newRow("aligned") << QRect(QPoint(16, 24), QPoint(87, 63));
    QTest::newRow("one cell") << QRect(QPoint(40, 40), QPoint(47, 47));
    QTest::newRow("drawn up and left") << QRect(QPoint(135, 95), QPoint(64, 32));
}

void TestPixelator::blocksHaveTheMeanOfTheirCells()
{
    QFETCH(QRect, rect);
    const QImage source = cellFixture(400, 300);
    PixelatorRectangle pix(&m_frame, rect.topLeft(), source, 0);
    pix.setEndPoint(rect.bottomRight());
    const QRect r = rect.normalized();
    QCOMPARE(pix.rect(), r);
    const QImage out = pix.pixelated();
    QCOMPARE(out.size(), r.size());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const int bx = x / 8 * 8, by = y / 8 * 8;
            QCOMPARE(out.pixel(x, y) | 0xff000000u,
                     meanOfCells(r.left() + bx, r.top() + by, 8) | 0xff000000u);
        }
}

void TestPixelator::blockSizeFollowsOverlap_data()
{
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("second");
    QTest::addColumn<int>("block");
    const QRect first(QPoint(0, 0), QPoint(99, 99));
    QTest::newRow("apart") << first << QRect(QPoint(200, 0), QPoint(279, 79)) << 8;
    QTest::newRow("over 31 percent") << first << QRect(QPoint(0, 0), QPoint(99, 30)) << 16;
    QTest::newRow("over exactly 30 percent") << first << QRect(QPoint(0, 0), QPoint(99, 29)) << 8;
    QTest::newRow("touching 1 percent") << first << QRect(QPoint(99, 0), QPoint(199, 99)) << 8;
    QTest::newRow("over 2 percent") << first << QRect(QPoint(98, 0), QPoint(199, 99)) << 8;
    QTest::newRow("covering it whole") << first << QRect(QPoint(0, 0), QPoint(199, 199)) << 16;
}

void TestPixelator::blockSizeFollowsOverlap()
{
    QFETCH(QRect, first);
    QFETCH(QRect, second);
    QFETCH(int, block);
    const QImage source = cellFixture(400, 300);
    PixelatorRectangle a(&m_frame, first.topLeft(), source, 0);
    a.setEndPoint(first.bottomRight());
    PixelatorRectangle b(&m_frame, second.topLeft(), source, 1);
    b.setEndPoint(second.bottomRight());
    QCOMPARE(b.blockSize(), block);
    // Blocks of 16 carry the mean of four cells.
    if (block == 16 && second.topLeft() == QPoint(0, 0))
        QCOMPARE(b.pixelated().pixel(3, 3) | 0xff000000u, meanOfCells(0, 0, 16) | 0xff000000u);
}

void TestPixelator::paintsOnlyInsideTheFrame()
{
    const QImage source = cellFixture(400, 300);
    const QRect frame(QPoint(100, 100), QPoint(199, 199));
    PixelatorRectangle pix(&frame, QPoint(64, 64), source, 0);
    pix.setEndPoint(QPoint(143, 143));
    QImage canvas(400, 300, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        pix.paint(&painter);
    }
    const QRect visible = frame.intersected(pix.rect());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb got = canvas.pixel(x, y) & 0xffffff;
            if (visible.contains(x, y)) {
                const int bx = (x - 64) / 8 * 8 + 64, by = (y - 64) / 8 * 8 + 64;
                QCOMPARE(got, meanOfCells(bx, by, 8) & 0xffffff);
            } else {
                QVERIFY2(got == 0, qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
}

void TestPixelator::hitsItsWholeArea()
{
    PixelatorRectangle pix(&m_frame, QPoint(10, 10), cellFixture(100, 100), 0);
    pix.setEndPoint(QPoint(50, 50));
    QVERIFY(pix.contains(QPoint(30, 30)));
    QVERIFY(pix.contains(QPoint(50, 50)));
    QVERIFY(!pix.contains(QPoint(51, 30)));
    pix.moveBy(10, 0);
    QVERIFY(pix.contains(QPoint(60, 30)));
    QCOMPARE(pix.boundingRect(), QRect(QPoint(20, 10), QPoint(60, 50)));
}

void TestPixelator::undoneAdditionLeavesTheRegistry()
{
    QUndoStack stack;
    connect(&stack, &QUndoStack::indexChanged, this,
            [](int index) { removePixelatorEntries(index); });
    const QImage source = cellFixture(400, 300);
    PixelatorRectangle first(&m_frame, QPoint(0, 0), source, stack.index());
    first.setEndPoint(QPoint(99, 99));
    stack.push(new Nothing);
    QCOMPARE(pixelatorRegistry().size(), 1);
    stack.undo();
    QCOMPARE(pixelatorRegistry().size(), 0);
    stack.redo();
    QCOMPARE(pixelatorRegistry().size(), 0);
    // The undone one no longer counts for the next.
    PixelatorRectangle second(&m_frame, QPoint(0, 0), source, stack.index());
    second.setEndPoint(QPoint(99, 99));
    QCOMPARE(second.blockSize(), 8);
}

void TestPixelator::destroyedPixelatorsLeaveNoEntry()
{
    const QImage source = cellFixture(400, 300);
    auto a = std::make_unique<PixelatorRectangle>(&m_frame, QPoint(0, 0), source, 0);
    a->setEndPoint(QPoint(99, 99));
    {
        PixelatorRectangle b(&m_frame, QPoint(0, 0), source, 1);
        b.setEndPoint(QPoint(99, 99));
        QCOMPARE(pixelatorRegistry().size(), 2);
    }
    QCOMPARE(pixelatorRegistry().size(), 1);
    QCOMPARE(pixelatorRegistry().first().undoIndex, 0);
    a.reset();
    QVERIFY(pixelatorRegistry().isEmpty());
    // A new one measures against the registry: no dangling rectangle is read.
    PixelatorRectangle c(&m_frame, QPoint(0, 0), source, 2);
    c.setEndPoint(QPoint(99, 99));
    QCOMPARE(c.blockSize(), 8);
}

void TestPixelator::zeroSizeAndOutsideSource()
{
    PixelatorRectangle pix(&m_frame, QPoint(5, 5), cellFixture(50, 50), 0);
    QVERIFY(pix.isEmpty());
    QVERIFY(pix.pixelated().isNull());
    pix.setEndPoint(QPoint(5, 5));
    QCOMPARE(pix.pixelated().size(), QSize(1, 1));
    // Beyond the picture the blocks are black.
    pix.setEndPoint(QPoint(90, 90));
    QCOMPARE(pix.pixelated().pixel(80, 80) & 0xffffff, 0u);
    QImage canvas(100, 100, QImage::Format_RGB32);
    QPainter painter(&canvas);
    pix.paint(&painter);
    PixelatorRectangle noPicture(&m_frame, QPoint(5, 5), QImage(), 0);
    noPicture.setEndPoint(QPoint(20, 20));
    noPicture.paint(&painter);
}

TAVO_TEST_MAIN(TestPixelator)
#include "tst_pixelator.moc"

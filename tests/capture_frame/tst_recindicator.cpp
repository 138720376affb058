// The recording dot, painted offscreen; its blink is driven by hand, its timer read.
#include "capture_frame/videorecindicatorlabel.h"

#include <QtTest>
#include "testmain.h"

class TestRecIndicator : public QObject
{
    Q_OBJECT

private slots:
    void blinksBetweenStartAndStop();
    void stopThenStartShowsAtOnce();

private:
    // The colour at the centre of the painted widget.
    static QColor centre(VideoRecIndicatorLabel &dot)
    {
        QImage image(dot.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        dot.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(dot.width() / 2, dot.height() / 2);
    }
    static void tick(VideoRecIndicatorLabel &dot)
    {
        QVERIFY(QMetaObject::invokeMethod(&dot, "blink"));
    }
};

void TestRecIndicator::blinksBetweenStartAndStop()
{
    VideoRecIndicatorLabel dot(15);
    QCOMPARE(dot.size(), QSize(15, 15));
    QCOMPARE(dot.objectName(), QStringLiteral("indicatorLabel"));
    QVERIFY(dot.testAttribute(Qt::WA_TransparentForMouseEvents));
    // Steady before start.
    QVERIFY(!dot.isBlinking());
    QCOMPARE(centre(dot), QColor(Qt::red));
    QCOMPARE(centre(dot).alpha(), 255);

    dot.start();
    QVERIFY(dot.isBlinking());
    QCOMPARE(dot.blinkInterval(), 500);
    QCOMPARE(centre(dot), QColor(Qt::red));
    tick(dot);
    QCOMPARE(centre(dot).alpha(), 0);
    tick(dot);
    QCOMPARE(centre(dot), QColor(Qt::red));

    dot.stop();
    QVERIFY(!dot.isBlinking());
    QCOMPARE(centre(dot).alpha(), 0);
    // The corner stays clear: a circle, not a square.
    dot.start();
    QImage image(dot.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    dot.render(&image);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

void TestRecIndicator::stopThenStartShowsAtOnce()
{
    VideoRecIndicatorLabel dot(20);
    dot.start();
    tick(dot); // off
    dot.stop();
    dot.start();
    QCOMPARE(centre(dot), QColor(Qt::red));
    // The real timer toggles it.
    QTRY_COMPARE_WITH_TIMEOUT(centre(dot).alpha(), 0, 2000);
}

TAVO_TEST_MAIN(TestRecIndicator)
#include "tst_recindicator.moc"

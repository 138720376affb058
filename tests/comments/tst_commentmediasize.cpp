#include "app/uimetrics.h"
#include "comments/commentitem.h"
#include "comments/commentmediasize.h"
#include "model/commentfile.h"

#include <QJsonObject>
#include <QtTest>
#include "testmain.h"

// The boxes of comment pictures and videos in their rows.
class TestCommentMediaSize : public QObject
{
    Q_OBJECT
private slots:
    void boxes_data();
    void boxes();
    void rowBoxIsCentredInTheColumn();
};

void TestCommentMediaSize::boxes_data()
{
    QTest::addColumn<QSize>("file");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("column");
    QTest::addColumn<QSize>("box");
    QTest::newRow("landscape fits") << QSize(400, 300) << 100 << 584 << QSize(400, 300);
    QTest::newRow("wide, to the column") << QSize(2000, 1000) << 100 << 584 << QSize(584, 292);
    // The portrait that divided by zero: 1000 / 3000 in whole numbers is 0.
    QTest::newRow("portrait 1000x3000") << QSize(1000, 3000) << 100 << 584 << QSize(584, 1752);
    QTest::newRow("small landscape grows to the minimum side")
        << QSize(60, 20) << 100 << 584 << QSize(100, 100);
    QTest::newRow("narrow portrait keeps its height")
        << QSize(30, 200) << 100 << 584 << QSize(100, 200);
    QTest::newRow("scale 150") << QSize(200, 100) << 150 << 584 << QSize(300, 150);
    QTest::newRow("0x0") << QSize(0, 0) << 100 << 584 << QSize();
    QTest::newRow("zero height") << QSize(500, 0) << 100 << 584 << QSize();
    QTest::newRow("zero width") << QSize(0, 500) << 100 << 584 << QSize();
    QTest::newRow("negative") << QSize(-5, 40) << 100 << 584 << QSize();
    QTest::newRow("too flat for a pixel") << QSize(100000, 1) << 100 << 584 << QSize();
    QTest::newRow("no column") << QSize(400, 300) << 100 << 0 << QSize();
    QTest::newRow("column narrower than the minimum side")
        << QSize(60, 20) << 100 << 50 << QSize(50, 16);
}

void TestCommentMediaSize::boxes()
{
    QFETCH(QSize, file);
    QFETCH(int, scale);
    QFETCH(int, column);
    QFETCH(QSize, box);
    const QSize got = CommentMediaSize::displaySize(column, file, scale);
    QCOMPARE(got, box);
    QVERIFY(got.width() <= qMax(0, column));
}

void TestCommentMediaSize::rowBoxIsCentredInTheColumn()
{
    initUiMetrics(100);
    CommentFile file;
    CommentItem item;
    QRect box;
    QVERIFY(!CommentMediaSize::mediaRect(584, QRect(0, 0, 879, 500), item, &box));
    item.attachment = &file;
    file.fromJson(QJsonObject{
        {"id", 1},
        {"info",
         QJsonObject{{"file", QJsonObject{{"sizes", QJsonObject{{"w", 1000}, {"h", 3000}}}}}}}});
    QVERIFY(CommentMediaSize::mediaRect(584, QRect(100, 40, 584, 500), item, &box));
    // Centred by whole-number halving: (100 + 683) / 2 - 584 / 2.
    QCOMPARE(box, QRect(99, 40, 584, 1752));
    file.fromJson(QJsonObject{
        {"id", 2},
        {"info",
         QJsonObject{{"file", QJsonObject{{"sizes", QJsonObject{{"w", 400}, {"h", 300}}}}}}}});
    QVERIFY(CommentMediaSize::mediaRect(584, QRect(100, 40, 584, 500), item, &box));
    QCOMPARE(box, QRect(100 + 291 - 200, 40, 400, 300));
    file.fromJson(QJsonObject{{"id", 3}});
    QVERIFY(!CommentMediaSize::mediaRect(584, QRect(100, 40, 584, 500), item, &box));
}

TAVO_TEST_MAIN(TestCommentMediaSize)
#include "tst_commentmediasize.moc"

// The image cache's pixmap hash: bounded by pixel bytes, least recently used out first.
#include "api/imagedownloader.h"
#include "api/pixmapcache.h"

#include <QGuiApplication>
#include <QTest>

static QPixmap filled(int w, int h, const QColor &colour = Qt::red)
{
    QPixmap pm(w, h);
    pm.fill(colour);
    return pm;
}

class TestPixmapCache : public QObject
{
    Q_OBJECT
private slots:
    void costIsPixelBytes();
    void leastRecentlyUsedGoesFirst_data();
    void leastRecentlyUsedGoesFirst();
    void replacingCountsOnce();
    void nullEntryIsRemovedOnLookup();
    void pictureLargerThanBudgetIsNotKept();
    void processWideHash();
};

void TestPixmapCache::costIsPixelBytes()
{
    PixmapCache cache;
    QCOMPARE(cache.budgetBytes(), 51200LL * 1024);
    const QPixmap pm = filled(10, 20);
    cache.insert("a", pm);
    QCOMPARE(cache.totalBytes(), qint64(10 * 20 * pm.depth() / 8));
    QCOMPARE(PixmapCache::pixelBytes(QPixmap()), qint64(0));
}

void TestPixmapCache::leastRecentlyUsedGoesFirst_data()
{
    QTest::addColumn<QString>("used");    // keys looked up between the inserts, in order
    QTest::addColumn<QString>("evicted"); // the entry the fourth insert pushes out
    QTest::newRow("no use: the oldest") << ""
                                        << "a";
    QTest::newRow("a hit counts as a use") << "a"
                                           << "b";
    QTest::newRow("last use decides") << "b,a"
                                      << "c";
    QTest::newRow("a miss changes nothing") << "zz"
                                            << "a";
}

void TestPixmapCache::leastRecentlyUsedGoesFirst()
{
    QFETCH(QString, used);
    QFETCH(QString, evicted);
    const QPixmap pm = filled(10, 10);
    const qint64 one = PixmapCache::pixelBytes(pm);
    PixmapCache cache(3 * one);
    for (const char *key : {"a", "b", "c"})
        cache.insert(key, filled(10, 10));
    for (const QString &key : used.split(',', Qt::SkipEmptyParts))
        cache.find(key, nullptr);
    cache.insert("d", pm);
    QCOMPARE(cache.count(), 3);
    QVERIFY(cache.totalBytes() <= cache.budgetBytes());
    QVERIFY(!cache.contains(evicted));
    QVERIFY(cache.contains("d"));
}

void TestPixmapCache::replacingCountsOnce()
{
    PixmapCache cache;
    cache.insert("k", filled(10, 10));
    const QPixmap second = filled(20, 10, Qt::blue);
    cache.insert("k", second);
    QCOMPARE(cache.count(), 1);
    QCOMPARE(cache.totalBytes(), PixmapCache::pixelBytes(second));
    QPixmap out;
    QVERIFY(cache.find("k", &out));
    QCOMPARE(out.cacheKey(), second.cacheKey());
}

void TestPixmapCache::nullEntryIsRemovedOnLookup()
{
    PixmapCache cache;
    cache.insert("broken", QPixmap());
    QVERIFY(cache.contains("broken"));
    QPixmap out = filled(1, 1);
    QVERIFY(!cache.find("broken", &out));
    QVERIFY(!cache.contains("broken"));
    QCOMPARE(cache.count(), 0);
}

void TestPixmapCache::pictureLargerThanBudgetIsNotKept()
{
    const QPixmap small = filled(10, 10);
    PixmapCache cache(2 * PixmapCache::pixelBytes(small));
    cache.insert("other", small);
    cache.insert("k", small);
    cache.insert("k", filled(100, 100));
    QVERIFY(!cache.contains("k"));
    QVERIFY(cache.contains("other"));
    QCOMPARE(cache.totalBytes(), PixmapCache::pixelBytes(small));
}

void TestPixmapCache::processWideHash()
{
    ImageDownloader downloader;
    QCOMPARE(downloader.metaObject()->className(), "ImageDownloader");
    ImageDownloader::pixmapCache().clear();
    const QPixmap pm = filled(4, 4);
    QVERIFY(!ImageDownloader::cachedPixmap("https://example.invalid/a.png", nullptr));
    ImageDownloader::cachePixmap("https://example.invalid/a.png", pm);
    QPixmap out;
    QVERIFY(ImageDownloader::cachedPixmap("https://example.invalid/a.png", &out));
    QCOMPARE(out.cacheKey(), pm.cacheKey());
    ImageDownloader::cachePixmap("failed", QPixmap());
    QVERIFY(!ImageDownloader::cachedPixmap("failed", &out));
    QVERIFY(!ImageDownloader::pixmapCache().contains("failed"));
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestPixmapCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pixmapcache.moc"

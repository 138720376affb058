#include "api/apiconstants.h"
#include "api/imagedownloader.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "capture_frame/cachemanager.h"
#include "model/user.h"
#include "settings/options.h"
#include "standinservice.h"
#include "testhome.h"

#include <QJsonObject>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <memory>

using Reply = StandInService::Reply;
Q_DECLARE_METATYPE(StandInService::Reply)

namespace {
const QDateTime second0(QDate(2026, 12, 15), QTime(10, 20, 30));

QPixmap picture(const QColor &color, const QSize &size = QSize(40, 30))
{
    QPixmap p(size);
    p.fill(color);
    return p;
}

QColor colourAt(const CacheManager &cache, int index)
{
    return cache.pixmapAt(index).toImage().pixelColor(0, 0);
}

Reply uploaded(int id)
{
    QJsonObject json{{"hash", QString("h%1").arg(id)},
                     {"is_shared", false},
                     {"info", QJsonObject{{"file", QJsonObject{{"url", "https://f.test/x.jpg"}}}}}};
    if (id >= 0)
        json.insert("id", id);
    Reply r = Reply::withJson(200, json);
    r.times = 1;
    return r;
}

Reply failed(int status)
{
    Reply r = Reply::withJson(status, QJsonObject{{"message", "no"}});
    r.times = 1;
    return r;
}

Reply sharedUpload(int id)
{
    const QString hash = QString("h%1").arg(id);
    Reply r = Reply::withJson(
        200,
        QJsonObject{{"id", id},
                    {"hash", hash},
                    {"is_shared", true},
                    {"info", QJsonObject{{"file", QJsonObject{{"url", "https://f.test/x.jpg"}}}}},
                    {"shared_url", "https://share.example.test/" + hash}});
    r.times = 1;
    return r;
}

bool isNumber(const QString &s)
{
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}
} // namespace

// The recent-capture cache: its list, its names, its uploads against the stand-in
// and its stored form in the signed-in user's cache database.
class TestCacheManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sixPushesKeepFive();
    void nullPicturesAndBadIndexes();
    void addAtIndexFillsWithEmptyEntries_data();
    void addAtIndexFillsWithEmptyEntries();
    void sameSecondGetsNumberedNames();
    void sameSecondUploadsKeepTheirOwnIds();
    void lateAnswerRenamesItsOwnCapture();
    void batchWithA500EndsOnce();
    void otherUploadsDoNotEndTheBatch();
    void replyWithoutIdRenamesNothing();
    void emptyBatchEmitsNothing();
    void clearedListDropsItsUploads();
    void sharedAndPrivateLinks();
    void signOutDuringAShare_data();
    void signOutDuringAShare();
    void storedListsLoad_data();
    void storedListsLoad();
    void roundTripKeepsSummaries();
    void dateKeys();

private:
    CacheManager &cache() { return *m_cache; }
    void setUser(int id);
    // Pushes n captures of distinct colours, one second apart, the last newest.
    void pushCaptures(int n, const QDateTime &start = second0, int stepSecs = 1);

    std::unique_ptr<TestHome> m_home;
    StandInService m_service;
    std::unique_ptr<CacheManager> m_cache;
    QDateTime m_now = second0;
};

void TestCacheManager::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    m_home = std::make_unique<TestHome>();
    // The program's path: the first use of the process-wide cache registers the type.
    QVERIFY(Globals::instance()->cacheManager());
    QVERIFY(QMetaType::type("ImagesProp") != QMetaType::UnknownType);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(ImagesProp("12", JpgExif{"Tavo", second0}));
    }
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    QCOMPARE(back.value<ImagesProp>().name, QString("12"));
    QCOMPARE(back.value<ImagesProp>().dateTime, second0);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestCacheManager::setUser(int id)
{
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{"id", id}, {"email", QString("user%1@example.com").arg(id)}});
}

void TestCacheManager::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    Globals::instance()->options()->token().set("tok-cache");
    setUser(41);
    CacheStorage::instance()->init();
    // Stored lists are read back at once in these tests.
    CacheStorage::instance()->saveSynchronously = true;
    m_now = second0;
    m_cache = std::make_unique<CacheManager>();
    m_cache->setClock([this] { return m_now; });
}

void TestCacheManager::cleanup()
{
    m_cache.reset();
    CacheStorage::instance()->removeData(16, "41");
    CacheStorage::instance()->close();
}

void TestCacheManager::cleanupTestCase()
{
    m_service.stop();
    Globals::instance()->shutdown();
}

void TestCacheManager::pushCaptures(int n, const QDateTime &start, int stepSecs)
{
    for (int i = 0; i < n; ++i) {
        m_now = start.addSecs(i * stepSecs);
        cache().push(picture(QColor(10 * i, 100, 200), QSize(60, 50)), QRect(5, 5, 20, 10));
    }
}

void TestCacheManager::sixPushesKeepFive()
{
    pushCaptures(6);
    QCOMPARE(cache().count(), 5);
    QCOMPARE(colourAt(cache(), 0), QColor(50, 100, 200));
    QCOMPARE(colourAt(cache(), 4), QColor(10, 100, 200));
    QCOMPARE(cache().pixmapAt(0).size(), QSize(20, 10));
    QCOMPARE(cache().nameAt(0), QString("tavo-screen-2026-12-15-10-20-35.jpg"));
    QCOMPARE(cache().nameAt(4), QString("tavo-screen-2026-12-15-10-20-31.jpg"));
    // Stored at once: another cache of the same user reads the same five.
    CacheManager other;
    other.loadCache();
    QCOMPARE(other.count(), 5);
    QCOMPARE(other.nameAt(0), cache().nameAt(0));
    QCOMPARE(colourAt(other, 4), QColor(10, 100, 200));
}

void TestCacheManager::nullPicturesAndBadIndexes()
{
    pushCaptures(2);
    cache().push(QPixmap(), QRect(0, 0, 5, 5));
    cache().addPixmapToIndex(QPixmap(), "x", 0, {});
    cache().addPixmapToIndex(picture(Qt::red), "x", -1, {});
    cache().removeScreenShot(-1);
    cache().removeScreenShot(2);
    QCOMPARE(cache().count(), 2);
    QCOMPARE(cache().nameAt(-1), QString());
    QCOMPARE(cache().nameAt(2), QString());
    QVERIFY(cache().pixmapAt(-3).isNull());
    QVERIFY(cache().pixmapAt(5).isNull());
    JpgExif exif{"kept", QDateTime()};
    QVERIFY(!cache().exifAt(0, exif));
    QVERIFY(!cache().exifAt(-1, exif));
    QCOMPARE(exif.software, QString("kept"));
    QVERIFY(!cache().isDatedItemAt(cache().nameAt(0), -1));
    cache().removeScreenShot(0);
    QCOMPARE(cache().count(), 1);
}

void TestCacheManager::addAtIndexFillsWithEmptyEntries_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("placedAt"); // -1: cut off again
    QTest::newRow("index 2 on an empty list") << 0 << 2 << 3 << 2;
    QTest::newRow("index 7 on two entries") << 2 << 7 << 5 << -1;
    QTest::newRow("index 1 replaces") << 3 << 1 << 3 << 1;
    QTest::newRow("index a million") << 1 << 1000000 << 5 << -1;
}

void TestCacheManager::addAtIndexFillsWithEmptyEntries()
{
    QFETCH(int, before);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, placedAt);
    pushCaptures(before);
    const QString oldNewest = cache().nameAt(0);
    const QDateTime date(QDate(2026, 1, 2), QTime(3, 4, 5));
    cache().addPixmapToIndex(picture(Qt::green), "777", index, JpgExif{"Tavo 1", date});
    QCOMPARE(cache().count(), count);
    if (placedAt >= 0) {
        QCOMPARE(cache().nameAt(placedAt), QString("777"));
        JpgExif exif;
        QVERIFY(cache().exifAt(placedAt, exif));
        QCOMPARE(exif.dateTimeOriginal, date);
        QVERIFY(cache().isDatedItemAt("777", placedAt));
    }
    for (int i = 0; i < count; ++i)
        if (i != placedAt && i >= before)
            QVERIFY(cache().nameAt(i).isEmpty() && cache().pixmapAt(i).isNull());
    if (before > 0 && placedAt != 0)
        QCOMPARE(cache().nameAt(0), oldNewest);
}

void TestCacheManager::sameSecondGetsNumberedNames()
{
    cache().push(picture(Qt::red), QRect(0, 0, 4, 4));
    cache().push(picture(Qt::green), QRect(0, 0, 4, 4));
    cache().push(picture(Qt::blue), QRect(0, 0, 4, 4));
    QCOMPARE(cache().nameAt(2), QString("tavo-screen-2026-12-15-10-20-30.jpg"));
    QCOMPARE(cache().nameAt(1), QString("tavo-screen-2026-12-15-10-20-30-2.jpg"));
    QCOMPARE(cache().nameAt(0), QString("tavo-screen-2026-12-15-10-20-30-3.jpg"));
    m_now = m_now.addSecs(1);
    cache().push(picture(Qt::blue), QRect(0, 0, 4, 4));
    QCOMPARE(cache().nameAt(0), QString("tavo-screen-2026-12-15-10-20-31.jpg"));
}

void TestCacheManager::sameSecondUploadsKeepTheirOwnIds()
{
    cache().push(picture(Qt::red), QRect(0, 0, 4, 4));
    cache().push(picture(Qt::green), QRect(0, 0, 4, 4));
    QVERIFY(cache().nameAt(0) != cache().nameAt(1));
    QVERIFY(m_service.script("POST", "/draw-screens/create", uploaded(701)));
    QVERIFY(m_service.script("POST", "/draw-screens/create", uploaded(702)));
    QSignalSpy reload(&cache(), &CacheManager::reloadWebGallery);
    QVERIFY(cache().uploadPendingItems());
    QVERIFY(reload.wait(10000));
    const auto sent = m_service.received("POST", "/draw-screens/create");
    QCOMPARE(sent.size(), 2);
    // The first upload was the newest capture (green), answered with 701.
    QCOMPARE(cache().nameAt(0), QString("701"));
    QCOMPARE(cache().nameAt(1), QString("702"));
    QCOMPARE(colourAt(cache(), 0), QColor(Qt::green));
    QVERIFY(sent.at(0).parts.first().filename != sent.at(1).parts.first().filename);
    JpgExif exif;
    QVERIFY(cache().exifAt(0, exif));
    QVERIFY(exif.software.startsWith("Tavo "));
    QVERIFY(ImageDownloader::cachedExif("701", nullptr));
    QCOMPARE(cache().pendingUploads(), -1);
}

void TestCacheManager::lateAnswerRenamesItsOwnCapture()
{
    // A capture is uploaded; another one comes in the same second before the answer.
    QVERIFY(m_service.script("POST", "/draw-screens/create", uploaded(711)));
    cache().push(picture(Qt::red), QRect(0, 0, 4, 4));
    cache().requestPrivateLink();
    const QString second = [&] {
        cache().push(picture(Qt::green), QRect(0, 0, 4, 4));
        return cache().nameAt(0);
    }();
    QTRY_COMPARE_WITH_TIMEOUT(cache().nameAt(1), QString("711"), 10000);
    QCOMPARE(cache().nameAt(0), second);
    QVERIFY(!isNumber(second));
}

void TestCacheManager::batchWithA500EndsOnce()
{
    pushCaptures(3);
    QVERIFY(m_service.script("POST", "/draw-screens/create", uploaded(801)));
    QVERIFY(m_service.script("POST", "/draw-screens/create", failed(500)));
    QVERIFY(m_service.script("POST", "/draw-screens/create", uploaded(803)));
    QSignalSpy reload(&cache(), &CacheManager::reloadWebGallery);
    cache().uploadPendingItems();
    QCOMPARE(cache().pendingUploads(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/draw-screens/create").size(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(reload.count(), 1, 5000);
    QTest::qWait(200);
    QCOMPARE(reload.count(), 1);
    QCOMPARE(cache().pendingUploads(), -1);
    QCOMPARE(cache().nameAt(0), QString("801"));
    QVERIFY(!isNumber(cache().nameAt(1))); // the refused one stays pending
    QCOMPARE(cache().nameAt(2), QString("803"));
}

void TestCacheManager::otherUploadsDoNotEndTheBatch()
{
    pushCaptures(2);
    for (int id : {901, 902, 903})
        QVERIFY(m_service.script("POST", "/draw-screens/create", uploaded(id)));
    QStringList namesAtReload;
    connect(&cache(), &CacheManager::reloadWebGallery, this,
            [&] { namesAtReload << cache().nameAt(0) << cache().nameAt(1); });
    // A private upload is on the wire when the batch starts; its answer is not the batch's.
    cache().requestPrivateLink();
    cache().uploadPendingItems();
    QCOMPARE(cache().pendingUploads(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(namesAtReload.size(), 2, 10000);
    QTest::qWait(200);
    QCOMPARE(namesAtReload.size(), 2);
    QCOMPARE(m_service.received("POST", "/draw-screens/create").size(), 3);
    QVERIFY2(isNumber(namesAtReload.at(0)) && isNumber(namesAtReload.at(1)),
             qPrintable(namesAtReload.join(',')));
}

void TestCacheManager::replyWithoutIdRenamesNothing()
{
    pushCaptures(1);
    QVERIFY(m_service.script("POST", "/draw-screens/create", uploaded(-1)));
    QSignalSpy reload(&cache(), &CacheManager::reloadWebGallery);
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    const QString name = cache().nameAt(0);
    cache().uploadPendingItems();
    QVERIFY(reload.wait(10000));
    QCOMPARE(cache().nameAt(0), name);
    QCOMPARE(gallery.count(), 1);
}

void TestCacheManager::emptyBatchEmitsNothing()
{
    cache().addPixmapToIndex(picture(Qt::red), "123", 0, {});
    QSignalSpy reload(&cache(), &CacheManager::reloadWebGallery);
    QVERIFY(cache().uploadPendingItems());
    QCOMPARE(cache().pendingUploads(), 0);
    QTest::qWait(200);
    QCOMPARE(reload.count(), 0);
    QVERIFY(m_service.received("POST", "/draw-screens/create").isEmpty());
}

void TestCacheManager::clearedListDropsItsUploads()
{
    pushCaptures(3);
    Reply slow = uploaded(931);
    slow.delayMs = 400;
    QVERIFY(m_service.script("POST", "/draw-screens/create", slow));
    QSignalSpy reload(&cache(), &CacheManager::reloadWebGallery);
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    cache().uploadPendingItems();
    const QString onTheWire = cache().nameAt(0);
    cache().clear();
    QCOMPARE(cache().count(), 0);
    QCOMPARE(cache().pendingUploads(), -1);
    // A capture of the same name in the next list keeps its name.
    cache().addPixmapToIndex(picture(Qt::red), onTheWire, 0, {});
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/draw-screens/create").size(), 1, 5000);
    QTest::qWait(1000);
    QCOMPARE(m_service.received("POST", "/draw-screens/create").size(), 1);
    QCOMPARE(cache().nameAt(0), onTheWire);
    QCOMPARE(reload.count(), 0);
    QCOMPARE(gallery.count(), 0);
}

void TestCacheManager::sharedAndPrivateLinks()
{
    pushCaptures(1);
    QSignalSpy loaded(&cache(), &CacheManager::loadingFinished);
    cache().requestSharedLink();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(cache().link(), QString("https://share.example.test/h600"));
    QCOMPARE(m_service.received("POST", "/draw-screens/activate").size(), 1);
    QCOMPARE(cache().nameAt(0), QString("600"));

    pushCaptures(1, second0.addSecs(10));
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    cache().requestPrivateLink();
    QVERIFY(gallery.wait(10000));
    QCOMPARE(cache().link(), QString("https://files.example.test/600.jpg"));
    QCOMPARE(loaded.count(), 1);

    // A refused activation names the hash.
    QSignalSpy errors(&cache(), &CacheManager::shareApiError);
    Reply refused = failed(500);
    QVERIFY(m_service.script("POST", "/draw-screens/activate", refused));
    pushCaptures(1, second0.addSecs(20));
    cache().requestSharedLink();
    QVERIFY(errors.wait(10000));
    QCOMPARE(errors.first().first().toString(), QString("ActivateLinkAPI error for link: h600"));
}

// A sign-out clears the list while a share is on its way: whatever the service answers
// to the leaving user's upload or link activation, later, changes nothing and shows
// nothing; the next user's share gets its own link, once.
void TestCacheManager::signOutDuringAShare_data()
{
    QTest::addColumn<QString>("slowPath");
    QTest::addColumn<Reply>("slowReply");
    const int late = 700;
    Reply answered = sharedUpload(950);
    Reply refused = failed(500);
    Reply tooLarge = failed(413);
    Reply dropped;
    dropped.destroy = true;
    dropped.times = 1;
    Reply activated = Reply::withJson(200, QJsonObject{});
    activated.times = 1;
    for (Reply *r : {&answered, &refused, &tooLarge, &dropped, &activated})
        r->delayMs = late;
    QTest::newRow("upload answered") << "/draw-screens/create" << answered;
    QTest::newRow("upload refused with 500") << "/draw-screens/create" << refused;
    QTest::newRow("upload refused with 413") << "/draw-screens/create" << tooLarge;
    QTest::newRow("upload connection dropped") << "/draw-screens/create" << dropped;
    QTest::newRow("activation answered") << "/draw-screens/activate" << activated;
    QTest::newRow("activation refused with 500") << "/draw-screens/activate" << refused;
}

void TestCacheManager::signOutDuringAShare()
{
    QFETCH(QString, slowPath);
    QFETCH(Reply, slowReply);
    QVERIFY(m_service.script("POST", slowPath, slowReply));
    if (slowPath.endsWith("activate"))
        QVERIFY(m_service.script("POST", "/draw-screens/create", sharedUpload(950)));
    pushCaptures(1);
    QSignalSpy loaded(&cache(), &CacheManager::loadingFinished);
    QSignalSpy errors(&cache(), &CacheManager::shareApiError);
    cache().requestSharedLink();
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", slowPath).size(), 1, 5000);

    // Sign-out: the list is stored and emptied; the next user signs in.
    cache().saveCache();
    cache().clear();
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    setUser(42);
    pushCaptures(1, second0.addSecs(60));
    const QString next = cache().nameAt(0);
    // A dropped connection may be tried again by the network layer: the next reply is
    // scripted once the leaving user's upload has ended.
    QTest::qWait(1200);
    QVERIFY(m_service.script("POST", "/draw-screens/create", sharedUpload(960)));
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(gallery.count(), 0);
    QCOMPARE(cache().count(), 1);
    QCOMPARE(cache().nameAt(0), next);

    cache().requestSharedLink();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(cache().link(), QString("https://share.example.test/h960"));
    QCOMPARE(cache().nameAt(0), QString("960"));
    QTest::qWait(300);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(errors.count(), 0);
    const QList<StandInService::Received> activations =
        m_service.received("POST", "/draw-screens/activate");
    QVERIFY(!activations.isEmpty());
    QCOMPARE(activations.last().query.queryItemValue("hash"), QString("h960"));
    CacheStorage::instance()->removeData(16, "42");
}

void TestCacheManager::storedListsLoad_data()
{
    QTest::addColumn<QVariantList>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("pictures");
    const QVariant pic = QVariant::fromValue(picture(Qt::red));
    QTest::newRow("plain-text name")
        << QVariantList{"plain.jpg", pic} << QStringList{"plain.jpg"} << 1;
    QTest::newRow("odd count") << QVariantList{"a", pic, "b"} << QStringList{"a"} << 1;
    QVariantList many;
    for (int i = 0; i < 1000; ++i)
        many << QVariant::fromValue(ImagesProp(QString::number(i))) << pic;
    QTest::newRow("1000 pairs") << many << QStringList{"0", "1", "2", "3", "4"} << 5;
    QTest::newRow("null and odd pictures")
        << QVariantList{"a", QVariant::fromValue(QPixmap()),
                        "b", 42,
                        "c", QVariant::fromValue(picture(Qt::blue).toImage())}
        << QStringList{"a", "b", "c"} << 1;
    QTest::newRow("empty") << QVariantList{} << QStringList{} << 0;
    QTest::newRow("single element") << QVariantList{"lonely"} << QStringList{} << 0;
}

void TestCacheManager::storedListsLoad()
{
    QFETCH(QVariantList, stored);
    QFETCH(QStringList, names);
    QFETCH(int, pictures);
    pushCaptures(2);
    CacheStorage::instance()->save(16, stored, "41");
    cache().loadCache();
    QStringList got;
    int withPicture = 0;
    for (int i = 0; i < cache().count(); ++i) {
        got << cache().nameAt(i);
        withPicture += cache().pixmapAt(i).isNull() ? 0 : 1;
    }
    QCOMPARE(got, names);
    QCOMPARE(withPicture, pictures);
}

void TestCacheManager::roundTripKeepsSummaries()
{
    pushCaptures(2);
    const QDateTime date(QDate(2025, 5, 6), QTime(7, 8, 9));
    cache().addPixmapToIndex(picture(Qt::yellow), "555", 1, JpgExif{"Tavo 9 (Linux)", date});
    CacheManager other;
    other.loadCache();
    QCOMPARE(other.count(), 2);
    QCOMPARE(other.nameAt(1), QString("555"));
    JpgExif exif;
    QVERIFY(other.exifAt(1, exif));
    QCOMPARE(exif.software, QString("Tavo 9 (Linux)"));
    QCOMPARE(exif.dateTimeOriginal, date);
    QDateTime found;
    other.findDateByName("555", found);
    QCOMPARE(found, date);
    QDateTime untouched(QDate(2000, 1, 1), QTime(0, 0));
    other.findDateByName(other.nameAt(0), untouched);
    QCOMPARE(untouched, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

void TestCacheManager::dateKeys()
{
    pushCaptures(2);
    QMap<QDateTime, QString> map;
    cache().insertDateKeys(map);
    QCOMPARE(map.keys(), (QList<QDateTime>{m_now.addSecs(-2), m_now.addSecs(-1)}));

    CacheManager dated;
    const QDateTime d(QDate(2026, 3, 3), QTime(3, 3, 3));
    dated.addPixmapToIndex(picture(Qt::red), "9", 0, JpgExif{"Tavo", d});
    QMap<QDateTime, QString> taken{{d, "x"}, {d.addSecs(-1), "y"}};
    dated.insertDateKeys(taken);
    QVERIFY(taken.contains(d.addSecs(-2)));
    QCOMPARE(taken.value(d.addSecs(-2)), QString());
    QCOMPARE(taken.size(), 3);
}

TAVO_TEST_MAIN(TestCacheManager)
#include "tst_cachemanager.moc"

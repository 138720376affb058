#include "apitestutil.h"
#include "standinservice.h"

#include "api/downloader.h"
#include "api/imagedownloader.h"
#include "app/jpegexif.h"
#include "model/imagesource.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtEndian>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {
QByteArray pictureBytes(const char *format, QColor colour = Qt::red)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type) + data;
    return be32(quint32(data.size())) + body + be32(crc32(body));
}

// A black 1-bit PNG declaring w x h; `rows` of its rows are stored (all of them
// when negative), so a declared size need not be backed by its data.
QByteArray blackPng(quint32 w, quint32 h, qint64 rows = -1)
{
    const qint64 stored = rows < 0 ? qint64(h) : rows;
    const QByteArray raw(int(stored * (1 + (qint64(w) + 7) / 8)), '\0');
    const QByteArray header = be32(w) + be32(h) + QByteArray("\x01\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", qCompress(raw).mid(4)) + pngChunk("IEND", QByteArray());
}

// The peak resident size since the last reset, in KiB.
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

void resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
} // namespace

// The picture cache's downloads against the stand-in service.
class TestImageDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void tenPicturesAtOnceNeverMoreThanEight();
    void oneDownloadPerUrlMostRecentFirst();
    void cachedPictureAtOnce();
    void stalledDownloadFailsWithoutBlockingOthers();
    void stalledDownloadFailsAfterEightSeconds();
    void goneContextIsNeverCalled();
    void retryFromErrorCallbackIsServed();
    void exifSummary();
    void entitiesLoadThroughIt();
    void accessTokenNeverLogged();
    void pictureSizeLimits_data();
    void pictureSizeLimits();
    void oversizedDownloadIsCutOff();
    void onlyNetworkAddressesAreFetched_data();
    void onlyNetworkAddressesAreFetched();

private:
    QString url(const QString &path) const { return m_service.apiBaseUrl() + path; }

    StandInService m_service;
    QScopedPointer<LogCapture> m_log;
    int m_serial = 0;
};

void TestImageDownloader::initTestCase()
{
    m_log.reset(new LogCapture);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestImageDownloader::init()
{
    QVERIFY(m_service.reset());
    ++m_serial; // fresh URLs: the cache lives for the process
}

void TestImageDownloader::cleanupTestCase()
{
    m_service.stop();
    m_log.reset();
}

void TestImageDownloader::tenPicturesAtOnceNeverMoreThanEight()
{
    ImageDownloader images;
    QSignalSpy started(&images, &ImageDownloader::downloadingStarted);
    QSignalSpy done(&images, &ImageDownloader::downloadingFinished);
    QMap<QString, int> calls;
    QStringList urls;
    for (int i = 0; i < 10; ++i) {
        const QString path = QString("/pictures/%1-%2.png").arg(m_serial).arg(i);
        Reply reply = Reply::withBody(200, pictureBytes("PNG"), {{"Content-Type", "image/png"}});
        reply.delayMs = 300;
        QVERIFY(m_service.script("GET", path, reply));
        urls << url(path);
    }
    for (const QString &u : urls)
        QVERIFY(images
                    .getPixmap(u, this,
                               [&calls, u](const QPixmap &p) {
                                   QVERIFY(!p.isNull());
                                   ++calls[u];
                               })
                    .isNull());
    QCOMPARE(images.activeDownloads(), 8);
    QVERIFY(images.isQueued(urls.at(8)));
    QVERIFY(images.isQueued(urls.at(9)));
    QVERIFY(!images.isQueued(urls.at(0)));
    QCOMPARE(started.count(), 8);
    QVERIFY(done.wait(10000));
    QCOMPARE(done.count(), 1);
    for (const QString &u : urls)
        QCOMPARE(calls.value(u), 1);
    const auto got = m_service.received();
    QCOMPARE(got.size(), 10);
    int most = 0;
    for (const auto &r : got)
        most = qMax(most, r.inFlight);
    QCOMPARE(most, 8);
    QCOMPARE(images.activeDownloads(), 0);
}

void TestImageDownloader::oneDownloadPerUrlMostRecentFirst()
{
    ImageDownloader images;
    const QString path = QString("/pictures/%1.jpg").arg(m_serial);
    Reply reply = Reply::withBody(200, pictureBytes("JPEG"));
    reply.delayMs = 100;
    QVERIFY(m_service.script("GET", path, reply));
    QStringList order;
    for (const char *who : {"oldest", "middle", "newest"})
        images.getPixmap(url(path), this, [&order, who](const QPixmap &) { order << who; });
    QSignalSpy finished(&images, &ImageDownloader::urlFinished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(order, QStringList({"newest", "middle", "oldest"}));
    QCOMPARE(m_service.received().size(), 1);
    QCOMPARE(finished.first().at(0).toString(), url(path));
    QVERIFY(!finished.first().at(1).toByteArray().isEmpty());
}

void TestImageDownloader::onlyNetworkAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("local file") << QStringLiteral("file://%1");
    QTest::newRow("qrc") << QStringLiteral("qrc:/assets/images/company.svg?%1");
    QTest::newRow("plain http to another host") << QStringLiteral("http://example.invalid%1");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1%1");
}

// A picture address from the service never reads a local file or leaves loopback
// unencrypted; the refusal ends like any failed download and frees its slot.
void TestImageDownloader::onlyNetworkAddressesAreFetched()
{
    QFETCH(QString, address);
    QTemporaryFile local;
    QVERIFY(local.open());
    local.write(pictureBytes("PNG"));
    local.flush();
    const QString u = address.arg(local.fileName());

    ImageDownloader images;
    bool ready = false;
    QList<int> errors;
    images.getPixmap(
        u, this, [&](const QPixmap &) { ready = true; }, {},
        [&](QNetworkReply::NetworkError code, const QString &) { errors << code; });
    QTRY_COMPARE(errors, QList<int>{QNetworkReply::ProtocolUnknownError});
    QTRY_COMPARE(images.activeDownloads(), 0);
    QVERIFY(!ready);
    QPixmap cached;
    QVERIFY(!ImageDownloader::cachedPixmap(u, &cached));
}

void TestImageDownloader::cachedPictureAtOnce()
{
    ImageDownloader images;
    QPixmap picture(4, 4);
    picture.fill(Qt::blue);
    const QString u = url(QString("/cached/%1.png").arg(m_serial));
    ImageDownloader::cachePixmap(u, picture);
    bool called = false;
    const QPixmap got = images.getPixmap(u, this, [&](const QPixmap &) { called = true; });
    QCOMPARE(got.size(), QSize(4, 4));
    QTest::qWait(50);
    QVERIFY(!called);
    QVERIFY(m_service.received().isEmpty());
    // An empty address starts nothing and takes no slot.
    QVERIFY(images.getPixmap(QString(), this, [&](const QPixmap &) { called = true; }).isNull());
    QCOMPARE(images.activeDownloads(), 0);
}

void TestImageDownloader::stalledDownloadFailsWithoutBlockingOthers()
{
    ImageDownloader images;
    images.setSilenceTimeout(300);
    const QString stalled = QString("/pictures/%1-stalled.png").arg(m_serial);
    Reply silent = Reply::withBody(200, pictureBytes("PNG"));
    silent.stallAfterBytes = 10;
    silent.times = 1;
    QVERIFY(m_service.script("GET", stalled, silent));
    QVERIFY(m_service.script("GET", stalled, Reply::withBody(200, pictureBytes("PNG"))));
    int errors = 0;
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    bool stalledReady = false;
    images.getPixmap(
        url(stalled), this, [&](const QPixmap &) { stalledReady = true; }, {},
        [&](QNetworkReply::NetworkError c, const QString &) {
            ++errors;
            code = c;
        });
    int others = 0;
    int errorsWhenOthersDone = -1;
    for (int i = 0; i < 3; ++i) {
        const QString path = QString("/pictures/%1-ok%2.png").arg(m_serial).arg(i);
        QVERIFY(m_service.script("GET", path, Reply::withBody(200, pictureBytes("PNG"))));
        images.getPixmap(url(path), this, [&](const QPixmap &) {
            if (++others == 3)
                errorsWhenOthersDone = errors;
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(others, 3, 5000);
    // Not held up by the stalled one: all three were served before it gave up.
    QCOMPARE(errorsWhenOthersDone, 0);
    QTRY_COMPARE_WITH_TIMEOUT(errors, 1, 5000);
    QCOMPARE(code, QNetworkReply::OperationCanceledError);
    QVERIFY(!stalledReady);
    QTRY_COMPARE(images.activeDownloads(), 0);
    // The failed picture is fetched again on the next request.
    QSignalSpy finished(&images, &ImageDownloader::urlFinished);
    images.getPixmap(url(stalled), this, [&](const QPixmap &) { stalledReady = true; });
    QVERIFY(finished.wait(5000));
    QVERIFY(stalledReady);
}

void TestImageDownloader::stalledDownloadFailsAfterEightSeconds()
{
    const QString path = QString("/pictures/%1-silent.png").arg(m_serial);
    Reply silent = Reply::withBody(200, pictureBytes("PNG"));
    silent.stallAfterBytes = 10;
    QVERIFY(m_service.script("GET", path, silent));
    Downloader downloader;
    QByteArray bytes;
    QSignalSpy failed(&downloader, &Downloader::error);
    QSignalSpy finished(&downloader, &Downloader::finished);
    QElapsedTimer clock;
    clock.start();
    downloader.download(QUrl(url(path)), &bytes);
    QVERIFY(finished.wait(20000));
    const qint64 elapsed = clock.elapsed();
    qInfo() << "silent download failed after" << elapsed << "ms";
    QVERIFY2(elapsed >= 7900 && elapsed < 16000, qPrintable(QString::number(elapsed)));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(downloader.errorCode(), int(QNetworkReply::OperationCanceledError));
}

void TestImageDownloader::goneContextIsNeverCalled()
{
    ImageDownloader images;
    const QString path = QString("/pictures/%1-ctx.png").arg(m_serial);
    Reply reply = Reply::withBody(200, pictureBytes("PNG"));
    reply.delayMs = 100;
    QVERIFY(m_service.script("GET", path, reply));
    auto *context = new QObject;
    bool goneCalled = false;
    bool keptCalled = false;
    images.getPixmap(url(path), context, [&](const QPixmap &) { goneCalled = true; });
    images.getPixmap(url(path), this, [&](const QPixmap &) { keptCalled = true; });
    delete context;
    QSignalSpy finished(&images, &ImageDownloader::urlFinished);
    QVERIFY(finished.wait(5000));
    QVERIFY(keptCalled);
    QVERIFY(!goneCalled);
}

// An error callback that asks for the same picture again starts a new download
// instead of joining the one that just failed.
void TestImageDownloader::retryFromErrorCallbackIsServed()
{
    ImageDownloader images;
    const QString path = QString("/pictures/%1-retry.png").arg(m_serial);
    Reply missing = Reply::withJson(404, QJsonObject{{"name", "Not Found"}});
    missing.times = 1;
    QVERIFY(m_service.script("GET", path, missing));
    QVERIFY(m_service.script("GET", path, Reply::withBody(200, pictureBytes("PNG"))));
    int errors = 0;
    QPixmap retried;
    images.getPixmap(
        url(path), this, [](const QPixmap &) { QFAIL("the failed download gave a picture"); }, {},
        [&](QNetworkReply::NetworkError, const QString &) {
            ++errors;
            const QPixmap now =
                images.getPixmap(url(path), this, [&](const QPixmap &p) { retried = p; });
            QVERIFY(now.isNull());
        });
    QTRY_VERIFY_WITH_TIMEOUT(!retried.isNull(), 5000);
    QCOMPARE(errors, 1);
    QCOMPARE(m_service.received().size(), 2);
    QTRY_COMPARE(images.activeDownloads(), 0);
}

void TestImageDownloader::exifSummary()
{
    ImageDownloader images;
    QByteArray jpeg = pictureBytes("JPEG");
    {
        QBuffer buffer(&jpeg);
        stampJpegExif(&buffer, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "abc");
    }
    const QString jpegPath = QString("/pictures/%1-exif.jpg").arg(m_serial);
    const QString pngPath = QString("/pictures/%1-plain.png").arg(m_serial);
    QVERIFY(m_service.script("GET", jpegPath, Reply::withBody(200, jpeg)));
    QVERIFY(m_service.script("GET", pngPath, Reply::withBody(200, pictureBytes("PNG"))));
    QMap<QString, JpgExif> got;
    for (const QString &p : {jpegPath, pngPath})
        images.getPixmapWithExif(url(p), this, [&got, p](const QPixmap &pixmap, const JpgExif &e) {
            QVERIFY(!pixmap.isNull());
            got.insert(p, e);
        });
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 5000);
    QCOMPARE(got.value(jpegPath).software, QString("abc"));
    QCOMPARE(got.value(jpegPath).dateTimeOriginal, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QVERIFY(got.value(pngPath).software.isEmpty());
    QVERIFY(!got.value(pngPath).dateTimeOriginal.isValid());

    // A picture cached without its summary comes at once and is downloaded again.
    const auto first = images.getPixmapWithExif(
        url(jpegPath), this, [&](const QPixmap &, const JpgExif &e) { got.insert("again", e); });
    QVERIFY(!first.first.isNull());
    QVERIFY(first.second.software.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(got.contains("again"), 5000);
    QCOMPARE(got.value("again").software, QString("abc"));
    ImageDownloader::cacheExif(url(jpegPath), got.value("again"));
    JpgExif cached;
    QVERIFY(ImageDownloader::cachedExif(url(jpegPath), &cached));
    QVERIFY(!ImageDownloader::cachedExif(url(pngPath), &cached));
}

void TestImageDownloader::entitiesLoadThroughIt()
{
    {
        ImageDownloader images;
        QVERIFY(ImageSource::current());
        const QString path = QString("/pictures/%1-entity.png").arg(m_serial);
        QVERIFY(m_service.script("GET", path, Reply::withBody(200, pictureBytes("PNG"))));
        QPixmap loaded;
        ImageSource::current()->getPixmap(url(path), this, [&](const QPixmap &p) { loaded = p; });
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isNull(), 5000);
    }
    QVERIFY(!ImageSource::current());
}

void TestImageDownloader::accessTokenNeverLogged()
{
    m_log->clear();
    ImageDownloader images;
    const QString path = QString("/gallery/%1.jpg").arg(m_serial);
    QVERIFY(
        m_service.script("GET", path, Reply::withJson(404, QJsonObject{{"name", "Not Found"}})));
    QString text;
    images.getPixmap(
        url(path) + "?size=big&access_token=SeCrEt-123", this, [](const QPixmap &) {}, {},
        [&](QNetworkReply::NetworkError, const QString &t) { text = t; });
    QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 5000);
    QVERIFY(!text.contains("SeCrEt"));
    QVERIFY(text.contains("size=big"));
    QVERIFY(m_service.received().first().query.queryItemValue("access_token") == "SeCrEt-123");
    QVERIFY(!m_log->lines().isEmpty());
    QVERIFY(!m_log->contains("SeCrEt"));
}

// Pictures are decoded only when their header gives a size within the limit; a
// refused one costs a log line (with the address redacted), not its pixels.
void TestImageDownloader::pictureSizeLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("decoded"); // invalid: refused
    QTest::newRow("16000x16000") << blackPng(16000, 16000) << QSize();
    QTest::newRow("65535x65535") << blackPng(65535, 65535, 4) << QSize();
    QTest::newRow("0x0") << blackPng(0, 0) << QSize();
    QTest::newRow("8193x8192") << blackPng(8193, 8192, 4) << QSize();
    QTest::newRow("1x100000") << blackPng(1, 100000) << QSize(1, 100000);
    QTest::newRow("16x12") << pictureBytes("PNG") << QSize(16, 12);
}

void TestImageDownloader::pictureSizeLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, decoded);
    ImageDownloader images;
    const QString path = QString("/pictures/%1.png").arg(m_serial);
    QVERIFY(m_service.script("GET", path, Reply::withBody(200, bytes)));
    QSignalSpy finished(&images, &ImageDownloader::urlFinished);
    QPixmap got;
    int ready = 0;
    m_log->clear();
    resetPeak();
    const qint64 before = peakKiB();
    images.getPixmap(url(path) + "?access_token=SeCrEt-9", this, [&](const QPixmap &p) {
        got = p;
        ++ready;
    });
    QVERIFY(finished.wait(10000));
    const qint64 grown = peakKiB() - before;
    qInfo("peak resident growth: %lld KiB", grown);
    QVERIFY2(grown < 50 * 1024, qPrintable(QString::number(grown)));
    QVERIFY(!m_log->contains("SeCrEt"));
    const QStringList named = m_log->lines().filter(path);
    if (!decoded.isValid()) {
        QCOMPARE(ready, 0);
        QCOMPARE(named.size(), 1);
        QVERIFY(named.first().contains("refused"));
        QVERIFY(!ImageDownloader::cachedPixmap(url(path), nullptr));
    } else {
        QCOMPARE(ready, 1);
        QCOMPARE(got.size(), decoded);
        QVERIFY(named.isEmpty());
    }
}

// A download past the byte limit is cut off and fails, named in one log line.
void TestImageDownloader::oversizedDownloadIsCutOff()
{
    ImageDownloader images;
    const QString path = QString("/pictures/%1-big.png").arg(m_serial);
    Reply big;
    big.fillBytes = (qint64(64) << 20) + 1;
    QVERIFY(m_service.script("GET", path, big));
    m_log->clear();
    int ready = 0;
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    images.getPixmap(
        url(path) + "?access_token=SeCrEt-8", this, [&](const QPixmap &) { ++ready; }, {},
        [&](QNetworkReply::NetworkError c, const QString &) { code = c; });
    QTRY_VERIFY_WITH_TIMEOUT(code != QNetworkReply::NoError, 10000);
    QCOMPARE(code, QNetworkReply::UnknownContentError);
    QCOMPARE(ready, 0);
    QTRY_COMPARE(images.activeDownloads(), 0);
    const QStringList named = m_log->lines().filter(path);
    QCOMPARE(named.size(), 1);
    QVERIFY(named.first().contains("larger than"));
    QVERIFY(!m_log->contains("SeCrEt"));
}

TAVO_TEST_MAIN(TestImageDownloader)
#include "tst_imagedownloader.moc"

#include "messagecapture.h"
#include "standinservice.h"
#include "testhome.h"
#include "viewertestkit.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "gallery/displayimage.h"
#include "gallery/imagebytestore.h"
#include "kits/waitingspinnerwidget.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/options.h"
#include "widgets/clickablelabel.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {
QByteArray encoded(const QSize &size, const char *format, const QColor &colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The picture viewer against the stand-in service, with real file dialogs answered.
class TestDisplayImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void fileNames_data();
    void fileNames();
    void byteStoreKeepsTheRecentWithinBudget();
    void header_data();
    void header();
    void headerIsBuiltOnce();
    void noAuthorNoHeader();
    void closes_data();
    void closes();
    void savesDownloadedBytes();
    void savesPictureTheCacheHadAtOnce_data();
    void savesPictureTheCacheHadAtOnce();
    void downloadErrorShowsTextWithoutToken();
    void undecodableStoredBytesAreDownloadedAgain();
    void pictureThatCannotBeShown_data();
    void pictureThatCannotBeShown();
    void pixmapViewer();
    void largePictureIsFitted();

private:
    QString url(const QString &name) const
    {
        return m_service.apiBaseUrl() + "/files/" + name + "?access_token=" + m_secret;
    }
    DisplayImage *openLoaded(const QString &name, int userId = -1);

    TestHome m_home;
    StandInService m_service;
    QTemporaryDir m_out;
    const QString m_secret = QStringLiteral("SeCrEtToKeN42");
    int m_company = 100;
};

void TestDisplayImage::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    // The interface sizes of a 15-pixel font at 100 %.
    baseFontPixelSize = 15;
    initUiMetrics(100);
    MessageCapture::install();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(m_out.isValid());
    Globals::instance()->setLastFolder(QUrl::fromLocalFile(m_out.path()));
}

void TestDisplayImage::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    ImageByteStore::instance().clear();
    Globals::instance()->options()->user()->fromJson(QJsonObject{{"id", 1}, {"id_company", -1}});
}

void TestDisplayImage::cleanupTestCase()
{
    QVERIFY(!Globals::instance()->fullScreenDisplay());
    for (const QString &line : MessageCapture::messages())
        QVERIFY2(!line.contains(m_secret), qPrintable(line));
    MessageCapture::uninstall();
    Globals::instance()->shutdown();
    m_service.stop();
}

DisplayImage *TestDisplayImage::openLoaded(const QString &name, int userId)
{
    auto *viewer = new DisplayImage(url(name), userId, QDateTime::currentDateTime());
    viewer->show();
    if (!QTest::qWaitFor([&] { return !viewer->spinner()->isSpinning(); }, 10000))
        return nullptr;
    return viewer;
}

void TestDisplayImage::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("offered");
    QTest::newRow("separators and wildcards") << "a/b:c?.png"
                                              << "a_b_c_.png";
    QTest::newRow("backslash kept") << "a\\b.png"
                                    << "a\\b.png";
    QTest::newRow("quotes, brackets, bar, star") << "\"x\"<y>|*.jpg"
                                                 << "_x__y___.jpg";
    QTest::newRow("line breaks") << "one\ntwo\r.png"
                                 << "one_two_.png";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDisplayImage::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, offered);
    QCOMPARE(FullScreenDisplayBase::suggestedFileName(name), offered);
}

void TestDisplayImage::byteStoreKeepsTheRecentWithinBudget()
{
    QCOMPARE(ImageByteStore::instance().budgetBytes(), 64 * 1024 * 1024);
    ImageByteStore store(100);
    store.insert("a", QByteArray(40, 'a'));
    store.insert("b", QByteArray(40, 'b'));
    QByteArray out;
    QVERIFY(store.find("a", &out)); // a is now the most recent
    QCOMPARE(out, QByteArray(40, 'a'));
    store.insert("c", QByteArray(40, 'c'));
    QVERIFY(store.contains("a"));
    QVERIFY(!store.contains("b"));
    QVERIFY(store.contains("c"));
    QVERIFY(store.totalBytes() <= 100);
    store.insert("a", QByteArray(101, 'x')); // larger than the budget: not kept, old one gone
    QVERIFY(!store.contains("a"));
    store.insert("c", QByteArray());
    QVERIFY(!store.contains("c"));
}

void TestDisplayImage::header_data()
{
    QTest::addColumn<bool>("hasCompany");
    QTest::addColumn<int>("companyOffset");
    QTest::newRow("company -300") << true << -300;
    QTest::newRow("company 0") << true << 0;
    QTest::newRow("company +120") << true << 120;
    QTest::newRow("no company") << false << 0;
}

void TestDisplayImage::header()
{
    QFETCH(bool, hasCompany);
    QFETCH(int, companyOffset);
    // The test runs in a zone of +05:30 without daylight saving.
    const int local = FullScreenDisplayBase::localOffsetSeconds();
    QCOMPARE(local, 19800);
    if (hasCompany) {
        ++m_company;
        Globals::instance()->companies()->appendOneFromJson(
            QJsonObject{{"id", m_company}, {"name", "C"}, {"timezone_offset", companyOffset}});
        Globals::instance()->options()->user()->fromJson(
            QJsonObject{{"id", 1}, {"id_company", m_company}});
        QVERIFY(Globals::instance()->currentCompany());
    }
    QVERIFY(
        m_service.script("GET", "/files/h.png", Reply::withBody(200, encoded({20, 10}, "PNG"))));
    const QDateTime date(QDate(2024, 3, 9), QTime(23, 10), Qt::UTC);
    QPointer<DisplayImage> viewer = new DisplayImage(url("h.png"), 7, date);
    viewer->show();
    QTRY_VERIFY(viewer->nameLabel());
    const QDateTime expected = date.addSecs(local - companyOffset * 60);
    const QString when = QLocale(QLocale::English).toString(expected, "dd MMM yyyy H:mm");
    QVERIFY2(viewer->nameLabel()->text().contains(">User 7<"),
             qPrintable(viewer->nameLabel()->text()));
    QVERIFY2(viewer->nameLabel()->text().contains(">" + when + "<"),
             qPrintable(viewer->nameLabel()->text() + " / " + when));
    QVERIFY(!viewer->avatarLabel()->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(Globals::instance()->fullScreenDisplay(), viewer.data());
    viewer->close();
    QTRY_VERIFY(viewer.isNull());
    QVERIFY(!Globals::instance()->fullScreenDisplay());

    const QDateTime pure = FullScreenDisplayBase::headerDate(date, local, nullptr);
    QCOMPARE(pure.timeZone(), QTimeZone(local));
    QCOMPARE(pure.time(), date.addSecs(local).time());
}

void TestDisplayImage::headerIsBuiltOnce()
{
    UsersCache *cache = Globals::instance()->usersCache();
    QVERIFY(
        m_service.script("GET", "/files/o.png", Reply::withBody(200, encoded({20, 10}, "PNG"))));
    auto *viewer = new DisplayImage(url("o.png"), 8, QDateTime::currentDateTime());
    viewer->show();
    QVERIFY(!viewer->nameLabel());
    QTRY_VERIFY(viewer->nameLabel());
    emit cache->cacheChanged(8);
    emit cache->cacheChanged(8);
    emit cache->user(8)->updated();
    const auto labels = viewer->findChildren<QLabel *>();
    int names = 0;
    for (QLabel *label : labels)
        names += label->text().contains("User 8") ? 1 : 0;
    QCOMPARE(names, 1);
    const auto asks = m_service.received("GET", "/users/foreign");
    QCOMPARE(asks.size(), 1);
    viewer->close();
}

void TestDisplayImage::noAuthorNoHeader()
{
    QVERIFY(
        m_service.script("GET", "/files/n.png", Reply::withBody(200, encoded({20, 10}, "PNG"))));
    DisplayImage *viewer = openLoaded("n.png");
    QVERIFY(viewer);
    QVERIFY(!viewer->nameLabel());
    QVERIFY(viewer->avatarLabel()->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(viewer->downloadButton());
    // Only the picture was asked for.
    QCOMPARE(m_service.received().size(), 1);
    viewer->close();
}

void TestDisplayImage::closes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closed");
    QTest::newRow("escape") << "escape" << true;
    QTest::newRow("left click") << "left" << true;
    QTest::newRow("close button") << "button" << true;
    QTest::newRow("right click stays") << "right" << false;
}

void TestDisplayImage::closes()
{
    QFETCH(QString, how);
    QFETCH(bool, closed);
    QVERIFY(
        m_service.script("GET", "/files/c.png", Reply::withBody(200, encoded({20, 10}, "PNG"))));
    QPointer<DisplayImage> viewer = openLoaded("c.png");
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    if (how == "escape")
        QTest::keyClick(viewer, Qt::Key_Escape);
    else if (how == "left")
        QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(300, 300));
    else if (how == "right")
        QTest::mouseClick(viewer, Qt::RightButton, {}, QPoint(300, 300));
    else
        QTest::mouseClick(viewer->closeButton(), Qt::LeftButton);
    if (closed) {
        QTRY_VERIFY(viewer.isNull());
    } else {
        QTest::qWait(50);
        QVERIFY(viewer && viewer->isVisible());
        viewer->close();
    }
}

void TestDisplayImage::savesDownloadedBytes()
{
    // JPEG bytes saved under a .png name stay the downloaded bytes.
    const QByteArray served = encoded({64, 48}, "JPEG");
    QVERIFY(m_service.script("GET", "/files/d.jpg", Reply::withBody(200, served)));
    QPointer<DisplayImage> viewer = openLoaded("d.jpg", -1);
    QVERIFY(viewer && !viewer->pixmap().isNull());
    QVERIFY(ImageByteStore::instance().contains(url("d.jpg")));
    viewer->setFileName("a/b:c?.png");
    const QString target = m_out.filePath("saved.png");
    ModalAnswerer answer(target);
    QTest::mouseClick(viewer->downloadButton(), Qt::LeftButton);
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(answer.fileDialogs, 1);
    QCOMPARE(answer.suggestedPath, m_out.filePath("a_b_c_.png"));
    QCOMPARE(readAll(target), served);
    QCOMPARE(Globals::instance()->lastFolder(), QUrl::fromLocalFile(m_out.path()));
    QCOMPARE(answer.boxes, 0);

    // A second viewer of the URL loads from the store without a download.
    const int before = m_service.received("GET", "/files/d.jpg").size();
    QPointer<DisplayImage> again = openLoaded("d.jpg", -1);
    QVERIFY(again && !again->pixmap().isNull());
    QCOMPARE(m_service.received("GET", "/files/d.jpg").size(), before);
    again->close();
}

void TestDisplayImage::savesPictureTheCacheHadAtOnce_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("no suffix is PNG") << "plain" << QByteArray("png");
    QTest::newRow("jpg") << "photo.jpg" << QByteArray("jpeg");
    QTest::newRow("bmp") << "photo.bmp" << QByteArray("bmp");
    QTest::newRow("unknown suffix is PNG") << "photo.xyz" << QByteArray("png");
}

void TestDisplayImage::savesPictureTheCacheHadAtOnce()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    const QString at = url("cached-" + name);
    QPixmap picture(1600, 1200);
    picture.fill(Qt::darkRed);
    ImageDownloader::cachePixmap(at, picture);
    QPointer<DisplayImage> viewer = new DisplayImage(at, -1, QDateTime::currentDateTime());
    viewer->show();
    QVERIFY(!viewer->spinner()->isSpinning());
    QCOMPARE(viewer->pixmap().size(), QSize(1600, 1200));
    QVERIFY(viewer->scaledPixmap().width() < 1600);
    QVERIFY(!ImageByteStore::instance().contains(at));
    const QString target = m_out.filePath(name);
    ModalAnswerer answer(target);
    QTest::mouseClick(viewer->downloadButton(), Qt::LeftButton);
    QTRY_VERIFY(viewer.isNull());
    QImageReader reader(target);
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(1600, 1200));
    QCOMPARE(answer.boxes, 0);
    QCOMPARE(m_service.received().size(), 0);
}

void TestDisplayImage::downloadErrorShowsTextWithoutToken()
{
    QVERIFY(m_service.script("GET", "/files/missing.png",
                             Reply::withBody(404, QByteArray("{\"name\":\"Not Found\"}"))));
    QPointer<DisplayImage> viewer = openLoaded("missing.png");
    QVERIFY(viewer);
    const QString text = viewer->imageLabel()->text();
    QVERIFY2(text.startsWith("Error: "), qPrintable(text));
    QVERIFY2(!text.contains(m_secret), qPrintable(text));
    QCOMPARE(viewer->imageLabel()->textFormat(), Qt::PlainText);
    QVERIFY(viewer->pixmap().isNull());
    QVERIFY(viewer->isEnabled());

    // Nothing to save: no file, and the user is told.
    const QString target = m_out.filePath("missing.png");
    ModalAnswerer answer(target);
    QTest::mouseClick(viewer->downloadButton(), Qt::LeftButton);
    QTRY_VERIFY(viewer.isNull());
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(answer.boxTitle, QString("Unable to save image"));
}

void TestDisplayImage::undecodableStoredBytesAreDownloadedAgain()
{
    const QString at = url("u.png");
    ImageByteStore::instance().insert(at, QByteArray("not a picture at all"));
    QVERIFY(
        m_service.script("GET", "/files/u.png", Reply::withBody(200, encoded({30, 20}, "PNG"))));
    QPointer<DisplayImage> viewer = openLoaded("u.png");
    QVERIFY(viewer);
    QCOMPARE(viewer->pixmap().size(), QSize(30, 20));
    QCOMPARE(m_service.received("GET", "/files/u.png").size(), 1);
    QByteArray stored;
    QVERIFY(ImageByteStore::instance().find(at, &stored));
    QCOMPARE(stored, encoded({30, 20}, "PNG"));
    viewer->close();
}

// A PNG whose header claims the size; no pixel data follows.
static QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char((v >> shift) & 0xff));
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    quint32 crc = 0xffffffffu;
    for (char c : ihdr) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out.append("\x00\x00\x00\x0d", 4);
    out.append(ihdr);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((crc >> shift) & 0xff));
    // An empty IDAT and the IEND, so a reader gets past the header.
    out.append("\x00\x00\x00\x00IDAT\x35\xaf\x06\x1e", 12);
    out.append("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
    return out;
}

void TestDisplayImage::pictureThatCannotBeShown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("undecodable") << QByteArray("plain text, not a picture");
    QTest::newRow("30000 x 30000") << pngHeader(30000, 30000);
}

void TestDisplayImage::pictureThatCannotBeShown()
{
    QFETCH(QByteArray, body);
    QBuffer probe(&body);
    QCOMPARE(QImageReader(&probe).size().isValid(), body.startsWith("\x89PNG"));
    QVERIFY(m_service.script("GET", "/files/bad.png", Reply::withBody(200, body)));
    QPointer<DisplayImage> viewer = openLoaded("bad.png");
    QVERIFY(viewer);
    QVERIFY(viewer->isEnabled());
    QVERIFY2(viewer->imageLabel()->text().startsWith("Error: "),
             qPrintable(viewer->imageLabel()->text()));
    QVERIFY(viewer->pixmap().isNull());
    QVERIFY(!ImageByteStore::instance().contains(url("bad.png")));
    QTest::keyClick(viewer, Qt::Key_Escape);
    QTRY_VERIFY(viewer.isNull());
}

void TestDisplayImage::pixmapViewer()
{
    QPixmap first(40, 30);
    first.fill(Qt::green);
    QPointer<DisplayImage> viewer = new DisplayImage(first, "local-1");
    viewer->show();
    QVERIFY(!viewer->downloadButton());
    QVERIFY(!viewer->spinner()->isSpinning());
    QCOMPARE(viewer->url(), QString("local-1"));
    QPixmap second(50, 20);
    second.fill(Qt::blue);
    viewer->setPixmap(second, "local-2");
    QCOMPARE(viewer->url(), QString("local-2"));
    QCOMPARE(viewer->pixmap().size(), QSize(50, 20));
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(5, 300));
    QTRY_VERIFY(viewer.isNull());
}

void TestDisplayImage::largePictureIsFitted()
{
    QPixmap wide(4000, 1000);
    wide.fill(Qt::gray);
    DisplayImage viewer(wide, "wide");
    viewer.resize(800, 600);
    viewer.fitPixmap(wide);
    const QSize shown = viewer.scaledPixmap().size() / viewer.scaledPixmap().devicePixelRatio();
    QVERIFY(shown.width() <= 800 && shown.height() <= 600);
    QVERIFY(qAbs(shown.width() - 4 * shown.height()) <= 4);
    QPixmap small(40, 30);
    viewer.fitPixmap(small);
    QVERIFY(viewer.scaledPixmap().width() >= 40);
    QCOMPARE(viewer.pixmap().size(), QSize(40, 30));
}

TAVO_TEST_MAIN(TestDisplayImage)
#include "tst_displayimage.moc"

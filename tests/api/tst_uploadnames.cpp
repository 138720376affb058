#include "testmain.h"
#include "requestfixture.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/commentcreateattachmentapi.h"
#include "api/shareimageapi.h"
#include "api/sharevideoapi.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

// File names of the upload requests as the service reads them back: whole, in
// the part's filename, with no header line or parameter of their own.
class TestUploadNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void namesArriveWhole_data();
    void namesArriveWhole();

private:
    // Sends the upload of `kind` for `name`; false when no answer came.
    bool upload(const QString &kind, const QString &name);

    TestHome m_home;
    StandInService m_service;
    QTemporaryDir m_files;
};

void TestUploadNames::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    QVERIFY(m_files.isValid());
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestUploadNames::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestUploadNames::cleanupTestCase()
{
    m_service.stop();
}

bool TestUploadNames::upload(const QString &kind, const QString &name)
{
    // A name the file system can hold is a real file; a longer one goes as the
    // empty part of a file that cannot be read.
    const QString path = m_files.filePath(name);
    if (name.toUtf8().size() <= 255) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("bytes");
    }
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ShareImageAPI shareImage;
    ShareVideoAPI video;
    CommentCreateAttachmentAPI attachment;
    BaseAPI *api = &attachment;
    if (kind == "image") {
        shareImage.setParams(name, QPixmap::fromImage(image), false);
        api = &shareImage;
    } else if (kind == "video") {
        video.setParams(path, false);
        api = &video;
    } else {
        attachment.setParams(path);
    }
    QSignalSpy finished(api, &BaseAPI::finished);
    QSignalSpy failed(api, &BaseAPI::error);
    api->sendRequest();
    return QTest::qWaitFor([&] { return finished.count() + failed.count() > 0; }, 10000);
}

void TestUploadNames::namesArriveWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");

    QString longName;
    while (longName.size() < 10000)
        longName += QStringLiteral("a \"quoted\"\r\nX-Injected: 1\r\n\\ part; name=\"y\" ");
    longName = longName.left(9996) + QStringLiteral(".mp4");
    const QList<QPair<const char *, QString>> names{
        {"plain", QStringLiteral("clip.mp4")},
        {"quotes", QStringLiteral("my \"best\" clip.mp4")},
        {"parameter", QStringLiteral("a.mp4\"; name=\"x")},
        {"header line", QStringLiteral("a.mp4\r\nX-Injected: 1\r\n\r\nbody")},
        {"lone line feed", QStringLiteral("a\nb.mp4")},
        {"backslash", QStringLiteral("a\\\".mp4")},
        {"percent and non-ASCII", QStringLiteral("50% größer.mp4")},
        {"10000 characters", longName},
    };
    const QList<QPair<QString, QString>> kinds{
        {"image", "img"}, {"video", "img"}, {"attachment", "files[]"}};
    for (const auto &kind : kinds)
        for (const auto &name : names)
            QTest::addRow("%s, %s", qPrintable(kind.first), name.first)
                << kind.first << kind.second << name.second;
}

void TestUploadNames::namesArriveWhole()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, name);

    QVERIFY(upload(kind, name));
    const StandInService::Received got = onlyRequest(m_service);
    QCOMPARE(got.parts.size(), kind == "attachment" ? 1 : 2);
    const StandInService::Part part = got.parts.first();
    QCOMPARE(part.name, field);
    QCOMPARE(part.filename.size(), name.size());
    QCOMPARE(part.filename, name);
    QCOMPARE(part.params, QStringList({"name", "filename"}));
    QStringList headers = part.headerNames;
    headers.sort();
    QCOMPARE(headers, QStringList({"content-disposition", "content-type"}));
    if (kind != "attachment")
        QCOMPARE(got.parts.at(1).name, QString("is_shared"));
}

TAVO_TEST_MAIN(TestUploadNames)
#include "tst_uploadnames.moc"

#include "testmain.h"
#include "requestfixture.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/activatelinkapi.h"
#include "api/commentcreateapi.h"
#include "api/commentcreateattachmentapi.h"
#include "api/commentsapi.h"
#include "api/deleteimageapi.h"
#include "api/drawscreenitem.h"
#include "api/getdrawimageapi.h"
#include "api/shareimageapi.h"
#include "api/sharevideoapi.h"
#include "api/ticketinfoapi.h"
#include "app/globals.h"
#include "comments/attachmentinfo.h"
#include "comments/commentbodyhtml.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "settings/options.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {
const QString kOwnCompany = "demo-studio";
const int kDemoPictures = 8;

EntityBase *makeComment(QObject *parent)
{
    return new Comment(parent);
}

// Plain GET of an address the world hands out.
QByteArray download(const QString &url, int *status)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        reply->abort();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

int statusOf(const QString &url)
{
    int status = 0;
    download(url, &status);
    return status;
}

// The same address on another origin (a world started again on another port).
QString onOrigin(const QString &url, const QString &origin)
{
    QUrl moved(url);
    moved.setPort(QUrl(origin).port());
    return moved.toString();
}

QPixmap filled(const QColor &colour, const QSize &size)
{
    QPixmap p(size);
    p.fill(colour);
    return p;
}

// Every entry of the gallery, page after page.
QList<DrawScreenItem> wholeGallery(int perPage, int *pages)
{
    QList<DrawScreenItem> all;
    GetDrawImageAPI api;
    int page = 1;
    for (; page <= 20; ++page) {
        if (!sendAndWait(&api, perPage, page) || api.currentPage() != page)
            return {};
        for (const DrawScreenItem *item : api.images())
            all.append(*item);
        if (!api.hasMore())
            break;
    }
    *pages = page;
    return all;
}
} // namespace

// The media of the stand-in's demo world, through the client's own request classes: the
// gallery and its shared links, uploaded comment files as the service describes them,
// tickets shared by a hash, and a world started again.
class TestDemoMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void galleryPagesNewestFirst();
    void shareActivateAndDelete();
    void shareRefused_data();
    void shareRefused();
    void uploadsDescribed_data();
    void uploadsDescribed();
    void pictureCommentCarriesItsFile();
    void sharedTicketComments();
    void aRestartedWorldStartsAgain();

private:
    Options *options() { return Globals::instance()->options(); }
    // Uploads a file for a comment; the service's description of it.
    AttachmentInfo upload(const QString &path);

    TestHome m_home;
    StandInService m_service;
    QTemporaryDir m_dir;
    QScopedPointer<LogCapture> m_log;
};

void TestDemoMedia::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(500);
    m_log.reset(new LogCapture);
    QVERIFY(m_dir.isValid());
    m_service.setDemo(true);
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));

    // The files of the uploads.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 160));
    QVERIFY(picture.save(m_dir.filePath("shot.png"), "PNG"));
    QVERIFY(picture.scaled(50, 40).save(m_dir.filePath("photo.jpg"), "JPEG"));
    QFile text(m_dir.filePath("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Meeting notes\n");
    text.close();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=160x90:d=1",
                            "-pix_fmt", "yuv420p", m_dir.filePath("clip.mp4")});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QCOMPARE(ffmpeg.exitCode(), 0);
}

void TestDemoMedia::init()
{
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    options()->setCompanyUid(kOwnCompany);
    m_log->clear();
}

void TestDemoMedia::cleanupTestCase()
{
    m_service.stop();
    m_log.reset();
}

AttachmentInfo TestDemoMedia::upload(const QString &path)
{
    CommentCreateAttachmentAPI api;
    AttachmentInfo info(path, nullptr);
    if (sendAndWait(&api, path))
        info.readReply(api.replyObject());
    return info;
}

// ---- the gallery ----

void TestDemoMedia::galleryPagesNewestFirst()
{
    int pages = 0;
    const QList<DrawScreenItem> all = wholeGallery(3, &pages);
    QCOMPARE(all.size(), kDemoPictures);
    QCOMPARE(pages, 3);
    QSet<QString> ids;
    for (int i = 0; i < all.size(); ++i) {
        QVERIFY(!ids.contains(all[i].id));
        ids.insert(all[i].id);
        QVERIFY(all[i].id.toInt() > 0);
        QVERIFY(all[i].created.isValid());
        if (i > 0)
            QVERIFY(all[i - 1].created >= all[i].created);
        // The gallery asks with the token added; the picture is there either way.
        int status = 0;
        const QImage picture = QImage::fromData(download(all[i].url + "?access_token=t", &status));
        QCOMPARE(status, 200);
        QVERIFY2(picture.width() >= 400 && picture.height() >= 300, qPrintable(all[i].url));
    }

    // The list of videos holds none of the pictures.
    GetDrawImageAPI videos;
    videos.setListType(GetDrawImageAPI::Videos);
    QVERIFY(sendAndWait(&videos, 20, 1));
    QVERIFY(videos.images().isEmpty());
}

void TestDemoMedia::shareActivateAndDelete()
{
    ShareImageAPI share;
    QVERIFY(sendAndWait(&share, QString("capture.jpg"),
                        filled(QColor(30, 160, 90), QSize(320, 200)), true));
    QVERIFY(share.id() > 0);
    QVERIFY(share.isShared());
    QVERIFY(!share.hash().isEmpty());
    const QString link = share.link();
    QVERIFY2(link.startsWith(m_service.origin() + "/"), qPrintable(link));

    // The public page shows the picture once the link is active.
    QCOMPARE(statusOf(link), 404);
    ActivateLinkAPI activate;
    QVERIFY(sendAndWait(&activate, share.hash()));
    int status = 0;
    const QString page = QString::fromUtf8(download(link, &status));
    QCOMPARE(status, 200);
    const QRegularExpressionMatch src = QRegularExpression("<img src=\"([^\"]+)\"").match(page);
    QVERIFY2(src.hasMatch(), qPrintable(page));
    const QImage shown = QImage::fromData(download(src.captured(1), &status));
    QCOMPARE(status, 200);
    QCOMPARE(shown.size(), QSize(320, 200));

    // Not shared: the link is the picture's own address, without a public page.
    ShareImageAPI own;
    QVERIFY(sendAndWait(&own, QString("own.jpg"), filled(Qt::red, QSize(100, 80)), false));
    QVERIFY(!own.isShared());
    QCOMPARE(QImage::fromData(download(own.link(), &status)).size(), QSize(100, 80));

    // Both are the newest of the gallery.
    GetDrawImageAPI list;
    QVERIFY(sendAndWait(&list, 5, 1));
    QCOMPARE(list.totalCount(), kDemoPictures + 2);
    QSet<QString> newest{list.images().at(0)->id, list.images().at(1)->id};
    QCOMPARE(newest, (QSet<QString>{QString::number(share.id()), QString::number(own.id())}));

    DeleteImageAPI remove;
    QVERIFY(
        sendAndWait(&remove, QStringList{QString::number(share.id()), QString::number(own.id())}));
    QVERIFY(sendAndWait(&list, 5, 1));
    QCOMPARE(list.totalCount(), kDemoPictures);
    for (const DrawScreenItem *item : list.images())
        QVERIFY(item->id != QString::number(share.id()));
    QCOMPARE(statusOf(link), 404);

    // A hash the world never gave.
    ActivateLinkAPI unknown;
    QVERIFY(!sendAndWait(&unknown, QString("no-such-hash")));
    QCOMPARE(unknown.statusCode(), 404);
}

void TestDemoMedia::shareRefused_data()
{
    QTest::addColumn<QString>("file"); // empty: an empty picture
    QTest::addColumn<QString>("message");
    QTest::newRow("empty picture") << ""
                                   << "The file is empty.";
    QTest::newRow("a text as a video") << "notes.txt"
                                       << "Only pictures and videos can be shared.";
}

void TestDemoMedia::shareRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    BaseAPI *api = nullptr;
    ShareImageAPI picture;
    ShareVideoAPI video;
    bool finished = true;
    if (file.isEmpty()) {
        QSignalSpy spy(&picture, &ShareImageAPI::shareImageError);
        finished = sendAndWait(&picture, QString("empty.jpg"), QPixmap(), true);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), message);
        api = &picture;
    } else {
        QSignalSpy spy(&video, &ShareVideoAPI::shareVideoError);
        finished = sendAndWait(&video, m_dir.filePath(file), true);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), message);
        api = &video;
    }
    QVERIFY(!finished);
    QCOMPARE(api->statusCode(), 417);
    GetDrawImageAPI list;
    QVERIFY(sendAndWait(&list, 5, 1));
    QCOMPARE(list.totalCount(), kDemoPictures);
}

// ---- files of comments ----

void TestDemoMedia::uploadsDescribed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind"); // image, video or file
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QSize>("size");
    QTest::newRow("png") << "shot.png"
                         << "image"
                         << "image/png" << QSize(64, 48);
    QTest::newRow("jpeg") << "photo.jpg"
                          << "image"
                          << "image/jpeg" << QSize(50, 40);
    QTest::newRow("mp4") << "clip.mp4"
                         << "video"
                         << "video/mp4" << QSize(160, 90);
    QTest::newRow("text") << "notes.txt"
                          << "file"
                          << "text/plain" << QSize(0, 0);
}

void TestDemoMedia::uploadsDescribed()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, mime);
    QFETCH(QSize, size);
    const AttachmentInfo info = upload(m_dir.filePath(file));
    QVERIFY(info.id > 0);
    QCOMPARE(info.isImage, kind == "image");
    QCOMPARE(info.isVideo, kind == "video");
    QCOMPARE(info.mimeType, mime);
    QCOMPARE(QSize(info.fileWidth, info.fileHeight), size);

    // The file is served as sent.
    QFile sent(m_dir.filePath(file));
    QVERIFY(sent.open(QIODevice::ReadOnly));
    int status = 0;
    QCOMPARE(download(info.fileUrl, &status), sent.readAll());
    QCOMPARE(status, 200);

    // Pictures and videos have a medium picture of the size named.
    if (kind == "file") {
        QVERIFY(info.mediumUrl.isEmpty());
        return;
    }
    const QImage medium = QImage::fromData(download(info.mediumUrl, &status));
    QCOMPARE(status, 200);
    QCOMPARE(medium.size(), QSize(info.mediumWidth, info.mediumHeight));
    QVERIFY(!medium.isNull());
}

void TestDemoMedia::pictureCommentCarriesItsFile()
{
    TicketInfoAPI ticketInfo;
    QVERIFY(sendAndWait(&ticketInfo, 2));
    Ticket *ticket = ticketInfo.ticket();
    QVERIFY(ticket);
    const AttachmentInfo picture = upload(m_dir.filePath("shot.png"));
    QVERIFY(picture.isImage);
    const AttachmentInfo notes = upload(m_dir.filePath("notes.txt"));
    const QString body = "<html><body><div>Look:</div>" +
                         CommentBodyHtml::inlineImageHtml(picture, "The header") +
                         CommentBodyHtml::fileAttachmentHtml(notes) + "</body></html>";
    CommentCreateAPI create;
    QVERIFY(sendAndWait(&create, ticket->id(), body));

    EntityCollection comments(&makeComment);
    CommentsAPI list(&comments);
    QVERIFY(sendAndWait(&list, ticket->number()));
    auto *comment = qobject_cast<Comment *>(comments.entityById(int(create.commentId())));
    QVERIFY(comment);
    QCOMPARE(comment->commentFiles()->count(), 2);
    auto *file = qobject_cast<CommentFile *>(comment->commentFiles()->entityById(picture.id));
    QVERIFY(file);
    QCOMPARE(file->mediumUrl(), picture.mediumUrl);
    QCOMPARE(file->mediumSize(), QSize(64, 48));
    auto *other = qobject_cast<CommentFile *>(comment->commentFiles()->entityById(notes.id));
    QVERIFY(other);
    QCOMPARE(other->fileName(), QString("notes.txt"));
    QCOMPARE(other->fileUrl(), notes.fileUrl);
}

// ---- a ticket shared by a hash ----

void TestDemoMedia::sharedTicketComments()
{
    EntityCollection comments(&makeComment);
    CommentsAPI api(&comments);
    QVERIFY(sendAndWait(&api, QString("demo-shared-hero-banner")));
    QVERIFY(comments.count() >= 5);
    QCOMPARE(m_service.received("GET", "/comments/shared").last().query.queryItemValue("hash"),
             QString("demo-shared-hero-banner"));
    // The first ticket of the first project: the one with pictures in its comments.
    TicketInfoAPI info;
    QVERIFY(sendAndWait(&info, 1));
    for (EntityBase *e : comments.entities())
        QCOMPARE(qobject_cast<Comment *>(e)->idIssue(), info.ticket()->id());

    QVERIFY(!sendAndWait(&api, QString("no-such-share")));
    QCOMPARE(api.statusCode(), 404);
}

// ---- a world started again ----

void TestDemoMedia::aRestartedWorldStartsAgain()
{
    // What a run handed out: a file address, a public link, a gallery picture.
    const AttachmentInfo uploaded = upload(m_dir.filePath("shot.png"));
    QVERIFY(uploaded.id > 0);
    ShareImageAPI share;
    QVERIFY(sendAndWait(&share, QString("first.jpg"), filled(Qt::blue, QSize(90, 60)), true));
    ActivateLinkAPI activate;
    QVERIFY(sendAndWait(&activate, share.hash()));
    QCOMPARE(statusOf(share.link()), 200);
    GetDrawImageAPI firstList;
    QVERIFY(sendAndWait(&firstList, 50, 1));
    const QString firstPicture = firstList.images().last()->url;

    StandInService again;
    again.setDemo(true);
    QVERIFY(again.start());
    const QString origin = again.origin();
    QCOMPARE(statusOf(onOrigin(uploaded.fileUrl, origin)), 404);
    QCOMPARE(statusOf(onOrigin(share.link(), origin)), 404);
    QCOMPARE(statusOf(onOrigin(firstPicture, origin)), 404);

    // The new run's gallery is the demo's own again, and what it shares has new addresses.
    QVERIFY(ApiConstants::setApiUrl(again.apiBaseUrl()));
    int pages = 0;
    const QList<DrawScreenItem> all = wholeGallery(50, &pages);
    QCOMPARE(all.size(), kDemoPictures);
    ShareImageAPI second;
    QVERIFY(sendAndWait(&second, QString("second.jpg"), filled(Qt::red, QSize(90, 60)), true));
    QVERIFY(second.hash() != share.hash());
    QVERIFY(onOrigin(second.link(), m_service.origin()) != share.link());
    const AttachmentInfo secondUpload = upload(m_dir.filePath("notes.txt"));
    QVERIFY(onOrigin(secondUpload.fileUrl, m_service.origin()) != uploaded.fileUrl);
    again.stop();
}

TAVO_TEST_MAIN(TestDemoMedia)
#include "tst_demomedia.moc"

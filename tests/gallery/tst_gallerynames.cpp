#include "mediafiles.h"
#include "messagecapture.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "gallery/displayvideo.h"
#include "gallery/galleryentries.h"
#include "gallery/mediaplayer.h"
#include "gallery/nativevideonames.h"
#include "gallery/screenshotsvideoform.h"
#include "gallery/videoframeextractor.h"
#include "settings/settings.h"
#include "widgets/categorydialogconfirm.h"
#include "widgets/imagebuttonbig.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QtTest>
#include "testmain.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using Reply = StandInService::Reply;

namespace {
// A file under a name given as stored bytes (not necessarily valid UTF-8).
bool writeNative(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// Empties a folder whose entries Qt may not be able to name.
void emptyNative(const QByteArray &dir)
{
    const auto removeOne = [](const char *path, const struct stat *, int, struct FTW *at) {
        return at->level == 0 ? 0 : ::remove(path);
    };
    ::nftw(dir.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool existsNative(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setFileTime(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The colour in the middle of an item's thumbnail.
QColor thumbnailColour(ImageButtonBig *item)
{
    const QImage picture = item->normalPixmap().toImage();
    return picture.pixelColor(picture.width() / 3, picture.height() / 3);
}
} // namespace

// The gallery window's local videos by the names they have on disk: names Qt cannot
// write, and files replaced under one name.
class TestGalleryNames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void unnamableVideosAreListed();
    void unnamableVideoShowsPlaysAndIsDeleted();
    void replacedVideoGetsANewThumbnail();

private:
    ScreenshotsVideoForm *makeVideoForm();
    void passBusyTime(ScreenshotsVideoForm *form);

    TestHome m_home;
    StandInService m_service;
    QScopedPointer<QTemporaryDir> m_videos;
    QTemporaryDir m_media;
    QByteArray m_red;
    QByteArray m_green;
    QPointer<ScreenshotsVideoForm> m_form;
    MediaPlayer *m_player = nullptr;
};

void TestGalleryNames::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(300);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    MessageCapture::install();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(m_media.isValid());
    QVERIFY(MediaFiles::makeSolidVideo(m_media.filePath("red.mp4"), "red", 1));
    QVERIFY(MediaFiles::makeSolidVideo(m_media.filePath("green.mp4"), "0x00ff00", 1));
    m_red = readAll(m_media.filePath("red.mp4"));
    m_green = readAll(m_media.filePath("green.mp4"));
    QVERIFY(!m_red.isEmpty() && !m_green.isEmpty());
    m_player = new MediaPlayer(this);
}

void TestGalleryNames::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    QVERIFY(m_service.script("GET", "/draw-screens/index",
                             Reply::withJson(200, QJsonObject{{"draw_screens", QJsonArray()}})));
    m_videos.reset(new QTemporaryDir);
    QVERIFY(m_videos->isValid());
    Globals::instance()->settings()->setRecordingDir(m_videos->path());
}

void TestGalleryNames::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<FullScreenDisplayBase *>(w))
            delete w;
    }
    delete m_form;
    VideoFrameExtractor::waitForAll();
    QCoreApplication::processEvents();
    emptyNative(QFile::encodeName(m_videos->path()));
    m_videos.reset();
}

void TestGalleryNames::cleanupTestCase()
{
    MessageCapture::uninstall();
    delete m_player;
    Globals::instance()->shutdown();
    m_service.stop();
}

ScreenshotsVideoForm *TestGalleryNames::makeVideoForm()
{
    Settings *settings = Globals::instance()->settings();
    settings->setScreenshotItemsIndex(1); // 6 a page
    settings->setScreenshotThumbsIndex(0);
    m_form = new ScreenshotsVideoForm;
    m_form->setPlayer(m_player);
    m_form->resize(900, 700);
    m_form->show();
    m_form->checkBoxScreenshots()->setChecked(false);
    return m_form;
}

void TestGalleryNames::passBusyTime(ScreenshotsVideoForm *form)
{
    form->busyTimer()->stop();
    form->unbusy();
}

void TestGalleryNames::unnamableVideosAreListed()
{
    const QByteArray dir = QFile::encodeName(m_videos->path()) + '/';
    // Latin-1 bytes, a lone continuation byte, a quote and a newline beside them.
    const QList<QByteArray> names{"caf\xe9.mp4", "\x80\"q\"\n.mp4", "ok.mp4", "caf\xe9.txt"};
    for (const QByteArray &name : names)
        QVERIFY(writeNative(dir + name, m_red));
    QVERIFY(::mkdir((dir + "folder\xff.mp4").constData(), 0700) == 0);
    const QList<GalleryEntries::Entry> videos = GalleryEntries::scanVideos(m_videos->path());
    QCOMPARE(videos.size(), 3);
    QSet<QByteArray> reached;
    for (const GalleryEntries::Entry &entry : videos) {
        QVERIFY(entry.isVideo());
        QVERIFY2(QFileInfo(entry.url).isFile(), qPrintable(entry.url));
        QCOMPARE(readAll(entry.url), m_red);
        QVERIFY(entry.created.isValid());
        reached.insert(NativeVideoNames::nativePath(entry.url));
    }
    QCOMPARE(reached, (QSet<QByteArray>{dir + names[0], dir + names[1], dir + names[2]}));
    // Listed again: the same links, no new ones.
    QList<QString> again;
    for (const GalleryEntries::Entry &entry : GalleryEntries::scanVideos(m_videos->path()))
        again.append(entry.url);
    QList<QString> first;
    for (const GalleryEntries::Entry &entry : videos)
        first.append(entry.url);
    QCOMPARE(again, first);
}

void TestGalleryNames::unnamableVideoShowsPlaysAndIsDeleted()
{
    const QByteArray dir = QFile::encodeName(m_videos->path()) + '/';
    const QByteArray odd = dir + "rec\xff\xfe.mp4";
    QVERIFY(writeNative(odd, m_red));
    QVERIFY(writeNative(dir + "plain.mp4", m_green));
    ScreenshotsVideoForm *form = makeVideoForm();
    QCOMPARE(form->mode(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(form->shownItems().size(), 2, 10000);
    ImageButtonBig *oddItem = nullptr;
    for (ImageButtonBig *item : form->shownItems()) {
        if (NativeVideoNames::nativePath(item->itemText) == odd)
            oddItem = item;
    }
    QVERIFY(oddItem);
    // Its first frame is shown.
    QTRY_VERIFY_WITH_TIMEOUT(
        thumbnailColour(oddItem).red() > 150 && thumbnailColour(oddItem).green() < 90, 10000);
    // A trim of it is offered in its own folder.
    QCOMPARE(QFileInfo(DisplayVideo::suggestedTrimName(oddItem->itemText)).path(),
             m_videos->path());

    // It opens and plays.
    QTest::mouseClick(oddItem, Qt::LeftButton, {}, QPoint(20, 20));
    DisplayVideo *viewer = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        viewer = viewer ? viewer : qobject_cast<DisplayVideo *>(w);
    QVERIFY(viewer);
    QCOMPARE(m_player->file(), oddItem->itemText);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->isPlaying(), 10000);
    delete viewer;

    passBusyTime(form);
    QTest::mouseClick(oddItem->checkLabel(), Qt::LeftButton);
    form->buttonDelete()->click();
    QTest::mouseClick(form->confirmDialog()->yesButton(), Qt::LeftButton);
    QVERIFY(!existsNative(odd));
    QVERIFY(existsNative(dir + "plain.mp4"));
    QTRY_COMPARE(form->localVideos().size(), 1);
}

void TestGalleryNames::replacedVideoGetsANewThumbnail()
{
    const QString path = m_videos->filePath("clip.mp4");
    QVERIFY(writeNative(QFile::encodeName(path), m_red));
    setFileTime(path, QDateTime(QDate(2023, 5, 1), QTime(10, 0)));
    ScreenshotsVideoForm *form = makeVideoForm();
    QTRY_COMPARE_WITH_TIMEOUT(form->shownItems().size(), 1, 10000);
    ImageButtonBig *item = form->shownItems().first();
    QTRY_VERIFY_WITH_TIMEOUT(thumbnailColour(item).red() > 150, 10000);

    // Written again under the same name, as a trim in place or a new save does.
    QVERIFY(writeNative(QFile::encodeName(path), m_green));
    setFileTime(path, QDateTime(QDate(2023, 5, 1), QTime(10, 5)));
    passBusyTime(form);
    form->updateGallery(false);
    QTRY_VERIFY_WITH_TIMEOUT(form->shownItems().size() == 1 &&
                                 thumbnailColour(form->shownItems().first()).green() > 150 &&
                                 thumbnailColour(form->shownItems().first()).red() < 90,
                             10000);
}

TAVO_TEST_MAIN(TestGalleryNames)
#include "tst_gallerynames.moc"

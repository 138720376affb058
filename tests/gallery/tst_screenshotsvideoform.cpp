#include "mediafiles.h"
#include "messagecapture.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/jpegexif.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "gallery/displayimage.h"
#include "gallery/displayvideo.h"
#include "gallery/mediaplayer.h"
#include "gallery/screenshotsvideoform.h"
#include "gallery/videoframeextractor.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "widgets/categorydialogconfirm.h"
#include "widgets/imagebuttonbig.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

namespace {
const QDateTime kFirstShot(QDate(2023, 5, 1), QTime(10, 20, 30));

QByteArray stampedJpeg(const QColor &colour, const QDateTime &date)
{
    QImage image(QSize(40, 30), QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    image.save(&buffer, "JPG");
    rewriteJpegExif(&buffer, date, QStringLiteral("Tavo 9.8.7 Linux"));
    return bytes;
}

void setFileTime(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

// The gallery window against the stand-in service (25 screenshots) and a recordings folder
// of real videos.
class TestScreenshotsVideoForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void videosPageByPage();
    void mixedModeIsNewestFirstAcrossKinds();
    void serverPagesInScreenshotMode();
    void onlyCheckedBoxCannotBeCleared();
    void autoFitRefitsOnResize();
    void deleteScreenshotsAfterYes();
    void deleteIsRefused_data();
    void deleteIsRefused();
    void deletingOnlyVideosSendsNothing();
    void pressSelectsWhileSomethingIsSelected();
    void selectAllCountsShownItems();
    void videoOpensWithArrowsAndKeys();
    void pictureStepsOnlyToCachedNeighbours();
    void lateThumbnailsAreDropped();
    void geometry_data();
    void geometry();
    void badServiceLists_data();
    void badServiceLists();
    void hiddenMidLoad();
    void failedRequestsKeepThePage_data();
    void failedRequestsKeepThePage();
    void refreshWaitsForBusy();

private:
    // A window with the given page size index ("6" is 1) and thumbnail index.
    ScreenshotsVideoForm *makeForm(int itemsIndex = 1, int thumbsIndex = 0);
    void setMode(ScreenshotsVideoForm *form, int mode);
    bool waitShown(ScreenshotsVideoForm *form, int count);
    void passBusyTime(ScreenshotsVideoForm *form);
    QStringList shownPaths(ScreenshotsVideoForm *form) const;
    QJsonObject screen(int id) const;
    void scriptScreens(int count, int perPage = -1, int page = 1);
    QString video(int n) const
    {
        return m_videos.filePath(QStringLiteral("clip%1.mp4").arg(n, 2, 10, QChar('0')));
    }

    TestHome m_home;
    StandInService m_service;
    QTemporaryDir m_videos;
    QTemporaryDir m_drags;
    QByteArray m_clip;
    const QString m_secret = QStringLiteral("Gal&ery=Secret+42");
    QPointer<ScreenshotsVideoForm> m_form;
    MediaPlayer *m_player = nullptr;
};

void TestScreenshotsVideoForm::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    AccessToken::setKeyringTimeout(300);
    baseFontPixelSize = 15;
    initUiMetrics(100);
    MessageCapture::install();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(m_videos.isValid() && m_drags.isValid());
    const QString clip = m_drags.filePath("fixture.mp4");
    QVERIFY(MediaFiles::makeSolidVideo(clip, "red", 1));
    QFile file(clip);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_clip = file.readAll();
    file.remove();
    Globals::instance()->options()->token().set(m_secret);
    m_player = new MediaPlayer(this);
}

void TestScreenshotsVideoForm::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    ImageDownloader::pixmapCache();
    // Ten videos a minute apart, dated by their modification time (2023-05-01 10:00:45 + n
    // minutes), interleaved with the screenshots (10:20:30 + n minutes).
    QDir(m_videos.path()).removeRecursively();
    QDir().mkpath(m_videos.path());
    for (int n = 1; n <= 10; ++n) {
        QFile out(video(n));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(m_clip);
        out.close();
        setFileTime(video(n),
                    QDateTime(QDate(2023, 5, 1), QTime(10, 0, 45)).addSecs(60 * (n + 15)));
    }
    Globals::instance()->settings()->setRecordingDir(m_videos.path());
    Globals::instance()->settings()->setScreenGalleryGeometry(QRect());
    m_service.script("GET", "/draw-screens/index",
                     Reply::withJson(200, QJsonObject{{"draw_screens", QJsonArray()}}));
    scriptScreens(25);
}

void TestScreenshotsVideoForm::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<FullScreenDisplayBase *>(w))
            delete w;
    }
    delete m_form;
    VideoFrameExtractor::waitForAll();
    QCoreApplication::processEvents();
    setScreenListSource({});
    Globals::instance()->setMainWindow(nullptr);
}

void TestScreenshotsVideoForm::cleanupTestCase()
{
    for (const QString &line : MessageCapture::messages()) {
        QVERIFY2(!line.contains(m_secret), qPrintable(line));
        QVERIFY2(!line.contains(QUrl::toPercentEncoding(m_secret)), qPrintable(line));
    }
    MessageCapture::uninstall();
    delete m_player;
    Globals::instance()->shutdown();
    m_service.stop();
}

QJsonObject TestScreenshotsVideoForm::screen(int id) const
{
    const QDateTime created = kFirstShot.addSecs(60 * (id - 1));
    return QJsonObject{
        {"id", id},
        {"dta_create", created.toString("yyyy-MM-dd hh:mm:ss")},
        {"info",
         QJsonObject{{"file", QJsonObject{{"url", m_service.apiBaseUrl() +
                                                      QStringLiteral("/files/%1.jpg").arg(id)}}}}}};
}

// The 25 screenshots newest first, and their pictures; with perPage, one page of them.
void TestScreenshotsVideoForm::scriptScreens(int count, int perPage, int page)
{
    QJsonArray list;
    const int first = perPage > 0 ? (page - 1) * perPage : 0;
    const int last = perPage > 0 ? qMin(count, first + perPage) : count;
    for (int i = first; i < last; ++i)
        list.append(screen(count - i));
    StandInService::Headers headers;
    if (perPage > 0) {
        headers = {{"X-Pagination-Current-Page", QByteArray::number(page)},
                   {"X-Pagination-Page-Count", QByteArray::number((count + perPage - 1) / perPage)},
                   {"X-Pagination-Total-Count", QByteArray::number(count)},
                   {"X-Pagination-Per-Page", QByteArray::number(perPage)}};
    }
    QVERIFY(m_service.script("GET", "/draw-screens/index",
                             Reply::withJson(200, QJsonObject{{"draw_screens", list}}, headers)));
    for (int id = 1; id <= count; ++id) {
        Reply picture = Reply::withBody(200,
                                        stampedJpeg(QColor::fromHsv(id * 13 % 360, 200, 200),
                                                    kFirstShot.addSecs(60 * (id - 1))),
                                        {{"Content-Type", "image/jpeg"}});
        QVERIFY(m_service.script("GET", QStringLiteral("/files/%1.jpg").arg(id), picture));
    }
}

ScreenshotsVideoForm *TestScreenshotsVideoForm::makeForm(int itemsIndex, int thumbsIndex)
{
    Settings *settings = Globals::instance()->settings();
    settings->setScreenshotItemsIndex(itemsIndex);
    settings->setScreenshotThumbsIndex(thumbsIndex);
    m_form = new ScreenshotsVideoForm;
    m_form->setPlayer(m_player);
    m_form->setDragDirectory(m_drags.path());
    m_form->resize(900, 700);
    m_form->show();
    return m_form;
}

void TestScreenshotsVideoForm::setMode(ScreenshotsVideoForm *form, int mode)
{
    form->checkBoxScreenshots()->setChecked(true);
    form->checkBoxVideos()->setChecked(true);
    if (mode == 0)
        form->checkBoxVideos()->setChecked(false);
    if (mode == 1)
        form->checkBoxScreenshots()->setChecked(false);
    QCOMPARE(form->mode(), mode);
}

bool TestScreenshotsVideoForm::waitShown(ScreenshotsVideoForm *form, int count)
{
    const bool ok = QTest::qWaitFor([&] { return form->shownItems().size() == count; }, 10000) &&
                    !QTest::qWaitFor([&] { return form->shownItems().size() != count; }, 150);
    if (!ok)
        qWarning() << "shown:" << shownPaths(form) << "page" << form->page();
    return ok;
}

// What the busy timer's end does, without waiting for it.
void TestScreenshotsVideoForm::passBusyTime(ScreenshotsVideoForm *form)
{
    form->busyTimer()->stop();
    form->unbusy();
}

QStringList TestScreenshotsVideoForm::shownPaths(ScreenshotsVideoForm *form) const
{
    QStringList paths;
    for (ImageButtonBig *item : form->shownItems()) {
        if (item->contentType() == ScreenshotsVideoForm::Video)
            paths.append(QFileInfo(item->itemText).fileName());
        else
            paths.append("#" + item->itemText2);
    }
    return paths;
}

void TestScreenshotsVideoForm::videosPageByPage()
{
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 1);
    QTRY_COMPARE_WITH_TIMEOUT(shownPaths(form),
                              QStringList({"clip10.mp4", "clip09.mp4", "clip08.mp4", "clip07.mp4",
                                           "clip06.mp4", "clip05.mp4"}),
                              10000);
    QVERIFY(form->buttonNext()->isEnabled());
    QVERIFY(!form->buttonPrev()->isEnabled());

    // Within the busy time after a load the page does not change.
    QVERIFY(form->isBusy());
    QTest::mouseClick(form->buttonNext(), Qt::LeftButton);
    QCOMPARE(form->page(), 1);
    passBusyTime(form);
    QTest::mouseClick(form->buttonNext(), Qt::LeftButton);
    QCOMPARE(form->page(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(shownPaths(form),
                              QStringList({"clip04.mp4", "clip03.mp4", "clip02.mp4", "clip01.mp4"}),
                              10000);
    QVERIFY(!form->buttonNext()->isEnabled());
    QVERIFY(form->buttonPrev()->isEnabled());
    // Every item of the page shows the first frame of its video.
    for (ImageButtonBig *item : form->shownItems()) {
        const QImage picture = item->normalPixmap().toImage();
        const QColor middle = picture.pixelColor(picture.width() / 3, picture.height() / 3);
        QVERIFY2(middle.red() > 150 && middle.green() < 90, qPrintable(middle.name()));
    }

    // Recorder names: two of one minute and second both show, an undated name by its time.
    QFile::copy(video(1), m_videos.filePath("contiuous_1312_2106_7.mp4"));
    QFile::copy(video(1), m_videos.filePath("Tavo_1312_2106.mp4"));
    QFile::copy(video(1), m_videos.filePath("contiuous_1312_2106_0.mp4"));
    QFile::copy(video(1), m_videos.filePath("holiday.mp4"));
    setFileTime(m_videos.filePath("holiday.mp4"), QDateTime(QDate(2023, 5, 1), QTime(10, 30, 50)));
    passBusyTime(form);
    QTest::mouseClick(form->buttonPrev(), Qt::LeftButton);
    QVERIFY(waitShown(form, 6));
    const int year = QDate::currentDate().year();
    QCOMPARE(shownPaths(form).mid(0, 4),
             QStringList({"contiuous_1312_2106_7.mp4", "contiuous_1312_2106_0.mp4",
                          "Tavo_1312_2106.mp4", "holiday.mp4"}));
    QCOMPARE(form->localVideos().size(), 14);
    QCOMPARE(form->localVideos().last().created, QDateTime(QDate(year, 12, 13), QTime(21, 6, 7)));
    bool holidayListed = false;
    for (const GalleryEntries::Entry &entry : form->localVideos())
        holidayListed |= entry.url.endsWith("/holiday.mp4") &&
                         entry.created == QDateTime(QDate(2023, 5, 1), QTime(10, 30, 50));
    QVERIFY(holidayListed);
}

void TestScreenshotsVideoForm::mixedModeIsNewestFirstAcrossKinds()
{
    ScreenshotsVideoForm *form = makeForm();
    QCOMPARE(form->mode(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(shownPaths(form),
                              QStringList({"#25", "#24", "#23", "#22", "#21", "#20"}), 10000);
    for (int p = 1; p < 4; ++p) {
        passBusyTime(form);
        form->buttonNext()->click();
        QCOMPARE(form->page(), p + 1);
    }
    // Screenshot n is dated 10:20:30 + (n - 1) min, clip n 10:15:45 + n min: entries 18..23.
    QTRY_COMPARE_WITH_TIMEOUT(
        shownPaths(form), QStringList({"#7", "clip10.mp4", "#6", "clip09.mp4", "#5", "clip08.mp4"}),
        10000);
    QCOMPARE(form->imageUrls().size(), 25);
    QVERIFY(form->imageUrls().first().contains("/files/1.jpg?access_token="));
}

void TestScreenshotsVideoForm::serverPagesInScreenshotMode()
{
    scriptScreens(25, 6, 1);
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 0);
    QTRY_COMPARE_WITH_TIMEOUT(shownPaths(form),
                              QStringList({"#25", "#24", "#23", "#22", "#21", "#20"}), 10000);
    QVERIFY(form->buttonNext()->isEnabled());
    QVERIFY(!form->buttonPrev()->isEnabled());
    const auto requests = m_service.received("GET", "/draw-screens/index");
    const auto &last = requests.last();
    QCOMPARE(last.query.queryItemValue("per-page"), QString("6"));
    QCOMPARE(last.query.queryItemValue("filters[type]"), QString("image"));
    QVERIFY(!last.query.hasQueryItem("page"));
    // The token goes along as one percent-encoded query item of every picture address.
    const auto pictures = m_service.received("GET", "/files/25.jpg");
    QVERIFY(!pictures.isEmpty());
    QCOMPARE(pictures.last().query.queryItemValue("access_token", QUrl::FullyDecoded), m_secret);

    scriptScreens(25, 6, 5);
    passBusyTime(form);
    form->buttonNext()->click();
    QVERIFY(waitShown(form, 1));
    QCOMPARE(m_service.received("GET", "/draw-screens/index").last().query.queryItemValue("page"),
             QString("2"));
    QCOMPARE(form->page(), 5); // the reply's page
    QVERIFY(!form->buttonNext()->isEnabled());
    QVERIFY(form->buttonPrev()->isEnabled());
}

void TestScreenshotsVideoForm::onlyCheckedBoxCannotBeCleared()
{
    ScreenshotsVideoForm *form = makeForm();
    QVERIFY(waitShown(form, 6));
    QCheckBox *videos = form->checkBoxVideos();
    QCheckBox *shots = form->checkBoxScreenshots();
    // Busy right after the load: the click is swallowed.
    QVERIFY(form->isBusy());
    QTest::mouseClick(videos, Qt::LeftButton, {}, QPoint(5, videos->height() / 2));
    QVERIFY(videos->isChecked());
    passBusyTime(form);
    QTest::mouseClick(videos, Qt::LeftButton, {}, QPoint(5, videos->height() / 2));
    QVERIFY(!videos->isChecked());
    QCOMPARE(form->mode(), 0);
    passBusyTime(form);
    QTest::mouseClick(shots, Qt::LeftButton, {}, QPoint(5, shots->height() / 2));
    QVERIFY(shots->isChecked());
    QCOMPARE(form->mode(), 0);
}

void TestScreenshotsVideoForm::autoFitRefitsOnResize()
{
    ScreenshotsVideoForm *form = makeForm(0, 0); // "max", small thumbnails
    form->resize(600, 400);
    QVERIFY(QTest::qWaitFor([&] { return form->itemsPerPage() > 0; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return !form->shownItems().isEmpty(); }, 10000));
    passBusyTime(form);
    if (form->buttonNext()->isEnabled()) {
        form->buttonNext()->click();
        QCOMPARE(form->page(), 2);
    }
    const int before = form->itemsPerPage();
    const int cell = form->thumbSize().height() + uiMetric(10);
    form->resize(600, 400 + cell + 5);
    QTRY_VERIFY(form->itemsPerPage() > before);
    QCOMPARE(form->page(), 1);
    QVERIFY(waitShown(form, form->itemsPerPage()));
    QCOMPARE(shownPaths(form).first(), QString("#25"));
}

void TestScreenshotsVideoForm::deleteScreenshotsAfterYes()
{
    scriptScreens(25, 6, 1);
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 0);
    QVERIFY(waitShown(form, 6));
    const QList<ImageButtonBig *> shown = form->shownItems();
    QTest::mouseClick(shown[1]->checkLabel(), Qt::LeftButton);
    QTest::mouseClick(shown[3]->checkLabel(), Qt::LeftButton);
    QCOMPARE(form->selectedCount(), 2);
    QCOMPARE(form->buttonSelect()->text(), QString("Deselect all"));
    const int loads = m_service.received("GET", "/draw-screens/index").size();
    QTest::mouseClick(form->buttonDelete(), Qt::LeftButton);
    QPointer<CategoryDialogConfirm> dialog = form->confirmDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->messageLabel()->text(), QString("Delete 2 screenshots?"));
    QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
    QTRY_COMPARE(m_service.received("DELETE", "/draw-screens/delete").size(), 1);
    const QJsonObject body = m_service.received("DELETE", "/draw-screens/delete").first().json();
    QCOMPARE(body.value("ids").toArray(), QJsonArray({"24", "22"}));
    QTRY_COMPARE(m_service.received("GET", "/draw-screens/index").size(), loads + 1);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(form->selectedCount(), 0);
}

void TestScreenshotsVideoForm::deleteIsRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("NO") << "no";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("press outside the card") << "outside";
    QTest::newRow("Delete again") << "delete";
}

void TestScreenshotsVideoForm::deleteIsRefused()
{
    QFETCH(QString, how);
    ScreenshotsVideoForm *form = makeForm();
    QVERIFY(waitShown(form, 6));
    QTest::mouseClick(form->shownItems()[0]->checkLabel(), Qt::LeftButton);
    form->buttonDelete()->click();
    QPointer<CategoryDialogConfirm> dialog = form->confirmDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->messageLabel()->text(), QString("Delete a element?"));
    if (how == "no")
        QTest::mouseClick(dialog->noButton(), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (how == "outside")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    else
        form->buttonDelete()->click();
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(!form->confirmDialog());
    QTest::qWait(50);
    QVERIFY(m_service.received("DELETE", "/draw-screens/delete").isEmpty());
    QCOMPARE(form->selectedCount(), 1);
    for (int n = 1; n <= 10; ++n)
        QVERIFY(QFile::exists(video(n)));
}

void TestScreenshotsVideoForm::deletingOnlyVideosSendsNothing()
{
    ScreenshotsVideoForm *form = makeForm();
    QVERIFY(waitShown(form, 6));
    passBusyTime(form);
    // Page 4 of the merged list holds videos and screenshots side by side.
    for (int p = 1; p < 4; ++p) {
        passBusyTime(form);
        form->buttonNext()->click();
        QCOMPARE(form->page(), p + 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        shownPaths(form), QStringList({"#7", "clip10.mp4", "#6", "clip09.mp4", "#5", "clip08.mp4"}),
        10000);
    QStringList doomed;
    for (ImageButtonBig *item : form->shownItems()) {
        if (item->contentType() == ScreenshotsVideoForm::Video) {
            QTest::mouseClick(item->checkLabel(), Qt::LeftButton);
            doomed.append(item->itemText);
        }
    }
    QCOMPARE(doomed.size(), 3);
    form->buttonDelete()->click();
    QCOMPARE(form->confirmDialog()->messageLabel()->text(), QString("Delete 3 elements?"));
    QTest::mouseClick(form->confirmDialog()->yesButton(), Qt::LeftButton);
    for (const QString &path : doomed)
        QVERIFY(!QFile::exists(path));
    QTRY_COMPARE(form->localVideos().size(), 7);
    QTest::qWait(100);
    QVERIFY(m_service.received("DELETE", "/draw-screens/delete").isEmpty());
}

void TestScreenshotsVideoForm::pressSelectsWhileSomethingIsSelected()
{
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 1);
    QVERIFY(waitShown(form, 6));
    const QList<ImageButtonBig *> shown = form->shownItems();
    QTest::mouseClick(shown[0]->checkLabel(), Qt::LeftButton);
    // Now a press on another item selects it instead of opening it.
    QTest::mouseClick(shown[2], Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(form->selectedCount(), 2);
    QVERIFY(shown[2]->isSelected());
    QTest::qWait(50);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<FullScreenDisplayBase *>(w));
    QTest::mouseClick(shown[2], Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(form->selectedCount(), 1);
}

void TestScreenshotsVideoForm::selectAllCountsShownItems()
{
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 1);
    QVERIFY(waitShown(form, 6));
    form->buttonSelect()->click();
    QCOMPARE(form->selectedCount(), 6);
    QCOMPARE(form->buttonSelect()->text(), QString("Deselect all"));
    QVERIFY(form->buttonDelete()->isEnabled());
    form->buttonSelect()->click();
    QCOMPARE(form->selectedCount(), 0);
    QVERIFY(!form->buttonDelete()->isEnabled());

    // An empty folder: nothing to select.
    Globals::instance()->settings()->setRecordingDir(m_videos.filePath("none"));
    passBusyTime(form);
    form->updateVideo();
    QVERIFY(waitShown(form, 0));
    form->buttonSelect()->click();
    QCOMPARE(form->selectedCount(), 0);
    QCOMPARE(form->buttonSelect()->text(), QString("Select all"));
    QVERIFY(!form->buttonDelete()->isEnabled());
}

void TestScreenshotsVideoForm::videoOpensWithArrowsAndKeys()
{
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 1);
    QVERIFY(waitShown(form, 6));
    ImageButtonBig *item = form->shownItems()[2]; // clip08
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(20, 20));
    DisplayVideo *viewer = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        viewer = viewer ? viewer : qobject_cast<DisplayVideo *>(w);
    QVERIFY(viewer);
    QCOMPARE(m_player->file(), video(8));
    QTRY_VERIFY_WITH_TIMEOUT(m_player->isPlaying(), 10000);
    QCOMPARE(viewer->findChildren<ClickableLabel *>().size() >= 2, true);

    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(m_player->file(), video(9));
    QTest::keyClick(viewer, Qt::Key_Right);
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(m_player->file(), video(7));
    QWheelEvent up(QPointF(10, 10), viewer->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewer, &up);
    QCOMPARE(m_player->file(), video(8));
    delete viewer;
    QVERIFY(!m_player->isPlaying());
}

void TestScreenshotsVideoForm::pictureStepsOnlyToCachedNeighbours()
{
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 0);
    scriptScreens(25, 6, 1);
    passBusyTime(form);
    form->updateImage();
    QVERIFY(waitShown(form, 6));
    const QStringList urls = form->imageUrls();
    QCOMPARE(urls.size(), 6);
    // The oldest of the page: its left neighbour (older) is not in the list.
    ImageButtonBig *last = form->shownItems().last();
    QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(20, 20));
    DisplayImage *viewer = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        viewer = viewer ? viewer : qobject_cast<DisplayImage *>(w);
    QVERIFY(viewer);
    QCOMPARE(viewer->url(), urls.last());
    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(viewer->url(), urls.last());
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(viewer->url(), urls.at(4));
    // A neighbour whose picture is not cached is not stepped to.
    ImageDownloader::cachePixmap(urls.at(3), QPixmap());
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(viewer->url(), urls.at(4));
}

void TestScreenshotsVideoForm::lateThumbnailsAreDropped()
{
    // The pictures take their time; meanwhile the user switches to videos.
    for (int id = 1; id <= 25; ++id) {
        Reply slow = Reply::withBody(200, stampedJpeg(Qt::blue, kFirstShot),
                                     {{"Content-Type", "image/jpeg"}});
        slow.delayMs = 400;
        QVERIFY(m_service.script("GET", QStringLiteral("/files/%1.jpg").arg(id), slow));
    }
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 0);
    QTRY_VERIFY(!m_service.received("GET", "/files/25.jpg").isEmpty());
    form->checkBoxScreenshots()->setChecked(false);
    form->checkBoxVideos()->setChecked(true);
    QCOMPARE(form->mode(), 1);
    QVERIFY(waitShown(form, 6));
    QTest::qWait(600);
    for (ImageButtonBig *item : form->items())
        QVERIFY2(item->contentType() != ScreenshotsVideoForm::Screenshot,
                 qPrintable(item->itemText2));
    QCOMPARE(form->shownItems().size(), 6);
}

void TestScreenshotsVideoForm::geometry_data()
{
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("none stored: the main window's") << QRect() << QRect(110, 120, 950, 600);
    QTest::newRow("on a screen") << QRect(200, 150, 960, 560) << QRect(200, 150, 960, 560);
    // Centre (959, 539) of the 1920 x 1080 desktop less half the size (479, 279).
    QTest::newRow("off every screen: centred")
        << QRect(5000, 4000, 960, 560) << QRect(480, 260, 960, 560);
}

void TestScreenshotsVideoForm::geometry()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, expected);
    setScreenListSource([] {
        return QList<ScreenFacts>{{QGuiApplication::primaryScreen(), QRect(0, 0, 1920, 1080),
                                   QRect(0, 0, 1920, 1080), QSizeF(500, 300)}};
    });
    QWidget main;
    main.setGeometry(110, 120, 950, 600);
    Globals::instance()->setMainWindow(&main);
    Globals::instance()->settings()->setScreenGalleryGeometry(stored);
    Globals::instance()->settings()->setScreenshotItemsIndex(1);
    m_form = new ScreenshotsVideoForm;
    m_form->show();
    QCOMPARE(m_form->geometry(), expected);
    // Where the user left it is kept for the next showing.
    m_form->setGeometry(expected.translated(7, 9));
    m_form->hide();
    QCOMPARE(Globals::instance()->settings()->screenGalleryGeometry(), expected.translated(7, 9));
    m_form->show();
    QCOMPARE(m_form->geometry(), expected.translated(7, 9));
    Globals::instance()->setMainWindow(nullptr);
}

void TestScreenshotsVideoForm::badServiceLists_data()
{
    QTest::addColumn<QJsonArray>("list");
    QJsonArray many;
    for (int i = 0; i < 5000; ++i)
        many.append(screen(i % 25 + 1));
    QTest::newRow("5000 items") << many;
    QTest::newRow("missing fields")
        << QJsonArray({QJsonObject(), QJsonObject{{"id", 3}}, QJsonObject{{"info", "x"}},
                       QJsonValue(7), QJsonValue("text"), screen(2)});
    QJsonObject badDate = screen(4);
    badDate["dta_create"] = "yesterday";
    QJsonObject badId = screen(5);
    badId["id"] = "five";
    QTest::newRow("bad dates and ids") << QJsonArray({badDate, badId, screen(6)});
}

void TestScreenshotsVideoForm::badServiceLists()
{
    QFETCH(QJsonArray, list);
    QVERIFY(m_service.script("GET", "/draw-screens/index",
                             Reply::withJson(200, QJsonObject{{"draw_screens", list}})));
    ScreenshotsVideoForm *form = makeForm();
    QVERIFY(QTest::qWaitFor([&] { return form->shownItems().size() == 6; }, 10000));
    QVERIFY(form->imageUrls().size() <= ScreenshotsVideoForm::maxScreenshots);
    QVERIFY(form->listWidget()->count() <= 6);
    for (ImageButtonBig *item : form->shownItems())
        QVERIFY(item->contentType() != ScreenshotsVideoForm::Empty);
}

void TestScreenshotsVideoForm::hiddenMidLoad()
{
    Reply slow = Reply::withJson(200, QJsonObject{{"draw_screens", QJsonArray({screen(1)})}});
    slow.delayMs = 300;
    QVERIFY(m_service.script("GET", "/draw-screens/index", slow));
    ScreenshotsVideoForm *form = makeForm();
    form->hide();
    QVERIFY(!form->isBusy());
    QTest::qWait(500);
    // The reply fills the hidden window without harm; a sign-out clears it.
    form->reset();
    QCOMPARE(form->listWidget()->count(), 0);
    QCOMPARE(form->page(), 1);
    QVERIFY(!form->isVisible());
    // Files named like videos that are not: each still shows, as a grey picture, and can be
    // selected and deleted.
    QFile::remove(video(1));
    for (const auto &bad : {std::make_pair("empty.mp4", QByteArray()),
                            std::make_pair("text.mp4", QByteArray("not a video\n")),
                            std::make_pair("cut.mp4", m_clip.left(m_clip.size() / 4))}) {
        QFile file(m_videos.filePath(bad.first));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bad.second);
    }
    form->show();
    setMode(form, 1);
    QVERIFY(waitShown(form, 6));
    passBusyTime(form);
    form->buttonNext()->click();
    QVERIFY(waitShown(form, 6));
    QCOMPARE(form->localVideos().size(), 12);
    form->hide();
    // A recordings folder that does not exist: nothing, no crash.
    Globals::instance()->settings()->setRecordingDir("/nonexistent/recordings");
    form->show();
    setMode(form, 1);
    QVERIFY(waitShown(form, 0));
}

void TestScreenshotsVideoForm::failedRequestsKeepThePage_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("the list") << "list";
    QTest::newRow("the deletion") << "delete";
}

// A refused request changes nothing the user sees: the page, and the selection of a delete.
void TestScreenshotsVideoForm::failedRequestsKeepThePage()
{
    QFETCH(QString, what);
    scriptScreens(25, 6, 1);
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 0);
    QTRY_COMPARE_WITH_TIMEOUT(shownPaths(form),
                              QStringList({"#25", "#24", "#23", "#22", "#21", "#20"}), 10000);
    const QStringList before = shownPaths(form);
    const int loads = m_service.received("GET", "/draw-screens/index").size();
    if (what == "list") {
        QVERIFY(m_service.script("GET", "/draw-screens/index",
                                 Reply::withJson(500, QJsonObject{{"message", "down"}})));
        passBusyTime(form);
        form->buttonNext()->click();
        QTRY_COMPARE(m_service.received("GET", "/draw-screens/index").size(), loads + 1);
    } else {
        QVERIFY(m_service.script("DELETE", "/draw-screens/delete",
                                 Reply::withJson(403, QJsonObject{{"message", "no"}})));
        QTest::mouseClick(form->shownItems()[0]->checkLabel(), Qt::LeftButton);
        form->buttonDelete()->click();
        QTest::mouseClick(form->confirmDialog()->yesButton(), Qt::LeftButton);
        QTRY_COMPARE(m_service.received("DELETE", "/draw-screens/delete").size(), 1);
    }
    QTest::qWait(200);
    QCOMPARE(shownPaths(form), before);
    QCOMPARE(form->selectedCount(), what == "delete" ? 1 : 0);
    QCOMPARE(form->page(), 1);
    QCOMPARE(m_service.received("GET", "/draw-screens/index").size(), loads + (what == "list"));
    // The busy guard still ends after the failed request.
    QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), 3000);
}

void TestScreenshotsVideoForm::refreshWaitsForBusy()
{
    ScreenshotsVideoForm *form = makeForm();
    setMode(form, 1);
    QVERIFY(waitShown(form, 6));
    QFile::copy(video(1), m_videos.filePath("contiuous_0101_0000_1.mp4"));
    // Only the slot of the mode shown answers.
    passBusyTime(form);
    emit Globals::instance()->screenGalleryUpdate(true);
    QCOMPARE(form->localVideos().size(), 10);
    emit Globals::instance()->screenGalleryUpdate(false);
    QCOMPARE(form->localVideos().size(), 11);
    // While busy the refresh comes a second later.
    QVERIFY(form->isBusy());
    QFile::copy(video(1), m_videos.filePath("contiuous_0101_0000_2.mp4"));
    form->updateVideo();
    QCOMPARE(form->localVideos().size(), 11);
    passBusyTime(form);
    QTRY_COMPARE_WITH_TIMEOUT(form->localVideos().size(), 12, 3000);
}

TAVO_TEST_MAIN(TestScreenshotsVideoForm)
#include "tst_screenshotsvideoform.moc"

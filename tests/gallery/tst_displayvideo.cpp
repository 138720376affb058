#include "mediafiles.h"
#include "messagecapture.h"
#include "standinservice.h"
#include "testhome.h"
#include "viewertestkit.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "gallery/displayvideo.h"
#include "gallery/mediaplayer.h"
#include "gallery/videoplayercontrols.h"
#include "kits/waitingspinnerwidget.h"
#include "widgets/clickablelabel.h"
#include "widgets/linkpreview.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

#include <limits>

using Reply = StandInService::Reply;

namespace {
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}
} // namespace

// The video viewer on real recordings and against the stand-in service.
class TestDisplayVideo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void trimNames_data();
    void trimNames();
    void localRecordingPlaysBehindTheSpinner();
    void controlsHideUnlessThePointerRestsOnThem();
    void closingStopsThePlayerAndResetsItsRange();
    void detachLeavesThePlayerAlone();
    void reloadFilePlaysAnotherFile();
    void trimWithoutFfmpegKeepsTheSource();
    void shareShowsTheLink();
    void shareOpensTheLinkPopup();
    void shareErrorShowsServerErrorAfterClosing();
    void downloadSavesOrReports_data();
    void downloadSavesOrReports();

private:
    DisplayVideo *openRecording(int showDownload = 0);

    TestHome m_home;
    StandInService m_service;
    QTemporaryDir m_dir;
    QString m_clip;
    MediaPlayer *m_player = nullptr;
    QString m_link;
};

void TestDisplayVideo::initTestCase()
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
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath("clip.mp4");
    QVERIFY(MediaFiles::makeMp4(m_clip, 4));
    Globals::instance()->setLastFolder(QUrl::fromLocalFile(m_dir.path()));
    DisplayVideo::setLinkPresenter([this](const QString &link) { m_link = link; });
}

void TestDisplayVideo::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    m_player = new MediaPlayer;
    m_link.clear();
}

void TestDisplayVideo::cleanup()
{
    QTest::qWait(20);
    delete m_player;
    m_player = nullptr;
}

void TestDisplayVideo::cleanupTestCase()
{
    Globals::instance()->shutdown();
    m_service.stop();
    MessageCapture::uninstall();
}

DisplayVideo *TestDisplayVideo::openRecording(int showDownload)
{
    m_player->setFile(m_clip);
    auto *viewer = new DisplayVideo(m_player, -1, QDateTime(), nullptr, showDownload, true);
    viewer->show();
    return viewer;
}

void TestDisplayVideo::trimNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("offered");
    QTest::newRow("next free number")
        << "clip_3.mp4" << QStringList{"clip_1.mp4", "clip_2.mp4", "clip_3.mp4"} << "clip_4.mp4";
    QTest::newRow("no number") << "clip.mp4" << QStringList{"clip.mp4"} << "clip_1.mp4";
    QTest::newRow("three digits stay")
        << "clip_123.mp4" << QStringList{"clip_123.mp4"} << "clip_123_1.mp4";
    QTest::newRow("folder named after the video")
        << "clip_3/clip_3.mp4" << QStringList{"clip_3/clip_3.mp4"} << "clip_3/clip_1.mp4";
    QTest::newRow("two suffixes") << "rec.tar.mp4" << QStringList{"rec.tar.mp4"} << "rec_1.tar.mp4";
    QStringList all;
    for (int i = 1; i <= 59; ++i)
        all << QString("full_%1.mp4").arg(i);
    QTest::newRow("all 59 taken") << "full_1.mp4" << all << "full_60.mp4";
}

void TestDisplayVideo::trimNames()
{
    QFETCH(QString, file);
    QFETCH(QStringList, present);
    QFETCH(QString, offered);
    QTemporaryDir dir;
    for (const QString &name : present) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QVERIFY(touch(dir.filePath(name)));
    }
    QCOMPARE(DisplayVideo::suggestedTrimName(dir.filePath(file)), dir.filePath(offered));
}

void TestDisplayVideo::localRecordingPlaysBehindTheSpinner()
{
    QSignalSpy started(m_player, &MediaPlayer::started);
    QPointer<DisplayVideo> viewer = openRecording();
    QVERIFY(viewer->busyIndicator()->isSpinning());
    QVERIFY(!viewer->isEnabled());
    QVERIFY(started.wait(10000));
    QVERIFY(!viewer->busyIndicator()->isSpinning());
    QVERIFY(viewer->isEnabled());
    QCOMPARE(m_player->renderer(), viewer->renderer());
    QVERIFY(viewer->fileNameLabel());
    QVERIFY(viewer->fileNameLabel()->text().contains(">clip<"));
    QVERIFY(viewer->controls()->shareButton()->isEnabled());
    QVERIFY(!viewer->downloadButton());

    QTest::keyClick(viewer, Qt::Key_Space);
    QTRY_COMPARE(m_player->state(), MediaPlayer::PausedState);
    QTest::keyClick(viewer, Qt::Key_Space);
    QTRY_COMPARE(m_player->state(), MediaPlayer::PlayingState);

    // Space on a stopped player starts it behind the spinner.
    m_player->stop();
    QTRY_COMPARE(m_player->state(), MediaPlayer::StoppedState);
    started.clear();
    QTest::keyClick(viewer, Qt::Key_Space);
    // A loaded file may start at once, inside the key press.
    QVERIFY(viewer->busyIndicator()->isSpinning() || started.count() == 1);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QVERIFY(!viewer->busyIndicator()->isSpinning());
    viewer->close();
    QTRY_VERIFY(viewer.isNull());
}

void TestDisplayVideo::controlsHideUnlessThePointerRestsOnThem()
{
    QPointer<DisplayVideo> viewer = openRecording();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isEnabled(), 10000);
    VideoPlayerControls *controls = viewer->controls();
    QCOMPARE(viewer->hideTimer()->interval(), 3000);
    QVERIFY(viewer->hideTimer()->isActive());

    // Time is driven by hand: the timer's end is the slot it runs.
    QCursor::setPos(viewer->mapToGlobal(QPoint(5, 5)));
    QMetaObject::invokeMethod(viewer, "hidePlayerControls");
    QVERIFY(controls->isHidden());

    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewer, &move);
    QVERIFY(controls->isVisible());
    QVERIFY(viewer->hideTimer()->isActive());
    QCursor::setPos(controls->mapToGlobal(controls->rect().center()));
    QMetaObject::invokeMethod(viewer, "hidePlayerControls");
    QVERIFY(controls->isVisible());

    QCursor::setPos(viewer->mapToGlobal(QPoint(5, 5)));
    QMetaObject::invokeMethod(viewer, "hidePlayerControls");
    QVERIFY(controls->isHidden());
    viewer->close();
}

void TestDisplayVideo::closingStopsThePlayerAndResetsItsRange()
{
    QSignalSpy started(m_player, &MediaPlayer::started);
    QPointer<DisplayVideo> viewer = openRecording();
    QVERIFY(started.wait(10000));
    m_player->setTimeRange(1000, 2000);
    m_player->setRepeat(-1);
    QSignalSpy closing(viewer.data(), &DisplayVideo::aboutToClose);
    viewer->close();
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(closing.count(), 1);
    QCOMPARE(m_player->state(), MediaPlayer::StoppedState);
    QCOMPARE(m_player->repeat(), 0);
    QCOMPARE(m_player->startPosition(), qint64(0));
    QVERIFY(m_player->stopPosition() >= m_player->duration());
    QVERIFY(!Globals::instance()->fullScreenDisplay());
}

void TestDisplayVideo::detachLeavesThePlayerAlone()
{
    QSignalSpy started(m_player, &MediaPlayer::started);
    QPointer<DisplayVideo> viewer = openRecording();
    QVERIFY(started.wait(10000));
    m_player->setTimeRange(1000, 3000);
    m_player->setRepeat(-1);
    viewer->detachAndDeleteLater();
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(m_player->state(), MediaPlayer::PlayingState);
    QCOMPARE(m_player->repeat(), -1);
    QCOMPARE(m_player->startPosition(), qint64(1000));
    QCOMPARE(m_player->stopPosition(), qint64(3000));
}

void TestDisplayVideo::reloadFilePlaysAnotherFile()
{
    const QString other = m_dir.filePath("other_1.mp4");
    QVERIFY(QFile::copy(m_clip, other));
    QSignalSpy started(m_player, &MediaPlayer::started);
    QPointer<DisplayVideo> viewer = openRecording();
    QVERIFY(started.wait(10000));
    m_player->setRepeat(-1);
    viewer->reloadFile(m_dir.filePath("missing.mp4"));
    QCOMPARE(m_player->file(), m_clip);
    QCOMPARE(m_player->repeat(), -1);
    started.clear();
    viewer->reloadFile(other);
    QCOMPARE(m_player->file(), other);
    QCOMPARE(m_player->repeat(), 0);
    QVERIFY(viewer->fileNameLabel()->text().contains(">other_1<"));
    QVERIFY(started.wait(10000));
    viewer->close();
}

void TestDisplayVideo::trimWithoutFfmpegKeepsTheSource()
{
    // No ffmpeg lies beside the test executable: the trim runs, fails to start and says
    // where it looked; the in-place source comes back unchanged.
    const QString program = QCoreApplication::applicationDirPath() + "/ffmpeg";
    QVERIFY(!QFileInfo::exists(program));
    const QString clip = m_dir.filePath("inplace.mp4");
    QVERIFY(QFile::copy(m_clip, clip));
    const qint64 size = QFileInfo(clip).size();
    m_player->setFile(clip);
    QSignalSpy started(m_player, &MediaPlayer::started);
    QPointer<DisplayVideo> viewer = new DisplayVideo(m_player, -1, QDateTime(), nullptr, 0, true);
    viewer->show();
    QVERIFY(started.wait(10000));
    QSignalSpy gallery(Globals::instance(), &Globals::screenGalleryUpdate);
    m_player->setTimeRange(1000, 2500);
    ModalAnswerer answer(clip);
    emit viewer->controls()->trimVideo();
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(answer.fileDialogs, 1);
    QCOMPARE(answer.suggestedPath, m_dir.filePath("inplace_1.mp4"));
    QCOMPARE(m_player->state(), MediaPlayer::StoppedState);
    QTRY_COMPARE_WITH_TIMEOUT(answer.boxes, 1, 15000);
    QCOMPARE(answer.boxTitle, QString("FFMPEG not found!"));
    QCOMPARE(answer.boxText, QString("No FFmpeg in %1!").arg(program));
    QCOMPARE(QFileInfo(clip).size(), size);
    QVERIFY(!QFileInfo::exists(m_dir.filePath("inplace_trim.mp4")));
    QCOMPARE(gallery.count(), 0);
}

void TestDisplayVideo::shareShowsTheLink()
{
    QVERIFY(
        m_service.script("POST", "/draw-screens/create",
                         Reply::withJson(200, QJsonObject{{"id", 5},
                                                          {"hash", "h5"},
                                                          {"is_shared", true},
                                                          {"shared_url", "https://s.test/v/5"}})));
    QPointer<DisplayVideo> viewer = openRecording();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isEnabled(), 10000);
    QTest::mouseClick(viewer->controls()->shareButton(), Qt::LeftButton);
    QTRY_VERIFY(viewer.isNull());
    QTRY_COMPARE(m_link, QString("https://s.test/v/5"));
    const auto uploads = m_service.received("POST", "/draw-screens/create");
    QCOMPARE(uploads.size(), 1);
    QByteArray sent;
    for (const auto &part : uploads.first().parts)
        if (part.filename == "clip.mp4")
            sent = part.data;
    QFile clip(m_clip);
    QVERIFY(clip.open(QIODevice::ReadOnly));
    QCOMPARE(sent, clip.readAll());
}

void TestDisplayVideo::shareOpensTheLinkPopup()
{
    QVERIFY(
        m_service.script("POST", "/draw-screens/create",
                         Reply::withJson(200, QJsonObject{{"id", 6},
                                                          {"hash", "h6"},
                                                          {"is_shared", true},
                                                          {"shared_url", "https://s.test/v/6"}})));
    DisplayVideo::setLinkPresenter(nullptr);
    QPointer<DisplayVideo> viewer = openRecording();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isEnabled(), 10000);
    QTest::mouseClick(viewer->controls()->shareButton(), Qt::LeftButton);
    QPointer<LinkPreview> popup;
    QTRY_VERIFY([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<LinkPreview *>(w); p && p->isVisible())
                popup = p;
        return !popup.isNull();
    }());
    DisplayVideo::setLinkPresenter([this](const QString &link) { m_link = link; });
    QCOMPARE(popup->link(), QString("https://s.test/v/6"));
    QVERIFY(popup->testAttribute(Qt::WA_DeleteOnClose));
    popup->close();
    QTRY_VERIFY(popup.isNull());
}

void TestDisplayVideo::shareErrorShowsServerErrorAfterClosing()
{
    QVERIFY(m_service.script("POST", "/draw-screens/create", Reply::withBody(500, "<html>")));
    QPointer<DisplayVideo> viewer = openRecording();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isEnabled(), 10000);
    ModalAnswerer answer;
    QTest::mouseClick(viewer->controls()->shareButton(), Qt::LeftButton);
    QVERIFY(viewer.isNull() || !viewer->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(answer.boxes, 1, 10000);
    QCOMPARE(answer.boxTitle, QString("Server error"));
    QCOMPARE(answer.boxText, QString("Upload failed"));
    QVERIFY(viewer.isNull());
    QVERIFY(m_link.isEmpty());
}

void TestDisplayVideo::downloadSavesOrReports_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("saved");
    QTest::newRow("found") << 200 << true;
    QTest::newRow("not found") << 404 << false;
}

void TestDisplayVideo::downloadSavesOrReports()
{
    QFETCH(int, status);
    QFETCH(bool, saved);
    const QByteArray body = status == 200 ? QByteArray(70000, 'v') : QByteArray("{}");
    QVERIFY(m_service.script("GET", "/files/v.mp4", Reply::withBody(status, body)));
    m_player->setFile(m_service.apiBaseUrl() + "/files/v.mp4");
    QPointer<DisplayVideo> viewer =
        new DisplayVideo(m_player, -1, QDateTime::currentDateTime(), nullptr, 1, true);
    viewer->setFilePath("a\"b\nc.mp4");
    viewer->show();
    QVERIFY(viewer->downloadButton());
    QVERIFY(!viewer->fileNameLabel());
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isEnabled(), 10000);
    const QString target = m_dir.filePath(QString("copy-%1.mp4").arg(status));
    ModalAnswerer answer(target);
    QTest::mouseClick(viewer->downloadButton(), Qt::LeftButton);
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(answer.suggestedPath, m_dir.filePath("a_b_c.mp4"));
    if (saved) {
        QTRY_VERIFY(QFileInfo(target).size() == body.size());
        QTest::qWait(100);
        QCOMPARE(answer.boxes, 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(answer.boxes, 1, 10000);
        QCOMPARE(answer.boxTitle, QString("Unable to save video"));
        QVERIFY(!QFileInfo::exists(target));
    }
}

TAVO_TEST_MAIN(TestDisplayVideo)
#include "tst_displayvideo.moc"

#include "mediatestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commenteditorgraphics.h"
#include "comments/commentvideolabel.h"
#include "comments/inlinevideoplayback.h"
#include "gallery/displayvideo.h"
#include "gallery/mediaplayer.h"
#include "gallery/videoplayercontrols.h"
#include "gallery/videorenderer.h"
#include "kits/waitingspinnerwidget.h"
#include "widgets/clickablelabel.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <memory>

namespace {
const QColor previewColour(30, 140, 60);

QPixmap preview(int w, int h)
{
    QPixmap p(w, h);
    p.fill(previewColour);
    return p;
}

void click(QWidget *w, const QPoint &at)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

void click(QWidget *w)
{
    click(w, w->rect().center());
}

QImage grabbed(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
} // namespace

// The comment video preview playing a real MP4 served by the stand-in.
class TestCommentVideoLabel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void clickPlaysPausesAndPlaysAgainFromTheStart();
    void pauseAtTheEndStillEnds_data();
    void pauseAtTheEndStillEnds();
    void maskRoundsTheFlaggedCorners_data();
    void maskRoundsTheFlaggedCorners();
    void maskIsBuiltOnlyForANewRectangle();
    void badgeShowsOnHoverBeforeTheFirstClick();
    void fullScreenThenResetGivesThePlayerBack();
    void closingTheViewerGivesTheRendererBack();
    void editorPreviewFullScreenAndBack();
    void controlsHideOnlyWithThePointerOutside_data();
    void controlsHideOnlyWithThePointerOutside();
    void refusedSourcesKeepThePicture_data();
    void refusedSourcesKeepThePicture();
    void brokenMediaBringThePlaySymbolBack_data();
    void brokenMediaBringThePlaySymbolBack();

private:
    std::unique_ptr<CommentVideoLabel> shownLabel(const QString &url);
    void waitStarted(InlineVideoPlayback *playback);

    StandInService m_service;
    QTemporaryDir m_dir;
    QString m_clipUrl;
};

void TestCommentVideoLabel::initTestCase()
{
    MediaTestKit::setUp();
    qRegisterMetaType<DisplayVideo *>();
    QVERIFY(m_dir.isValid());
    QVERIFY(MediaTestKit::makeClips(m_dir.path()));
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestCommentVideoLabel::init()
{
    QVERIFY(m_service.reset());
    m_clipUrl = MediaTestKit::serve(m_service, "clip.mp4", MediaTestKit::mp4Bytes(), "video/mp4");
    QVERIFY(!m_clipUrl.isEmpty());
    MessageCapture::clear();
    QCursor::setPos(1200, 780);
}

void TestCommentVideoLabel::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<DisplayVideo *>(w))
            delete w;
    }
}

void TestCommentVideoLabel::cleanupTestCase()
{
    MediaTestKit::tearDown(m_service);
}

std::unique_ptr<CommentVideoLabel> TestCommentVideoLabel::shownLabel(const QString &url)
{
    auto label = std::make_unique<CommentVideoLabel>(url, 5, QDateTime::currentDateTime());
    label->setMinimumSize(400, 300);
    label->setMaximumSize(400, 300);
    label->setPixmap(preview(400, 300));
    label->setDurationText("00:03");
    label->setPlayIconSize(QSize(100, 100));
    label->setCorners(15);
    label->move(100, 100);
    label->show();
    label->repeatPlay();
    return label;
}

void TestCommentVideoLabel::waitStarted(InlineVideoPlayback *playback)
{
    QTRY_VERIFY_WITH_TIMEOUT(playback->renderer() && playback->renderer()->isVisible(),
                             scaledMs(10000));
}

void TestCommentVideoLabel::clickPlaysPausesAndPlaysAgainFromTheStart()
{
    auto label = shownLabel(m_clipUrl);
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    InlineVideoPlayback *playback = label->playback();
    // Nothing plays before the user clicks.
    QVERIFY(playback->isPlayerPending());
    QVERIFY(playback->playIcon()->isVisible());

    click(label.get());
    MediaPlayer *player = playback->player();
    QVERIFY(player);
    QSignalSpy started(player, &MediaPlayer::started);
    QVERIFY(playback->spinner()->isSpinning());
    QVERIFY(playback->overlay()->isVisible());
    QVERIFY(!playback->playIcon()->isVisible());
    QVERIFY(started.wait(scaledMs(10000)));
    QVERIFY(!playback->spinner()->isSpinning());
    QVERIFY(!playback->overlay()->isVisible());
    QVERIFY(playback->renderer()->isVisible());
    QVERIFY(playback->controls()->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 500, scaledMs(5000));
    const QImage early = grabbed(label.get());
    QTRY_VERIFY_WITH_TIMEOUT(player->position() >= 1500, scaledMs(5000));
    const QImage later = grabbed(label.get());
    QVERIFY(early != later);
    // Frames, not the preview picture.
    QVERIFY(early.pixelColor(200, 60) != previewColour);

    // A second click pauses: the picture stands still.
    click(label.get());
    QCOMPARE(player->state(), MediaPlayer::PausedState);
    // A frame decoded before the pause may still arrive.
    QTest::qWait(scaledMs(300));
    const QImage pausedA = grabbed(playback->renderer());
    QTest::qWait(500);
    const QImage pausedB = grabbed(playback->renderer());
    QCOMPARE(pausedA, pausedB);
    click(label.get());
    QCOMPARE(player->state(), MediaPlayer::PlayingState);

    // At the end the play symbol is back; a click plays once more from the start.
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), MediaPlayer::StoppedState, scaledMs(10000));
    QVERIFY(playback->playIcon()->isVisible());
    QVERIFY(!playback->renderer()->isVisible());
    started.clear();
    QSignalSpy moved(player, &MediaPlayer::positionChanged);
    click(label.get());
    QVERIFY(playback->spinner()->isSpinning() || started.count() == 1);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, scaledMs(10000));
    QVERIFY(!playback->spinner()->isSpinning());
    QTRY_VERIFY_WITH_TIMEOUT(!moved.isEmpty(), scaledMs(5000));
    QVERIFY(moved.first().first().toLongLong() < 1000);
    QSignalSpy stopped(player, &MediaPlayer::stopped);
    QVERIFY(stopped.wait(scaledMs(10000)));
    QTest::qWait(scaledMs(300));
    QCOMPARE(player->state(), MediaPlayer::StoppedState);
    QCOMPARE(started.count(), 1);
    QCOMPARE(MessageCapture::count("CommentVideoLabel"), 0);
}

void TestCommentVideoLabel::pauseAtTheEndStillEnds_data()
{
    QTest::addColumn<int>("at");
    // Ms into the 3 s clip; the last ones leave the backend a few ms before its end.
    for (int at : {2500, 2900, 2940, 2950, 2960, 2970, 2980, 2990})
        QTest::newRow(qPrintable(QString::number(at))) << at;
}

// Paused in the clip's last moments and played on, the clip still ends: the play symbol
// comes back.
void TestCommentVideoLabel::pauseAtTheEndStillEnds()
{
    QFETCH(int, at);
    auto label = shownLabel(m_clipUrl);
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    InlineVideoPlayback *playback = label->playback();
    click(label.get());
    MediaPlayer *player = playback->player();
    QVERIFY(player);
    player->setNotifyInterval(10);
    QSignalSpy started(player, &MediaPlayer::started);
    QVERIFY(started.wait(scaledMs(10000)));
    // The pause comes with the first report at or past `at`, as a click would.
    qint64 pausedAt = -1;
    connect(player, &MediaPlayer::positionChanged, label.get(), [&](qint64 position) {
        if (pausedAt < 0 && position >= at) {
            pausedAt = position;
            click(label.get());
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(pausedAt >= 0 || player->state() == MediaPlayer::StoppedState,
                             scaledMs(10000));
    if (pausedAt < 0)
        QSKIP("the clip ended before a report came at that time");
    QCOMPARE(player->state(), MediaPlayer::PausedState);
    QTest::qWait(300);
    click(label.get());
    QCOMPARE(player->state(), MediaPlayer::PlayingState);
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), MediaPlayer::StoppedState, scaledMs(5000));
    QTRY_VERIFY(playback->playIcon()->isVisible());
    // And plays again from the start.
    started.clear();
    QSignalSpy moved(player, &MediaPlayer::positionChanged);
    click(label.get());
    // Loaded media starts within the click.
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, scaledMs(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!moved.isEmpty() && moved.last().first().toLongLong() >= 300,
                             scaledMs(5000));
    QVERIFY(moved.first().first().toLongLong() < 1000);
}

void TestCommentVideoLabel::maskRoundsTheFlaggedCorners_data()
{
    QTest::addColumn<int>("corners");
    QTest::addColumn<bool>("topRound");
    QTest::addColumn<bool>("bottomRound");
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("upper") << 3 << true << false;
    QTest::newRow("all") << 15 << true << true;
}

void TestCommentVideoLabel::maskRoundsTheFlaggedCorners()
{
    QFETCH(int, corners);
    QFETCH(bool, topRound);
    QFETCH(bool, bottomRound);
    auto label = shownLabel(m_clipUrl);
    label->setCorners(corners);
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    label->repaint();
    const QRegion mask = label->mask();
    if (corners == 0) {
        QVERIFY(mask.isEmpty());
        return;
    }
    const int w = label->width(), h = label->height();
    QVERIFY(mask.contains(QPoint(w / 2, h / 2)));
    // Beside each corner, just inside the outline: cut off where the corner is round.
    QCOMPARE(!mask.contains(QPoint(1, 2)), topRound);
    QCOMPARE(!mask.contains(QPoint(w - 2, 2)), topRound);
    QCOMPARE(!mask.contains(QPoint(1, h - 3)), bottomRound);
    QCOMPARE(!mask.contains(QPoint(w - 2, h - 3)), bottomRound);
}

void TestCommentVideoLabel::maskIsBuiltOnlyForANewRectangle()
{
    auto label = shownLabel(m_clipUrl);
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    label->repaint();
    const int builds = label->maskBuilds();
    QCOMPARE(builds, 1);
    label->repaint();
    label->repaint();
    QCOMPARE(label->maskBuilds(), builds);
    label->setMinimumSize(300, 200);
    label->resize(300, 225);
    label->repaint();
    QCOMPARE(label->maskBuilds(), builds + 1);
    label->setCorners(3);
    label->repaint();
    QCOMPARE(label->maskBuilds(), builds + 2);
}

void TestCommentVideoLabel::badgeShowsOnHoverBeforeTheFirstClick()
{
    auto label = shownLabel(m_clipUrl);
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    const QSize badge = label->durationLabel()->sizeHint();
    // Inside the badge, left of its text.
    const QPoint probe(8 + 1, badge.height() / 2 + badge.height() / 2);
    const QColor badgeGrey(150, 150, 150);
    QCOMPARE(grabbed(label.get()).pixelColor(probe), previewColour);

    QCursor::setPos(label->mapToGlobal(QPoint(200, 150)));
    QTRY_VERIFY(label->isHovered());
    QCOMPARE(grabbed(label.get()).pixelColor(probe), badgeGrey);
    // The picture sits at the top left corner.
    QCOMPARE(grabbed(label.get()).pixelColor(QPoint(5, 290)), previewColour);

    QCursor::setPos(1200, 780);
    QTRY_VERIFY(!label->isHovered());
    QCOMPARE(grabbed(label.get()).pixelColor(probe), previewColour);

    // After the first click the controls take the badge's place.
    QCursor::setPos(label->mapToGlobal(QPoint(200, 150)));
    QTRY_VERIFY(label->isHovered());
    click(label.get());
    waitStarted(label->playback());
    QVERIFY(!label->isHovered());
    QCursor::setPos(1200, 780);
    QCursor::setPos(label->mapToGlobal(QPoint(200, 150)));
    QTest::qWait(scaledMs(200));
    QVERIFY(!label->isHovered());
}

void TestCommentVideoLabel::fullScreenThenResetGivesThePlayerBack()
{
    auto label = shownLabel(m_clipUrl);
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    QSignalSpy opened(label.get(), &CommentVideoLabel::videoViewerOpened);
    click(label.get());
    InlineVideoPlayback *playback = label->playback();
    waitStarted(playback);
    VideoPlayerControls *controls = playback->controls();
    QTRY_VERIFY(controls->isVisible());
    click(controls->fullScreenButton());
    QCOMPARE(opened.count(), 1);
    QPointer<DisplayVideo> viewer = opened.first().first().value<DisplayVideo *>();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(playback->player()->renderer(), viewer->renderer());

    emit label->resetOnUpdate();
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(playback->player()->state(), MediaPlayer::StoppedState);
    QCOMPARE(playback->player()->renderer(), playback->renderer());
    QCOMPARE(playback->player()->startPosition(), qint64(0));
    QCOMPARE(playback->player()->repeat(), 0);
    QVERIFY(MessageCapture::count("CommentVideoLabel::resetOnUpdate") == 1);
    // The owner may now delete the label: nothing is left pointing at it.
    label.reset();
    QTest::qWait(50);
}

void TestCommentVideoLabel::closingTheViewerGivesTheRendererBack()
{
    // The ticket page's way: a label never shown, given the video afterwards.
    auto label = std::make_unique<CommentVideoLabel>();
    QCOMPARE(label->authorId(), qint64(-1));
    QVERIFY(label->date().isNull());
    label->setVideo(m_clipUrl, 9, QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    QSignalSpy opened(label.get(), &CommentVideoLabel::videoViewerOpened);
    label->startPlay();
    label->displayFullScreen();
    QCOMPARE(opened.count(), 1);
    QPointer<DisplayVideo> viewer = opened.first().first().value<DisplayVideo *>();
    QVERIFY(viewer);
    MediaPlayer *player = label->playback()->player();
    QCOMPARE(player->renderer(), viewer->renderer());
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), MediaPlayer::PlayingState, scaledMs(10000));
    viewer->close();
    delete viewer.data();
    QCOMPARE(player->renderer(), label->playback()->renderer());
    QCOMPARE(player->state(), MediaPlayer::StoppedState);
}

void TestCommentVideoLabel::editorPreviewFullScreenAndBack()
{
    CommentEditorGraphics graphics;
    graphics.setSource(m_clipUrl);
    graphics.setVideoMode();
    graphics.setFilePath("clip.mp4");
    graphics.setPixmap(preview(400, 300));
    graphics.show();
    QVERIFY(QTest::qWaitForWindowExposed(&graphics));
    InlineVideoPlayback *playback = graphics.playback();
    QVERIFY(playback->playIcon()->isVisible());
    QSignalSpy opened(&graphics, &CommentEditorGraphics::videoViewerOpened);
    click(&graphics);
    waitStarted(playback);
    click(playback->controls()->fullScreenButton());
    QCOMPARE(opened.count(), 1);
    QPointer<DisplayVideo> viewer = opened.first().first().value<DisplayVideo *>();
    QVERIFY(viewer);
    QCOMPARE(playback->player()->renderer(), viewer->renderer());
    viewer->close();
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(playback->player()->renderer(), playback->renderer());
    // A click plays again in place.
    QTRY_VERIFY(playback->playIcon()->isVisible());
    click(&graphics);
    waitStarted(playback);
    QCOMPARE(playback->player()->state(), MediaPlayer::PlayingState);
}

void TestCommentVideoLabel::controlsHideOnlyWithThePointerOutside_data()
{
    QTest::addColumn<bool>("editor");
    QTest::newRow("comment video, 3000 ms") << false;
    QTest::newRow("editor preview, 1000 ms") << true;
}

void TestCommentVideoLabel::controlsHideOnlyWithThePointerOutside()
{
    QFETCH(bool, editor);
    std::unique_ptr<CommentImageLabel> host;
    InlineVideoPlayback *playback = nullptr;
    if (editor) {
        auto *graphics = new CommentEditorGraphics;
        graphics->setSource(m_clipUrl);
        graphics->setVideoMode();
        graphics->setPixmap(preview(400, 300));
        graphics->move(100, 100);
        graphics->show();
        playback = graphics->playback();
        host.reset(graphics);
    } else {
        auto label = shownLabel(m_clipUrl);
        playback = label->playback();
        host = std::move(label);
    }
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    QCOMPARE(playback->hideTimer()->interval(), editor ? 1000 : 3000);
    click(host.get());
    waitStarted(playback);
    VideoPlayerControls *controls = playback->controls();
    QVERIFY(controls->isVisible());
    QVERIFY(playback->hideTimer()->isActive());
    // Placed at the bottom with equal side margins.
    const int w = host->width();
    QCOMPARE(controls->geometry().bottom(), host->height() - 1 - uiMetric(5));
    QCOMPARE(controls->x(), w - 1 - controls->geometry().right());

    // The timer's end is driven by hand: the pointer on the controls keeps them.
    QCursor::setPos(controls->mapToGlobal(controls->rect().center()));
    QTRY_VERIFY(!controls->isCursorOutside());
    playback->hidePlayerControls();
    QVERIFY(controls->isVisible());
    QCursor::setPos(host->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(controls->isCursorOutside());
    playback->hidePlayerControls();
    QVERIFY(!controls->isVisible());
    // A move over the preview shows them again and restarts the timer.
    QTest::mouseMove(host.get(), QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(host.get(), &move);
    QVERIFY(controls->isVisible());
    QVERIFY(playback->hideTimer()->isActive());
    playback->stopPlay();
    QCOMPARE(playback->player()->state(), MediaPlayer::StoppedState);
}

void TestCommentVideoLabel::refusedSourcesKeepThePicture_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///dev/zero";
    QTest::newRow("gst pipeline") << "gst-pipeline:videotestsrc ! fakesink";
    QTest::newRow("javascript") << "javascript:x";
    QTest::newRow("data") << "data:video/mp4;base64,AAAA";
    QTest::newRow("empty") << "";
    QTest::newRow("NUL") << "http://127.0.0.1:1/clip%00.mp4";
}

void TestCommentVideoLabel::refusedSourcesKeepThePicture()
{
    QFETCH(QString, url);
    auto label = shownLabel(url);
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    click(label.get());
    label->startPlay();
    label->displayFullScreen();
    InlineVideoPlayback *playback = label->playback();
    QVERIFY(playback->isPlayerPending());
    QVERIFY(!playback->player());
    QVERIFY(playback->playIcon()->isVisible());
    QVERIFY(!playback->overlay()->isVisible());
    QCOMPARE(grabbed(label.get()).pixelColor(QPoint(20, 280)), previewColour);
    QCOMPARE(MessageCapture::count("CommentVideoLabel media source refused"), 2);
    for (const QString &m : MessageCapture::messages())
        QVERIFY(!m.contains("dev/zero") && !m.contains("fakesink"));
}

void TestCommentVideoLabel::brokenMediaBringThePlaySymbolBack_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("HTML page as .mp4") << 200 << QByteArray("<html><body>no video</body></html>");
    QTest::newRow("0 bytes") << 200 << QByteArray();
    QTest::newRow("404") << 404 << QByteArray("{}");
}

void TestCommentVideoLabel::brokenMediaBringThePlaySymbolBack()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const QString url = MediaTestKit::serve(m_service, "bad.mp4", body, "video/mp4", status);
    auto label = shownLabel(url);
    QVERIFY(QTest::qWaitForWindowExposed(label.get()));
    click(label.get());
    InlineVideoPlayback *playback = label->playback();
    QVERIFY(playback->player());
    QTRY_VERIFY_WITH_TIMEOUT(playback->playIcon()->isVisible(), scaledMs(10000));
    QVERIFY(!playback->spinner()->isSpinning());
    QVERIFY(!playback->overlay()->isVisible());
    QVERIFY(!playback->renderer()->isVisible());
    QVERIFY(label->isEnabled());
    QCOMPARE(playback->player()->state(), MediaPlayer::StoppedState);
    QTest::qWait(scaledMs(300));
    QCOMPARE(MessageCapture::count("CommentVideoLabel player error"), 1);
}

TAVO_TEST_MAIN(TestCommentVideoLabel)
#include "tst_commentvideolabel.moc"

#include "mediatestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentaudiolabel.h"
#include "gallery/audioplayercontrolsadv.h"
#include "gallery/audiowavelabel.h"
#include "gallery/mediaplayer.h"
#include "kits/waitingspinnerwidget.h"
#include "model/commentfile.h"
#include "widgets/clickablelabel.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

#include <algorithm>
#include <memory>

namespace {
QJsonArray wave(int values, int height = 100)
{
    QJsonArray out;
    for (int i = 0; i < values; ++i)
        out.append(i % 2 ? height : 0);
    return out;
}

void click(QWidget *w, const QPoint &at)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

void pressButton(CommentAudioLabel *row)
{
    ClickableLabel *button = row->controls()->playButton();
    click(button, button->rect().center());
}
} // namespace

// The voice-message row playing real Ogg Opus files served by the stand-in.
class TestCommentAudioLabel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void sizeStaysInItsBounds_data();
    void sizeStaysInItsBounds();
    void firstPressCreatesThePlayerBehindTheSpinner();
    void waveClickOnANewRowStartsThere();
    void waveClicksSeekInTheMessage();
    void rowClosedWhileItsMessageArrives();
    void otherRowsStartingPauseThisOne();
    void failedStartEndsTheSpinner_data();
    void failedStartEndsTheSpinner();
    void refusedSourcesNeverReachThePlayer_data();
    void refusedSourcesNeverReachThePlayer();

private:
    std::unique_ptr<CommentAudioLabel> playingRow(qint64 id, const QString &url,
                                                  CommentFile **file = nullptr);

    StandInService m_service;
    QTemporaryDir m_dir;
    QString m_voiceUrl;
};

void TestCommentAudioLabel::initTestCase()
{
    MediaTestKit::setUp();
    QVERIFY(m_dir.isValid());
    QVERIFY(MediaTestKit::makeClips(m_dir.path()));
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestCommentAudioLabel::init()
{
    QVERIFY(m_service.reset());
    m_voiceUrl =
        MediaTestKit::serve(m_service, "voice.ogg", MediaTestKit::opusBytes(), "audio/ogg");
    QVERIFY(!m_voiceUrl.isEmpty());
    MessageCapture::clear();
}

void TestCommentAudioLabel::cleanupTestCase()
{
    MediaTestKit::tearDown(m_service);
}

std::unique_ptr<CommentAudioLabel> TestCommentAudioLabel::playingRow(qint64 id, const QString &url,
                                                                     CommentFile **file)
{
    CommentFile *f = MediaTestKit::attachment(id, url, 4000, wave(60));
    auto row = std::make_unique<CommentAudioLabel>(f);
    f->setParent(row.get());
    if (file)
        *file = f;
    row->show();
    return row;
}

void TestCommentAudioLabel::sizeStaysInItsBounds_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<QJsonArray>("waveForm");
    QTest::newRow("ordinary") << 4000 << wave(60);
    QTest::newRow("no duration, no wave") << 0 << QJsonArray();
    QTest::newRow("2^31 ms") << 0 << wave(10);
    QTest::newRow("100,000 values") << 4000 << wave(100000);
    QTest::newRow("values above 128") << 4000 << wave(60, 100000);
}

void TestCommentAudioLabel::sizeStaysInItsBounds()
{
    QFETCH(int, duration);
    QFETCH(QJsonArray, waveForm);
    auto *file = MediaTestKit::attachment(7, m_voiceUrl, duration, waveForm);
    if (QByteArray(QTest::currentDataTag()) == "2^31 ms")
        file->fromJson(QJsonObject{{"id", 7}, {"duration", 2147483648.0}});
    for (int constructor = 0; constructor < 2; ++constructor) {
        std::unique_ptr<CommentAudioLabel> row(constructor ? new CommentAudioLabel(file)
                                                           : new CommentAudioLabel);
        if (!constructor)
            row->setFile(file);
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row.get()));
        QCOMPARE(row->dataId(), qint64(7));
        QVERIFY(row->width() >= uiMetric(290) && row->width() <= uiMetric(330));
        QCOMPARE(row->height(), row->controls()->sizeHint().height() + uiMetric(2));
        QCOMPARE(row->sizeHint().height(), row->controls()->sizeHint().height());
        // A row never played holds no player.
        QVERIFY(!row->player());
        QVERIFY(!row->controls()->actions().isEmpty());
        QCOMPARE(row->actions(), row->controls()->actions());
    }
    delete file;
}

void TestCommentAudioLabel::firstPressCreatesThePlayerBehindTheSpinner()
{
    auto row = playingRow(11, m_voiceUrl);
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    QSignalSpy announced(row.get(), &CommentAudioLabel::startedPlaying);
    pressButton(row.get());
    QVERIFY(row->player());
    QSignalSpy started(row->player(), &MediaPlayer::started);
    QVERIFY(row->spinner() && row->spinner()->isSpinning());
    QVERIFY(!row->isEnabled());
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.first().first().toLongLong(), qint64(11));
    QVERIFY(started.wait(scaledMs(10000)));
    QVERIFY(!row->spinner()->isSpinning());
    QVERIFY(row->isEnabled());

    // Pressing a playing row pauses it without announcing; again resumes and announces.
    QTRY_VERIFY_WITH_TIMEOUT(row->player()->position() > 0, scaledMs(5000));
    pressButton(row.get());
    QCOMPARE(row->player()->state(), MediaPlayer::PausedState);
    QCOMPARE(announced.count(), 1);
    pressButton(row.get());
    QCOMPARE(row->player()->state(), MediaPlayer::PlayingState);
    QCOMPARE(announced.count(), 2);

    // Played to the end, the next press starts behind the spinner again and ends it.
    QTRY_COMPARE_WITH_TIMEOUT(row->player()->state(), MediaPlayer::StoppedState, scaledMs(10000));
    started.clear();
    pressButton(row.get());
    QVERIFY(row->spinner()->isSpinning() || started.count() == 1);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, scaledMs(10000));
    QVERIFY(!row->spinner()->isSpinning());
    QVERIFY(row->isEnabled());
    QVERIFY(MessageCapture::count("CommentAudioLabel") == 0);
}

void TestCommentAudioLabel::waveClickOnANewRowStartsThere()
{
    auto row = playingRow(12, m_voiceUrl);
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    AudioWaveLabel *waveLabel = row->controls()->waveLabel();
    const QPixmap picture = waveLabel->pixmap(Qt::ReturnByValue);
    QVERIFY(!picture.isNull());
    const int x = int(picture.width() / picture.devicePixelRatioF() * 0.6);
    const qint64 target = qint64(x / (picture.width() / picture.devicePixelRatioF()) * 4000);
    QSignalSpy announced(row.get(), &CommentAudioLabel::startedPlaying);
    QTest::mouseRelease(waveLabel, Qt::LeftButton, Qt::NoModifier, QPoint(x, 3));
    QVERIFY(row->player());
    QCOMPARE(row->askedPosition(), target);
    QCOMPARE(announced.count(), 1);
    QSignalSpy started(row->player(), &MediaPlayer::started);
    QSignalSpy moved(row->player(), &MediaPlayer::positionChanged);
    QVERIFY(row->spinner()->isSpinning() || started.count() == 1);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, scaledMs(10000));
    QVERIFY(!row->spinner()->isSpinning());
    QTRY_VERIFY_WITH_TIMEOUT(!moved.isEmpty(), scaledMs(10000));
    const qint64 first = moved.first().first().toLongLong();
    QVERIFY2(qAbs(first - target) <= 150, qPrintable(QString("%1 vs %2").arg(first).arg(target)));

    // A click on the wave of the playing row seeks without announcing.
    QTest::mouseRelease(waveLabel, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3));
    QCOMPARE(announced.count(), 1);
    // On a paused row it resumes and announces.
    row->player()->pause(true);
    QTest::mouseRelease(waveLabel, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3));
    QCOMPARE(row->player()->state(), MediaPlayer::PlayingState);
    QCOMPARE(announced.count(), 2);
}

// Clicks on the wave seek in the message itself: the first report is the clicked place,
// sooner than playing there from the start would take, and a click back is heard there.
void TestCommentAudioLabel::waveClicksSeekInTheMessage()
{
    auto row = playingRow(13, m_voiceUrl);
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    AudioWaveLabel *waveLabel = row->controls()->waveLabel();
    const qreal width = waveLabel->pixmap(Qt::ReturnByValue).width() /
                        waveLabel->pixmap(Qt::ReturnByValue).devicePixelRatioF();
    const int far = int(width * 0.6);
    const qint64 farTarget = qint64(far / width * 4000);
    QTest::mouseRelease(waveLabel, Qt::LeftButton, Qt::NoModifier, QPoint(far, 3));
    QVERIFY(row->player());
    QElapsedTimer sinceStart;
    connect(row->player(), &MediaPlayer::started, row.get(), [&sinceStart] { sinceStart.start(); });
    QList<qint64> reports;
    qint64 firstAfterMs = -1;
    connect(row->player(), &MediaPlayer::positionChanged, row.get(), [&](qint64 position) {
        if (reports.isEmpty())
            firstAfterMs = sinceStart.isValid() ? sinceStart.elapsed() : 0;
        reports.append(position);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty(), scaledMs(10000));
    QVERIFY2(qAbs(reports.first() - farTarget) <= 150,
             qPrintable(QString("%1 vs %2").arg(reports.first()).arg(farTarget)));
    QVERIFY2(firstAfterMs < farTarget - 400,
             qPrintable(QString("first report %1 ms after the start").arg(firstAfterMs)));

    const int near = int(width * 0.1);
    const qint64 nearTarget = qint64(near / width * 4000);
    reports.clear();
    QTest::mouseRelease(waveLabel, Qt::LeftButton, Qt::NoModifier, QPoint(near, 3));
    const auto heardNear = [&] {
        return std::any_of(reports.cbegin(), reports.cend(), [&](qint64 position) {
            return position >= nearTarget - 150 && position <= nearTarget + 400;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(heardNear(), scaledMs(5000));
    QVERIFY(MessageCapture::count("CommentAudioLabel") == 0);
}

void TestCommentAudioLabel::otherRowsStartingPauseThisOne()
{
    auto row = playingRow(21, m_voiceUrl);
    CommentAudioLabel idle;
    // A row without player ignores every announcement.
    idle.onOtherStartedPlaying(5);
    QVERIFY(!idle.player());

    pressButton(row.get());
    QTRY_COMPARE_WITH_TIMEOUT(row->player()->state(), MediaPlayer::PlayingState, scaledMs(5000));
    QSignalSpy started(row->player(), &MediaPlayer::started);
    if (row->spinner()->isSpinning())
        QVERIFY(started.wait(scaledMs(10000)));
    row->onOtherStartedPlaying(21);
    QCOMPARE(row->player()->state(), MediaPlayer::PlayingState);
    row->onOtherStartedPlaying(22);
    QCOMPARE(row->player()->state(), MediaPlayer::PausedState);
    // A paused row stays paused.
    row->onOtherStartedPlaying(23);
    QCOMPARE(row->player()->state(), MediaPlayer::PausedState);
}

// A message still arriving: another row starting pauses the wait, and a row closed
// meanwhile ends the fetch without a word.
void TestCommentAudioLabel::rowClosedWhileItsMessageArrives()
{
    StandInService::Reply stalled = StandInService::Reply::withBody(
        200, MediaTestKit::opusBytes(), {{"Content-Type", "audio/ogg"}});
    stalled.stallAfterBytes = 100;
    QVERIFY(m_service.script("GET", "/files/slow.ogg", stalled));
    auto row = playingRow(51, m_service.apiBaseUrl() + "/files/slow.ogg");
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    pressButton(row.get());
    QTRY_VERIFY_WITH_TIMEOUT(!m_service.received("GET", "/files/slow.ogg").isEmpty(),
                             scaledMs(5000));
    QVERIFY(row->spinner()->isSpinning());
    // The row waits behind its spinner; another row starting pauses it.
    QVERIFY(!row->isEnabled());
    row->onOtherStartedPlaying(52);
    QCOMPARE(row->player()->state(), MediaPlayer::PausedState);
    QTest::qWait(scaledMs(200));
    QVERIFY(row->spinner()->isSpinning());
    row.reset();
    QTest::qWait(scaledMs(200));
    QCOMPARE(MessageCapture::count("CommentAudioLabel"), 0);
    QCOMPARE(MessageCapture::count("MediaPlayer"), 0);
}

void TestCommentAudioLabel::failedStartEndsTheSpinner_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("404") << 404 << QByteArray("{\"error\":\"not found\"}")
                         << QByteArray("application/json");
    QTest::newRow("HTML page") << 200 << QByteArray("<html><body>hello</body></html>")
                               << QByteArray("audio/ogg");
    QTest::newRow("empty body") << 200 << QByteArray() << QByteArray("audio/ogg");
}

void TestCommentAudioLabel::failedStartEndsTheSpinner()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    const QString url = MediaTestKit::serve(m_service, "broken.ogg", body, type, status);
    auto row = playingRow(31, url);
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    pressButton(row.get());
    QVERIFY(row->player());
    QSignalSpy failed(row->player(), &MediaPlayer::error);
    QVERIFY(row->spinner()->isSpinning() || failed.count() == 1);
    QTRY_VERIFY_WITH_TIMEOUT(!row->spinner()->isSpinning(), scaledMs(10000));
    QVERIFY(row->isEnabled());
    QCOMPARE(row->player()->state(), MediaPlayer::StoppedState);
    // Late reports of the same failure add nothing.
    QTest::qWait(scaledMs(300));
    QCOMPARE(MessageCapture::count("CommentAudioLabel voice message 31 not played"), 1);
    QCOMPARE(m_service.received("GET", "/files/broken.ogg").isEmpty(), false);
}

void TestCommentAudioLabel::refusedSourcesNeverReachThePlayer_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///dev/zero";
    QTest::newRow("local path") << "/dev/zero";
    QTest::newRow("gst pipeline") << "gst-pipeline:audiotestsrc ! fakesink";
    QTest::newRow("javascript") << "javascript:x";
    QTest::newRow("data") << "data:audio/ogg;base64,AAAA";
    QTest::newRow("empty") << "";
    QTest::newRow("NUL") << "http://127.0.0.1:1/voice%00.ogg";
    QTest::newRow("http elsewhere") << "http://files.example.com/voice.ogg";
}

void TestCommentAudioLabel::refusedSourcesNeverReachThePlayer()
{
    QFETCH(QString, url);
    auto row = playingRow(41, url);
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    QSignalSpy announced(row.get(), &CommentAudioLabel::startedPlaying);
    pressButton(row.get());
    QTest::mouseRelease(row->controls()->waveLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    QVERIFY(!row->player());
    QVERIFY(!row->spinner() || !row->spinner()->isSpinning());
    QVERIFY(row->isEnabled());
    QCOMPARE(announced.count(), 0);
    QCOMPARE(MessageCapture::count("CommentAudioLabel media source refused"), 2);
    // The log names the scheme only.
    for (const QString &m : MessageCapture::messages())
        QVERIFY(!m.contains("dev/zero") && !m.contains("fakesink"));
}

TAVO_TEST_MAIN(TestCommentAudioLabel)
#include "tst_commentaudiolabel.moc"

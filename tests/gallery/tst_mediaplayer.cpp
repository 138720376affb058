#include "mediafiles.h"
#include "processrunner.h"

#include "gallery/mediaplayer.h"
#include "gallery/mediasource.h"
#include "gallery/videorenderer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

// Everything one player reported, in order.
struct PlayerLog
{
    explicit PlayerLog(MediaPlayer *player)
    {
        QObject::connect(player, &MediaPlayer::started, [this] { events << "started"; });
        QObject::connect(player, &MediaPlayer::stopped, [this] { events << "stopped"; });
        QObject::connect(player, &MediaPlayer::stoppedAt, [this](qint64 at) {
            events << "stoppedAt";
            stoppedAt << at;
        });
        QObject::connect(player, &MediaPlayer::paused,
                         [this](bool on) { events << (on ? "paused" : "resumed"); });
        QObject::connect(player, &MediaPlayer::error,
                         [this](const QString &) { events << "error"; });
        QObject::connect(player, &MediaPlayer::durationChanged,
                         [this](qint64 d) { durations << d; });
        QObject::connect(player, &MediaPlayer::positionChanged, [this](qint64 p) {
            positions << p;
            times << clock.elapsed();
        });
        clock.start();
    }
    QStringList events;
    QList<qint64> positions, times, durations, stoppedAt;
    QElapsedTimer clock;
};

class TestMediaPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sources_data();
    void sources();
    void playsPausesAndEnds_data();
    void playsPausesAndEnds();
    void rangeRepeatsWithoutEnd();
    void rangeRepeatsCountedTimes();
    void lostSeekIsRepeated();
    void seeksAreClampedToRange();
    void newRendererShowsCurrentFrame();
    void refusedAndBrokenSources_data();
    void refusedAndBrokenSources();
    void replacedSourceDoesNotReport();

private:
    QTemporaryDir m_dir;
    QString m_mp4, m_opus, m_red;
};

void TestMediaPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_mp4 = m_dir.filePath("clip.mp4");
    m_opus = m_dir.filePath("voice.ogg");
    m_red = m_dir.filePath("red.mp4");
    QVERIFY(MediaFiles::makeMp4(m_mp4));
    QVERIFY(MediaFiles::makeOpus(m_opus));
    QVERIFY(MediaFiles::makeSolidVideo(m_red, "red"));
}

void TestMediaPlayer::sources_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://files.example.com/a.mp4?access_token=x" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/a.ogg" << true;
    QTest::newRow("http localhost") << "http://localhost/a.ogg" << true;
    QTest::newRow("http ipv6 loopback") << "http://[::1]/a.ogg" << true;
    QTest::newRow("absolute path") << "/tmp/a.mp4" << true;
    QTest::newRow("file url") << "file:///tmp/a.mp4" << true;
    QTest::newRow("http remote") << "http://example.com/a.mp4" << false;
    QTest::newRow("pipeline") << "gst-pipeline:videotestsrc ! fakesink" << false;
    QTest::newRow("pipeline upper") << "GST-PIPELINE:videotestsrc ! fakesink" << false;
    QTest::newRow("ftp") << "ftp://example.com/a.mp4" << false;
    QTest::newRow("data") << "data:audio/ogg;base64,AAAA" << false;
    QTest::newRow("qrc") << "qrc:/a.mp4" << false;
    QTest::newRow("resource path") << ":/a.mp4" << false;
    QTest::newRow("relative") << "a.mp4" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank padded") << " https://x.example/a.mp4" << false;
    QTest::newRow("remote file url") << "file://host/share/a.mp4" << false;
    QTest::newRow("https without host") << "https:///a.mp4" << false;
}

void TestMediaPlayer::sources()
{
    QFETCH(QString, source);
    QFETCH(bool, allowed);
    QCOMPARE(MediaSource::isAllowed(source), allowed);
}

void TestMediaPlayer::playsPausesAndEnds_data()
{
    QTest::addColumn<bool>("video");
    QTest::newRow("h264 aac mp4") << true;
    QTest::newRow("ogg opus") << false;
}

void TestMediaPlayer::playsPausesAndEnds()
{
    QFETCH(bool, video);
    MediaPlayer player;
    PlayerLog log(&player);
    QSignalSpy started(&player, &MediaPlayer::started);
    player.setNotifyInterval(100);
    player.setFile(video ? m_mp4 : m_opus);
    player.play();
    QCOMPARE(player.state(), MediaPlayer::PlayingState);
    QVERIFY(started.wait(5000));
    QTRY_VERIFY_WITH_TIMEOUT(!log.durations.isEmpty(), 5000);
    QVERIFY2(qAbs(player.duration() - 5000) <= 50, qPrintable(QString::number(player.duration())));

    // About a second of playing: a report at every interval.
    QTRY_VERIFY_WITH_TIMEOUT(!log.positions.isEmpty() && log.positions.last() >= 1200, 5000);
    QVERIFY2(log.positions.size() >= 8, qPrintable(QString::number(log.positions.size())));
    for (int i = 1; i < log.positions.size(); ++i) {
        QVERIFY(log.positions[i] >= log.positions[i - 1]);
        QVERIFY2(log.times[i] - log.times[i - 1] <= 400,
                 qPrintable(QString::number(log.times[i] - log.times[i - 1])));
    }

    player.pause(true);
    QCOMPARE(player.state(), MediaPlayer::PausedState);
    QVERIFY(player.isPaused() && player.isPlaying());
    const int reported = log.positions.size();
    QTest::qWait(400);
    QVERIFY(log.positions.size() <= reported + 1);

    // The rest from 4 s on plays to the end.
    player.setPosition(4000);
    player.pause(false);
    QTRY_VERIFY_WITH_TIMEOUT(log.events.contains("stopped"), 6000);
    QCOMPARE(player.state(), MediaPlayer::StoppedState);
    QCOMPARE(log.stoppedAt.size(), 1);
    QVERIFY2(log.stoppedAt.first() >= 4500, qPrintable(QString::number(log.stoppedAt.first())));
    QCOMPARE(log.events, QStringList({"started", "paused", "resumed", "stoppedAt", "stopped"}));

    // A stop of a stopped player reports nothing.
    player.stop();
    QCOMPARE(log.stoppedAt.size(), 1);
}

void TestMediaPlayer::rangeRepeatsWithoutEnd()
{
    MediaPlayer player;
    PlayerLog log(&player);
    player.setNotifyInterval(50);
    player.setFile(m_mp4);
    player.setTimeRange(1000, 2000);
    player.setRepeat(-1);
    player.play();
    int loops = 0;
    QElapsedTimer clock;
    clock.start();
    while (loops < 3 && clock.elapsed() < 15000) {
        QTest::qWait(20);
        loops = 0;
        for (int i = 1; i < log.positions.size(); ++i)
            loops += log.positions[i] < log.positions[i - 1] ? 1 : 0;
    }
    QCOMPARE(loops, 3);
    QVERIFY(player.isPlaying());
    for (qint64 p : qAsConst(log.positions))
        QVERIFY2(p >= 1000 && p <= 2100, qPrintable(QString::number(p)));
    player.stop();
    QCOMPARE(log.events.count("stopped"), 1);
}

void TestMediaPlayer::rangeRepeatsCountedTimes()
{
    MediaPlayer player;
    PlayerLog log(&player);
    player.setNotifyInterval(50);
    player.setFile(m_opus);
    player.setTimeRange(3000, 3600);
    player.setRepeat(1);
    player.play();
    // Two rounds of 0.6 s; a loaded machine starts and seeks the pipeline slowly. A range
    // repeated without end never stops, however long the wait, so a long bound still fails it.
    auto *backend = player.findChild<QMediaPlayer *>();
    QVERIFY(backend);
    QList<qint64> raw;
    connect(backend, &QMediaPlayer::positionChanged, this, [&raw](qint64 p) {
        if (raw.size() < 400)
            raw << p;
    });
    const auto told = [&] {
        QStringList r;
        for (qint64 p : qAsConst(raw))
            r << QString::number(p);
        return QString("events %1; backend reported %2")
            .arg(log.events.join(','), r.join(' '));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(log.events.contains("stopped"), qPrintable(told()),
                              scaledMs(60000));
    int loops = 0;
    for (int i = 1; i < log.positions.size(); ++i)
        loops += log.positions[i] < log.positions[i - 1] ? 1 : 0;
    QCOMPARE(loops, 1);
    QCOMPARE(log.stoppedAt, QList<qint64>{3600});
    for (qint64 p : qAsConst(log.positions))
        QVERIFY2(p >= 3000 && p <= 3700, qPrintable(QString::number(p)));
}

void TestMediaPlayer::lostSeekIsRepeated()
{
    // The backend drops the seek to the range's start and plays from the top.
    MediaPlayer player;
    PlayerLog log(&player);
    player.setNotifyInterval(50);
    player.setFile(m_opus);
    player.setTimeRange(3000, 3600);
    auto *backend = player.findChild<QMediaPlayer *>();
    QVERIFY(backend);
    connect(&player, &MediaPlayer::started, backend, [backend] { backend->setPosition(0); });
    int before = 0;
    connect(backend, &QMediaPlayer::positionChanged, this,
            [&before](qint64 p) { before += p < 2900; });
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(log.events.contains("stopped"), 8000);
    // A few reports show the drop; the range is sought again, not played up to.
    QVERIFY2(before <= 10, qPrintable(QString::number(before)));
    QVERIFY(log.positions.size() >= 3);
    for (qint64 p : qAsConst(log.positions))
        QVERIFY2(p >= 3000 && p <= 3700, qPrintable(QString::number(p)));
    QCOMPARE(log.stoppedAt, QList<qint64>{3600});
}

void TestMediaPlayer::seeksAreClampedToRange()
{
    MediaPlayer player;
    PlayerLog log(&player);
    player.setNotifyInterval(50);
    player.setFile(m_mp4);
    player.setTimeRange(1000, 2000);
    player.setRepeat(-1);
    // Stopped: a seek does nothing.
    player.setPosition(3000);
    QCOMPARE(player.position(), 0);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(log.positions.size() >= 3, 5000);
    player.setPosition(4000);
    QVERIFY(player.position() <= 2000);
    player.setPosition(-500);
    QCOMPARE(player.position(), 1000);
    const int before = log.positions.size();
    QTRY_VERIFY_WITH_TIMEOUT(log.positions.size() >= before + 5, 5000);
    for (qint64 p : qAsConst(log.positions))
        QVERIFY2(p >= 1000 && p <= 2100, qPrintable(QString::number(p)));
    // A range set while playing moves the position into it.
    player.setTimeRange(3000, 4000);
    QCOMPARE(player.position(), 3000);
    const int moved = log.positions.size();
    QTRY_VERIFY_WITH_TIMEOUT(log.positions.size() >= moved + 3, 5000);
    for (int i = moved; i < log.positions.size(); ++i)
        QVERIFY2(log.positions[i] >= 3000 && log.positions[i] <= 4100,
                 qPrintable(QString::number(log.positions[i])));
    player.stop();
}

void TestMediaPlayer::newRendererShowsCurrentFrame()
{
    MediaPlayer player;
    QVERIFY(player.currentFrame().isNull());
    player.setFile(m_red);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(!player.currentFrame().isNull(), 5000);
    player.pause(true);
    QTest::qWait(100);

    VideoRenderer renderer;
    QVERIFY(renderer.testAttribute(Qt::WA_TransparentForMouseEvents));
    renderer.resize(128, 96);
    renderer.show();
    player.setRenderer(&renderer);
    const QImage shot = renderer.grab().toImage();
    const QColor centre = shot.pixelColor(64, 48);
    QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60,
             qPrintable(centre.name()));
    QCOMPARE(player.renderer(), &renderer);
    player.stop();

    // A renderer that went away is forgotten.
    {
        VideoRenderer gone;
        player.setRenderer(&gone);
    }
    QVERIFY(player.renderer() == nullptr);
}

void TestMediaPlayer::refusedAndBrokenSources_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("pipeline") << "gst-pipeline:videotestsrc ! fakesink";
    QTest::newRow("ftp") << "ftp://example.com/a.mp4";
    QTest::newRow("remote http") << "http://example.com/a.mp4";
    QTest::newRow("empty") << "";
    QTest::newRow("missing file") << "MISSING";
    QTest::newRow("empty file") << "EMPTY";
    QTest::newRow("corrupt file") << "CORRUPT";
}

void TestMediaPlayer::refusedAndBrokenSources()
{
    QFETCH(QString, source);
    QTemporaryDir dir;
    if (source == "MISSING") {
        source = dir.filePath("none.mp4");
    } else if (source == "EMPTY" || source == "CORRUPT") {
        const QString path = dir.filePath(source == "EMPTY" ? "empty.mp4" : "corrupt.mp4");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (source == "CORRUPT")
            file.write(QByteArray(40000, '\x5a')
                           .prepend("\0\0\0\x18"
                                    "ftypmp42"));
        file.close();
        source = path;
    }
    MediaPlayer player;
    PlayerLog log(&player);
    VideoRenderer renderer;
    player.setRenderer(&renderer);
    player.setFile(source);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(log.events.contains("error"), 5000);
    QTest::qWait(300);
    QCOMPARE(player.state(), MediaPlayer::StoppedState);
    QVERIFY(!log.events.contains("started"));
    QCOMPARE(log.events.count("error"), 1);
    QVERIFY(log.positions.isEmpty());
    QVERIFY(player.currentFrame().isNull());
    QVERIFY(renderer.frame().isNull());
}

void TestMediaPlayer::replacedSourceDoesNotReport()
{
    // A play of another source takes over: the first one's end and frames never arrive.
    MediaPlayer player;
    PlayerLog log(&player);
    player.setFile(m_red);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(log.events.contains("started"), 5000);
    player.setFile(m_opus);
    player.play();
    QCOMPARE(log.events.count("stopped"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(log.events.count("started") == 2, 5000);
    // The red clip would end after 2 s; the voice file plays on.
    QTest::qWait(2300);
    QCOMPARE(log.events.count("stopped"), 1);
    QVERIFY(player.isPlaying());
    QVERIFY(player.currentFrame().isNull());
    player.stop();
}

TAVO_TEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"

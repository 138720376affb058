#include "mediafiles.h"
#include "picturetestkit.h"

#include "gallery/audioplayercontrolsadv.h"
#include "gallery/audiowavelabel.h"
#include "gallery/mediaplayer.h"
#include "widgets/linkpolicy.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace {
const QColor black(Qt::black);
const QColor panel(0xf8, 0xf8, 0xf8);

// Full-height bars: every second value is the height.
QVector<int> wave(int bars, int height = 128)
{
    QVector<int> values;
    for (int i = 0; i < bars; ++i)
        values << 0 << height;
    return values;
}

// Bars drawn opaque in the wave picture, counted along its middle line (metric 3 apart).
int opaqueBars(const QPixmap &picture, int *all = nullptr)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0, count = 0;
    for (int x = 0; x < image.width(); x += 3) {
        const int alpha = qAlpha(image.pixel(x, image.height() / 2));
        if (alpha == 0)
            continue;
        ++count;
        opaque += alpha == 255 ? 1 : 0;
    }
    if (all)
        *all = count;
    return opaque;
}

void release(QWidget *w, const QPoint &at, Qt::MouseButton button)
{
    QMouseEvent e(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), button, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

class TestAudioRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureTestKit::setUp(); }
    void cleanup() { LinkPolicy::setLinkOpener({}); }
    void durationAndTimes();
    void playedBars_data();
    void playedBars();
    void waveClickSeeks_data();
    void waveClickSeeks();
    void badWaveForms();
    void downloadOpensWebLinksOnly_data();
    void downloadOpensWebLinksOnly();
    void playingShowsTimeLine();
};

void TestAudioRow::durationAndTimes()
{
    AudioPlayerControlsAdv row(black, panel);
    QVERIFY(row.durationLabel()->text().isEmpty() || row.durationLabel()->text() == "00:00");
    row.setAudio("https://files.example.com/v.ogg", 65000, wave(10));
    QCOMPARE(row.durationLabel()->text(), QString("01:05"));
    row.setPosition(5000);
    QCOMPARE(row.timeLabel()->text(), QString("00:05/01:05"));
    // No hours in the duration text: 75 minutes read 75:00.
    QCOMPARE(AudioPlayerControlsAdv::durationText(75 * 60000), QString("75:00"));
    QCOMPARE(AudioPlayerControlsAdv::durationText(-20), QString("00:00"));
}

void TestAudioRow::playedBars_data()
{
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("opaque");
    QTest::newRow("a quarter") << 100 << 60000 << 15000 << 25;
    QTest::newRow("at the end") << 100 << 60000 << 60000 << 100;
    QTest::newRow("past the end") << 100 << 60000 << 90000 << 100;
    QTest::newRow("start") << 100 << 60000 << 0 << 0;
    QTest::newRow("negative") << 100 << 60000 << -400 << 0;
    QTest::newRow("no duration") << 100 << 0 << 5000 << 100;
}

void TestAudioRow::playedBars()
{
    QFETCH(int, bars);
    QFETCH(int, duration);
    QFETCH(int, position);
    QFETCH(int, opaque);
    AudioPlayerControlsAdv row(black, panel);
    row.setAudio("https://files.example.com/v.ogg", duration, wave(bars));
    row.setPosition(position);
    const QPixmap picture = row.waveLabel()->pixmap(Qt::ReturnByValue);
    int all = 0;
    QCOMPARE(opaqueBars(picture, &all), opaque);
    QCOMPARE(all, bars);
}

void TestAudioRow::waveClickSeeks_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("button");
    QTest::addColumn<qint64>("target"); // -1: no seek
    QTest::newRow("middle") << 90 << int(Qt::LeftButton) << qint64(30000);
    QTest::newRow("start") << 0 << int(Qt::LeftButton) << qint64(0);
    QTest::newRow("right button") << 90 << int(Qt::RightButton) << qint64(-1);
    QTest::newRow("outside") << 5000 << int(Qt::LeftButton) << qint64(-1);
}

void TestAudioRow::waveClickSeeks()
{
    QFETCH(int, x);
    QFETCH(int, button);
    QFETCH(qint64, target);
    AudioPlayerControlsAdv row(black, panel);
    row.setAudio("https://files.example.com/v.ogg", 60000, wave(60));
    QCOMPARE(row.waveLabel()->pixmap(Qt::ReturnByValue).width(), 180);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QSignalSpy asked(&row, &PlayerControlsBase::currentPositionChanged);
    release(row.waveLabel(), QPoint(x, 3), Qt::MouseButton(button));
    if (target < 0) {
        QCOMPARE(asked.count(), 0);
        return;
    }
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toLongLong(), target);
    QCOMPARE(row.position(), target);
}

void TestAudioRow::badWaveForms()
{
    AudioPlayerControlsAdv row(black, panel);
    row.show();
    QSignalSpy asked(&row, &PlayerControlsBase::currentPositionChanged);
    // No bars: no picture, and a click does nothing.
    row.setAudio("https://files.example.com/v.ogg", 60000, {});
    QVERIFY(row.waveLabel()->pixmap(Qt::ReturnByValue).isNull());
    row.waveLabel()->resize(100, 20);
    release(row.waveLabel(), QPoint(10, 5), Qt::LeftButton);
    QCOMPARE(asked.count(), 0);
    // One value draws nothing either.
    row.setAudio("https://files.example.com/v.ogg", 60000, {7});
    // Values out of range and a negative duration.
    row.setAudio("https://files.example.com/v.ogg", -10, {0, 100000, 0, -100000, 0, 64});
    QCOMPARE(row.durationLabel()->text(), QString("00:00"));
    QVERIFY(!row.waveLabel()->pixmap(Qt::ReturnByValue).isNull());
    // A huge wave form is bounded.
    row.setAudio("https://files.example.com/v.ogg", 60000, wave(100000));
    QVERIFY(row.waveLabel()->pixmap(Qt::ReturnByValue).width() <= 3 * 4096);
}

void TestAudioRow::downloadOpensWebLinksOnly_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://files.example.com/v.ogg" << true;
    QTest::newRow("http") << "http://files.example.com/v.ogg" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("mailto") << "mailto:a@example.com" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAudioRow::downloadOpensWebLinksOnly()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QList<QUrl> seen;
    LinkPolicy::setLinkOpener([&seen](const QUrl &u) {
        seen << u;
        return true;
    });
    AudioPlayerControlsAdv row(black, panel);
    row.setAudio(url, 1000, wave(4));
    QCOMPARE(row.actions().size(), 1);
    QAction *download = row.actions().first();
    QCOMPARE(download->text(), QString("Download"));
    download->trigger();
    QCOMPARE(seen.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(seen.first(), QUrl(url));
}

void TestAudioRow::playingShowsTimeLine()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("voice.ogg");
    QVERIFY(MediaFiles::makeOpus(file, 1));
    AudioPlayerControlsAdv row(black, panel);
    row.setAudio(file, 1000, wave(20));
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QVERIFY(row.durationLabel()->isVisible() && !row.timeLabel()->isVisible());
    MediaPlayer player;
    player.setFile(file);
    player.setNotifyInterval(50);
    row.setPlayer(&player);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(row.timeLabel()->isVisible(), 5000);
    QVERIFY(!row.durationLabel()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(row.position() > 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QVERIFY(row.durationLabel()->isVisible() && !row.timeLabel()->isVisible());
}

TAVO_TEST_MAIN(TestAudioRow)
#include "tst_audiorow.moc"

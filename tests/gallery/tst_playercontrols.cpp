#include "picturetestkit.h"

#include "gallery/mediaplayer.h"
#include "gallery/videoplayercontrols.h"
#include "recording/trimslider.h"
#include "widgets/clickablelabel.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

class TestPlayerControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PictureTestKit::setUp(); }
    void times_data();
    void times();
    void equalPositionChangesNothing();
    void enableShareWidensOnce();
    void trimRangeTurnsShareIntoTrim();
    void compactLayout();
    void sliderMoveSeeksBoundPlayer();
};

void TestPlayerControls::times_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("durationText");
    QTest::addColumn<QString>("positionText");
    QTest::addColumn<int>("mode");
    QTest::newRow("short") << qint64(7000) << qint64(3000) << "00:07"
                           << "00:03" << 1;
    QTest::newRow("hour less 1 ms") << qint64(3599999) << qint64(5000) << "59:59"
                                    << "00:05" << 1;
    QTest::newRow("one hour") << qint64(3600000) << qint64(5000) << "1:00:00"
                              << "0:00:05" << 2;
    QTest::newRow("one hour, later") << qint64(3600000) << qint64(309000) << "1:00:00"
                                     << "0:05:09" << 2;
    QTest::newRow("ten hours") << qint64(36000000) << qint64(3723000) << "10:00:00"
                               << "1:02:03" << 2;
    QTest::newRow("no duration") << qint64(0) << qint64(0) << "--:--"
                                 << "00:00" << 1;
    QTest::newRow("negative duration") << qint64(-5) << qint64(0) << "--:--"
                                       << "00:00" << 1;
    QTest::newRow("negative position") << qint64(7000) << qint64(-3000) << "00:07"
                                       << "00:00" << 1;
    QTest::newRow("position past duration raises it") << qint64(7000) << qint64(9000) << "00:09"
                                                      << "00:09" << 1;
}

void TestPlayerControls::times()
{
    QFETCH(qint64, duration);
    QFETCH(qint64, position);
    QFETCH(QString, durationText);
    QFETCH(QString, positionText);
    QFETCH(int, mode);
    VideoPlayerControls controls(nullptr, true);
    QCOMPARE(controls.durationLabel()->text(), QString("--:--"));
    QCOMPARE(controls.positionLabel()->text(), QString("00:00"));
    controls.setDuration(duration);
    controls.setPosition(position);
    QCOMPARE(controls.durationLabel()->text(), durationText);
    QCOMPARE(controls.positionLabel()->text(), positionText);
    QCOMPARE(controls.timeMode(), mode);
    QCOMPARE(controls.slider()->maximum(), int(qMax<qint64>(0, qMax(duration, position))));
}

void TestPlayerControls::equalPositionChangesNothing()
{
    VideoPlayerControls controls(nullptr, true);
    controls.setDuration(60000);
    controls.setPosition(5000);
    controls.positionLabel()->setText("marker");
    controls.setPosition(5000);
    QCOMPARE(controls.positionLabel()->text(), QString("marker"));
}

void TestPlayerControls::enableShareWidensOnce()
{
    VideoPlayerControls controls(nullptr, true);
    controls.resize(400, 40);
    controls.show();
    QVERIFY(QTest::qWaitForWindowExposed(&controls));
    QVERIFY(controls.shareButton()->isHidden());
    const int before = controls.width();
    controls.enableShare();
    QCOMPARE(controls.width(), before + 100);
    QVERIFY(controls.shareButton()->isEnabled() && !controls.shareButton()->isHidden());
    QVERIFY(controls.shareButton()->text().endsWith(" Share"));
    controls.enableShare();
    QCOMPARE(controls.width(), before + 100);
    // The compact layout has no share button.
    VideoPlayerControls compact(nullptr, false);
    const int compactWidth = compact.width();
    compact.enableShare();
    QCOMPARE(compact.width(), compactWidth);
}

void TestPlayerControls::trimRangeTurnsShareIntoTrim()
{
    MediaPlayer player;
    VideoPlayerControls controls(nullptr, true);
    controls.setDuration(10000);
    controls.setPlayer(&player);
    controls.resize(600, 60);
    controls.show();
    QVERIFY(QTest::qWaitForWindowExposed(&controls));
    controls.enableShare();
    controls.enableTrimmed();
    QTest::qWait(50);
    QSignalSpy share(&controls, &VideoPlayerControls::shareVideo);
    QSignalSpy trim(&controls, &VideoPlayerControls::trimVideo);
    ClickableLabel *button = controls.shareButton();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(share.count(), 1);

    // Mark a range with the left trim handle.
    TrimSlider *slider = controls.slider();
    slider->resize(slider->width() + 1, slider->height());
    ClickableLabel *left = slider->leftHandle();
    QTest::mousePress(left, Qt::LeftButton, Qt::NoModifier, QPoint(0, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(80, 5), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(left, &move);
    QTest::mouseRelease(left, Qt::LeftButton, Qt::NoModifier, QPoint(0, 5));
    QTRY_VERIFY(controls.isTrimMode());
    QCOMPARE(button->text(), QString("Trim"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(trim.count(), 1);
    QCOMPARE(share.count(), 1);
    // The player got the marked range before the request.
    QCOMPARE(player.startPosition(), qint64(slider->leftValue()));
    QVERIFY(player.startPosition() > 0);

    controls.resetTrim();
    slider->repaint();
    QTRY_VERIFY(!controls.isTrimMode());
    QVERIFY(button->text().endsWith(" Share"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(share.count(), 2);
    QCOMPARE(trim.count(), 1);
}

void TestPlayerControls::compactLayout()
{
    VideoPlayerControls controls(nullptr, false);
    QVERIFY(controls.shareButton() == nullptr);
    QSignalSpy full(&controls, &VideoPlayerControls::fullScreenRequested);
    QSignalSpy play(&controls, &PlayerControlsBase::playStopRequested);
    controls.resize(300, 60);
    controls.show();
    QVERIFY(QTest::qWaitForWindowExposed(&controls));
    QTest::mouseClick(controls.fullScreenButton(), Qt::LeftButton);
    QTest::mouseClick(controls.playButton(), Qt::LeftButton);
    QCOMPARE(full.count(), 1);
    QCOMPARE(play.count(), 1);
    QVERIFY(!controls.playButton()->pixmap(Qt::ReturnByValue).isNull());
    controls.setButtonGlyph(nullptr, PlayerControlsBase::pauseGlyph);
    QVERIFY(controls.minimumWidth() == 150);
}

void TestPlayerControls::sliderMoveSeeksBoundPlayer()
{
    // Unbound player: stopped, so a seek leaves it; the request itself is what is checked.
    MediaPlayer player;
    VideoPlayerControls controls(nullptr, true);
    controls.setDuration(10000);
    controls.setPlayer(&player);
    QSignalSpy asked(&controls, &PlayerControlsBase::currentPositionChanged);
    emit controls.slider()->sliderMoved(4000);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toLongLong(), qint64(4000));
    QCOMPARE(controls.position(), qint64(4000));
    // The player's refusal of a bad source reaches nobody's glyph as playing.
    QSignalSpy error(&player, &MediaPlayer::error);
    player.setFile("gst-pipeline:videotestsrc ! fakesink");
    QTest::mouseClick(controls.playButton(), Qt::LeftButton);
    QCOMPARE(error.count(), 1);
    QCOMPARE(player.state(), MediaPlayer::StoppedState);
}

TAVO_TEST_MAIN(TestPlayerControls)
#include "tst_playercontrols.moc"

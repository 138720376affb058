#include "app/uimetrics.h"
#include "gallery/mediaplayer.h"
#include "mainwindow/mainwindow.h"
#include "testhome.h"

#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

// The window owns the one player the gallery and the viewers share.
class TestWindowPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowOwnsOneStoppedPlayer();

private:
    TestHome m_home;
};

void TestWindowPlayer::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    baseFontPixelSize = 14;
    initUiMetrics(100);
}

void TestWindowPlayer::windowOwnsOneStoppedPlayer()
{
    QPointer<MediaPlayer> player;
    {
        MainWindow window;
        // The media back end starts only when something plays.
        QCOMPARE(window.findChildren<MediaPlayer *>().size(), 0);
        player = window.player();
        QVERIFY(player);
        QCOMPARE(window.player(), player.data());
        QCOMPARE(player->parent(), &window);
        QCOMPARE(window.findChildren<MediaPlayer *>().size(), 1);
        QCOMPARE(player->state(), MediaPlayer::StoppedState);
        // It refuses what the gallery must never hand it.
        QSignalSpy error(player.data(), &MediaPlayer::error);
        player->setFile("gst-pipeline:videotestsrc ! fakesink");
        player->play();
        QCOMPARE(error.count(), 1);
        QCOMPARE(player->state(), MediaPlayer::StoppedState);
    }
    QVERIFY(player.isNull());
}

TAVO_TEST_MAIN(TestWindowPlayer)
#include "tst_windowplayer.moc"

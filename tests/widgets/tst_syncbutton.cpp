// The sync button against real requests to the stand-in service and against
// small senders of its own.
#include "picturetestkit.h"
#include "standinservice.h"
#include "testhome.h"

#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/getapi.h"
#include "api/imagedownloader.h"
#include "app/globals.h"
#include "widgets/syncbutton.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include "testmain.h"

using Reply = StandInService::Reply;

// A GET of one path of the stand-in.
class PathGet : public GetAPI
{
    Q_OBJECT
public:
    explicit PathGet(const QString &path) : m_path(path) {}
    QNetworkRequest createRequest() override { return QNetworkRequest(apiUrl("%1" + m_path)); }
    void parseReply(const QByteArray &) override {}

private:
    QString m_path;
};

// A sender of job starts and ends, as the requests and the downloader are.
class Job : public QObject
{
    Q_OBJECT
signals:
    void downloadingStarted();
    void downloadingFinished();
};

class TestSyncButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void idleLook();
    void twoRequestsOneSpin();
    void requestDestroyedWhileRunning();
    void exitsOfStrangersChangeNothing();
    void oneStopWhenSetEmpties();
    void jobWithinDelayKeepsSpinning();
    void stopWithoutSpinEmitsNothing();
    void wantedEnabledState();
    void downloadsSpinIt();
    void sharedImageCacheSpinsIt();

private:
    static void connectJob(SyncButton &button, Job &job);

    TestHome m_home;
    StandInService m_service;
};

void TestSyncButton::initTestCase()
{
    AccessToken::setKeyringTimeout(500);
    PictureTestKit::setUp();
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestSyncButton::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestSyncButton::cleanupTestCase()
{
    m_service.stop();
}

void TestSyncButton::connectJob(SyncButton &button, Job &job)
{
    QObject::connect(&job, &Job::downloadingStarted, &button, &SyncButton::enterAnimation);
    QObject::connect(&job, &Job::downloadingFinished, &button, &SyncButton::exitAnimation);
}

void TestSyncButton::idleLook()
{
    SyncButton button;
    QCOMPARE(button.minimumSize(), QSize(26, 26));
    QVERIFY(!button.isAnimating());
    QVERIFY(button.isEnabled());
    QCOMPARE(button.normalPixmap().size(), QSize(26, 26));
    // The refresh glyph sits on a transparent circle: ink in the middle, none at the corner.
    QVERIFY(PictureTestKit::alphaAt(button.normalPixmap(), 0, 0) == 0);
    QVERIFY(!PictureTestKit::inkBounds(button.normalPixmap()).isEmpty());
    QCOMPARE(button.styleSheet(),
             ClickableLabel::styleTemplate().arg("#ff000000", "none", QString()));
}

void TestSyncButton::twoRequestsOneSpin()
{
    QVERIFY(m_service.script("GET", "/denied", [] {
        Reply r = Reply::withJson(401, QJsonObject());
        r.delayMs = 300;
        return r;
    }()));
    QVERIFY(m_service.script("GET", "/fine", [] {
        Reply r = Reply::withJson(200, QJsonObject());
        r.delayMs = 500;
        return r;
    }()));
    SyncButton button;
    button.show();
    PathGet denied("/denied"), fine("/fine");
    SyncButton::watchApi(&button, &denied);
    SyncButton::watchApi(&button, &fine);
    QSignalSpy started(&button, &SyncButton::started);
    QSignalSpy finished(&button, &SyncButton::finished);
    QElapsedTimer lastEnd;
    connect(&fine, &BaseAPI::finished, this, [&] { lastEnd.start(); });

    denied.sendRequest();
    fine.sendRequest();
    QCOMPARE(started.count(), 1);
    QVERIFY(button.isAnimating());
    QVERIFY(!button.isEnabled());

    // The frames turn every 50 ms while the requests run.
    const qint64 firstFrame = button.normalPixmap().cacheKey();
    const int firstAngle = button.angle();
    QTRY_VERIFY_WITH_TIMEOUT(button.angle() != firstAngle, 450);
    QVERIFY(button.normalPixmap().cacheKey() != firstFrame);
    QCOMPARE(button.angle() % SyncButton::angleStep, 0);

    QVERIFY(finished.wait(3000));
    const qint64 idleAfter = lastEnd.elapsed();
    QVERIFY(lastEnd.isValid());
    PictureTestKit::takeWarnings();
    // The stop waits its delay after the last job; how much later it comes is the
    // machine's business, so the upper side is only a figure.
    qInfo("figure: idle %lld ms after the last request", idleAfter);
    QVERIFY2(idleAfter >= SyncButton::stopDelayMs - 5, qPrintable(QString::number(idleAfter)));
    QCOMPARE(denied.statusCode(), 401);
    QVERIFY(!button.isAnimating());
    QVERIFY(button.isEnabled());
    QCOMPARE(button.runningCount(), 0);
    QTest::qWait(SyncButton::stopDelayMs + 50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(started.count(), 1);
}

void TestSyncButton::requestDestroyedWhileRunning()
{
    Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("GET", "/stuck", silent));
    SyncButton button;
    QSignalSpy finished(&button, &SyncButton::finished);
    auto *stuck = new PathGet("/stuck");
    SyncButton::watchApi(&button, stuck);
    stuck->sendRequest();
    QVERIFY(button.isAnimating());
    delete stuck;
    QVERIFY(finished.wait(1000));
    QCOMPARE(finished.count(), 1);
    QVERIFY(button.isEnabled());
}

void TestSyncButton::exitsOfStrangersChangeNothing()
{
    SyncButton button;
    Job running, stranger;
    connectJob(button, running);
    connectJob(button, stranger);
    QSignalSpy finished(&button, &SyncButton::finished);
    emit running.downloadingStarted();
    emit stranger.downloadingFinished();
    QCOMPARE(button.runningCount(), 1);
    QTest::qWait(SyncButton::stopDelayMs * 2);
    QVERIFY(button.isAnimating());

    emit running.downloadingFinished();
    QVERIFY(finished.wait(1000));
    // Nothing runs now: a stray exit schedules no stop and emits nothing.
    emit stranger.downloadingFinished();
    QTest::qWait(SyncButton::stopDelayMs * 2);
    QCOMPARE(finished.count(), 1);
}

void TestSyncButton::oneStopWhenSetEmpties()
{
    SyncButton button;
    Job job;
    connectJob(button, job);
    QSignalSpy finished(&button, &SyncButton::finished);
    emit job.downloadingStarted();
    emit job.downloadingStarted(); // one sender counts once
    QCOMPARE(button.runningCount(), 1);
    emit job.downloadingFinished();
    emit job.downloadingFinished();
    QVERIFY(finished.wait(1000));
    QTest::qWait(SyncButton::stopDelayMs * 2);
    QCOMPARE(finished.count(), 1);
}

void TestSyncButton::jobWithinDelayKeepsSpinning()
{
    SyncButton button;
    Job first, second;
    connectJob(button, first);
    connectJob(button, second);
    QSignalSpy started(&button, &SyncButton::started);
    QSignalSpy finished(&button, &SyncButton::finished);
    emit first.downloadingStarted();
    emit first.downloadingFinished();
    QTest::qWait(SyncButton::stopDelayMs / 2);
    emit second.downloadingStarted();
    QTest::qWait(SyncButton::stopDelayMs * 2);
    QVERIFY(button.isAnimating());
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 0);
    emit second.downloadingFinished();
    QVERIFY(finished.wait(1000));
    QCOMPARE(started.count(), 1);
}

void TestSyncButton::stopWithoutSpinEmitsNothing()
{
    SyncButton button;
    QSignalSpy finished(&button, &SyncButton::finished);
    button.stopAnimation();
    QCOMPARE(finished.count(), 0);

    Job job;
    connectJob(button, job);
    emit job.downloadingStarted();
    button.stopAnimation(); // the owner ends a spin at once
    QCOMPARE(finished.count(), 1);
    QCOMPARE(button.runningCount(), 0);
    emit job.downloadingFinished(); // late: no second finish
    QTest::qWait(SyncButton::stopDelayMs * 2);
    QCOMPARE(finished.count(), 1);
}

void TestSyncButton::wantedEnabledState()
{
    SyncButton button;
    Job job;
    connectJob(button, job);
    emit job.downloadingStarted();
    button.setButtonEnabled(true);
    QVERIFY(!button.isEnabled());
    button.setButtonEnabled(false);
    button.stopAnimation();
    QVERIFY(!button.isEnabled());
    button.setButtonEnabled(true);
    QVERIFY(button.isEnabled());
    emit job.downloadingStarted();
    button.stopAnimation();
    QVERIFY(button.isEnabled());
}

void TestSyncButton::downloadsSpinIt()
{
    SyncButton button;
    Job downloader;
    button.watchDownloads(&downloader);
    button.watchDownloads(nullptr);
    QSignalSpy finished(&button, &SyncButton::finished);
    emit downloader.downloadingStarted();
    QVERIFY(button.isAnimating());
    emit downloader.downloadingFinished();
    QVERIFY(finished.wait(1000));
    QVERIFY(PictureTestKit::takeWarnings().isEmpty());
}

void TestSyncButton::sharedImageCacheSpinsIt()
{
    SyncButton button;
    ImageDownloader *cache = Globals::instance()->imageDownloader();
    QSignalSpy finished(&button, &SyncButton::finished);
    emit cache->downloadingStarted();
    QVERIFY(button.isAnimating());
    emit cache->downloadingFinished();
    QVERIFY(finished.wait(1000));
    QVERIFY(!button.isAnimating());
}

TAVO_TEST_MAIN(TestSyncButton)
#include "tst_syncbutton.moc"

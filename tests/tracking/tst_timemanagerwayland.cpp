// The time manager in a Wayland session: each screenshot moment captures through the
// fake plug-in on a worker thread, and the row reaches the outbox only once the
// worker has answered. The plug-in is missing at first and copied beside the test
// later, as the loader keeps a plug-in once it has loaded one.
#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/pipewirecaptureinterface.h"
#include "app/waylandcapture.h"
#include "settings/options.h"
#include "tracking/actionqueue.h"
#include "tracking/timemanager.h"
#include "tracking/trackingclock.h"

#include "outboxtestkit.h"
#include "testhome.h"
#include "timemanagertestkit.h"

#include <QDir>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include "testmain.h"

#include <atomic>

using namespace OutboxTestKit;
using namespace TimeManagerTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");

// The order of grabs and stored rows. The grab is written on the worker while the
// GUI thread waits for it, and read after the worker has finished.
struct GrabProbe
{
    std::atomic<int> step{0};
    int grabs = 0;
    int grabStep = -1;
    QThread *thread = nullptr;
    QList<QPair<int, int>> storedSteps; // (step, type) of each row as it is stored
};
GrabProbe probe;

void onGrab()
{
    ++probe.grabs;
    probe.grabStep = ++probe.step;
    probe.thread = QThread::currentThread();
}

int newestStoredType()
{
    QSqlQuery q(CacheStorage::instance()->database());
    if (!q.exec(QStringLiteral("select type from actions order by id desc limit 1")) || !q.next())
        return -1;
    return q.value(0).toInt();
}
} // namespace

class TestTimeManagerWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(tavo_assets);
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
        QCOMPARE(qgetenv("XDG_SESSION_TYPE"), QByteArray("wayland"));
        Globals::instance()->setWayland(true);
        Globals::instance()->options()->setScreensInterval(60);
        QFile::remove(installedPlugin());
        QVERIFY(!QFile::exists(installedPlugin()));
    }
    void cleanup() { closeUserDatabase(); }
    void cleanupTestCase()
    {
        QFile::remove(installedPlugin());
        Globals::instance()->shutdown();
    }

    // Each screenshot moment warns and queues nothing; the run's other rows go on.
    void withoutPluginNoScreenshotIsQueued()
    {
        AcceptingRun run(alice);
        const QDateTime t0 = run.clock.wall;
        QVERIFY(run.tm.startTimer(0, t0));
        QTest::ignoreMessage(QtWarningMsg, "Screenshot::takeScreenShotWayland ERROR");
        QTest::ignoreMessage(QtWarningMsg, "Screenshot::takeScreenShotWayland ERROR");
        tick(&run.tm, &run.clock, 130);
        run.tm.stopTimer();
        QTRY_COMPARE(storedActions(), 0);
        QCOMPARE(typesOf(run.sent),
                 (QList<int>{ACTION_START, ACTION_ACTIVITY, ACTION_ACTIVITY, ACTION_STOP}));
        QCOMPARE(run.sent.last().value.toMap().value("dtaEnd").toDateTime(), t0.addSecs(130));
    }

    void screenshotIsQueuedAfterTheWorker()
    {
        QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/lib"));
        QVERIFY(QFile::copy(QStringLiteral(FAKE_PIPEWIRE), installedPlugin()));
        QObject *plugin = dynamic_cast<QObject *>(WaylandCapture::interface());
        QVERIFY(plugin);
        plugin->setProperty("grabHook", QVariant::fromValue(quintptr(&onGrab)));

        AcceptingRun run(alice);
        QSignalSpy grabbed(&run.tm, &TimeManager::screenshotGrabbed);
        connect(
            run.tm.actionQueue(), &ActionQueue::dataToSend, this,
            [] { probe.storedSteps << qMakePair(int(++probe.step), newestStoredType()); },
            Qt::DirectConnection);
        const QDateTime t0 = run.clock.wall;
        QVERIFY(run.tm.startTimer(0, t0));
        tick(&run.tm, &run.clock, 59);
        QCOMPARE(probe.grabs, 0);
        tick(&run.tm, &run.clock);
        QCOMPARE(probe.grabs, 1);
        QVERIFY(probe.thread);
        QVERIFY(probe.thread != QThread::currentThread());
        // Nothing of the screenshot was stored before the worker grabbed; its row
        // came after.
        int screenshotStep = -1;
        for (const auto &stored : qAsConst(probe.storedSteps)) {
            if (stored.second == ACTION_SCREENSHOT) {
                QCOMPARE(screenshotStep, -1);
                screenshotStep = stored.first;
            }
        }
        QVERIFY(probe.grabStep > 0);
        QVERIFY2(
            screenshotStep > probe.grabStep,
            qPrintable(
                QStringLiteral("row at %1, grab at %2").arg(screenshotStep).arg(probe.grabStep)));
        QCOMPARE(grabbed.count(), 1);
        run.tm.stopTimer();
        QTRY_COMPARE(storedActions(), 0);
        plugin->setProperty("grabHook", QVariant());

        const QList<int> types = typesOf(run.sent);
        QCOMPARE(types.count(ACTION_SCREENSHOT), 1);
        QCOMPARE(types.first(), int(ACTION_START));
        QCOMPARE(types.last(), int(ACTION_STOP));
        const QVariantMap row = run.sent.at(types.indexOf(ACTION_SCREENSHOT)).value.toMap();
        QCOMPARE(row.value("dateTime").toDateTime(), t0.addSecs(60));
        // The plug-in's picture: a red first band over a white lower half.
        const QImage jpeg = QImage::fromData(row.value("screenshot").toByteArray(), "JPEG");
        QCOMPARE(jpeg.size(), QSize(854, 480));
        QVERIFY(qRed(jpeg.pixel(50, 100)) > 200 && qGreen(jpeg.pixel(50, 100)) < 60);
        QVERIFY(qGreen(jpeg.pixel(700, 400)) > 200);
    }

private:
    static QString installedPlugin()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/lib/") +
               QFileInfo(QStringLiteral(FAKE_PIPEWIRE)).fileName();
    }
};

TAVO_TEST_MAIN(TestTimeManagerWayland)
#include "tst_timemanagerwayland.moc"

// The outbox on a disk that fails under it: full, read-only, damaged or locked by
// another process. Tracking goes on, each action reaches the stand-in once, and the
// log says why.
#include "api/apiconstants.h"
#include "api/baseapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/userdatabasenotice.h"
#include "model/timer.h"
#include "tracking/actionqueue.h"
#include "tracking/screenshot.h"

#include "outboxtestkit.h"
#include "smalldisk.h"
#include "standinservice.h"
#include "testhome.h"

#include "processrunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include "testmain.h"

using namespace OutboxTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");

// A sqlite3 shell that holds the file's exclusive lock until it goes.
class LockingShell
{
public:
    bool lock(const QString &file)
    {
        m_shell.start(QStringLiteral("sqlite3"), {file});
        if (!m_shell.waitForStarted())
            return false;
        m_shell.write("PRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\n"
                      "INSERT INTO cache (type, mykey) VALUES (0, 'held');\n");
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            if (sqlite(file, QStringLiteral("select count(*) from cache")).startsWith('<'))
                return true;
            QTest::qWait(20);
        }
        return false;
    }
    ~LockingShell()
    {
        if (m_shell.state() == QProcess::NotRunning)
            return;
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(3000)) {
            m_shell.kill();
            m_shell.waitForFinished(3000);
        }
    }

private:
    QProcess m_shell;
};

// The numbered action a ledger entry stands for.
QStringList keysOf(const QJsonArray &entries)
{
    QStringList keys;
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        const QJsonObject body = e.value("body").toObject();
        const QString kind = e.value("kind").toString();
        if (kind == QLatin1String("activity"))
            keys << QStringLiteral("a%1").arg(body.value("keyboard_keystrokes").toInt());
        else
            keys << kind;
    }
    return keys;
}
int storedRows()
{
    QSqlQuery q(CacheStorage::instance()->database());
    if (!q.exec(QStringLiteral("select count(*) from actions")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// A screenshot whose picture takes `bytes` that do not compress.
Screenshot bigScreenshot(int bytes)
{
    QByteArray jpeg(bytes, 0);
    QRandomGenerator random(7);
    for (char &c : jpeg)
        c = char(random.bounded(256));
    Screenshot s;
    s.fromVariantMap({{"dateTime", QDateTime::currentDateTimeUtc()},
                      {"screenshot", jpeg},
                      {"mimetype", Screenshot::jpegMimeType},
                      {"isInstant", false},
                      {"idOwner", 77}});
    return s;
}

// Each entry's timer: a start's own new one, else the one it was sent with.
QList<int> timersOf(const QJsonArray &entries)
{
    QList<int> timers;
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        timers << (e.value("kind").toString() == QLatin1String("start")
                       ? e.value("created").toInt()
                       : e.value("idTimer").toInt());
    }
    return timers;
}
} // namespace

class TestOutboxDiskFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void fullDiskSendsEachActionOnce();
    void diskFillsWhileTracking_data();
    void diskFillsWhileTracking();
    void fullDiskAtStartUp();
    void damagedDatabase_data();
    void damagedDatabase();

private:
    std::unique_ptr<ActionQueue> makeQueue();

    std::unique_ptr<TestHome> m_home;
    StandInService m_service;
    QList<int> m_delays;
};

void TestOutboxDiskFaults::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
}

void TestOutboxDiskFaults::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(m_service.trackingConfig());
    m_home = std::make_unique<TestHome>();
    Globals::instance()->failedTimerIds().clear();
    m_delays.clear();
}

void TestOutboxDiskFaults::cleanup()
{
    closeUserDatabase();
    m_home.reset();
}

void TestOutboxDiskFaults::cleanupTestCase()
{
    m_service.stop();
    BaseAPI::releaseNetworkManager();
    Globals::instance()->shutdown();
}

std::unique_ptr<ActionQueue> TestOutboxDiskFaults::makeQueue()
{
    auto queue = std::make_unique<ActionQueue>();
    queue->setRetryDelays(2, 16);
    queue->setRetryObserver([this](int ms) { m_delays << ms; });
    return queue;
}

// The service takes each row, but its removal cannot be written: the rest is sent
// all the same, no row goes twice, and the removals follow once there is room.
void TestOutboxDiskFaults::fullDiskSendsEachActionOnce()
{
    SmallDisk disk(m_home->appDataDir(), 512);
    if (!disk.isMounted())
        QSKIP("a tmpfs cannot be mounted here");
    openUserDatabase(alice);
    QVERIFY(CacheStorage::instance()->isOpen());
    QVERIFY(!CacheStorage::instance()->isInMemory());
    LogCapture log;
    {
        auto queue = makeQueue();
        Timer timer;
        timer.setDtaStart(QDateTime::currentDateTimeUtc());
        QVERIFY(queue->addStartAction(&timer));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(
                queue->addActivityAction(timer.dtaStart().addSecs(60 * n), 1, 1, n, 1, 1, 1, 1, 1));
        timer.setDtaEnd(timer.dtaStart().addSecs(300));
        QVERIFY(queue->addStopAction(&timer));
        QCOMPARE(storedRows(), 5);
        QVERIFY(disk.fill());

        QVERIFY(waitQueueEmpty(queue.get(), 10000));
        QCOMPARE(keysOf(m_service.trackingLedger()),
                 (QStringList{"start", "a1", "a2", "a3", "stop"}));
        QVERIFY(queue->unremovedCount() >= 1);
        QVERIFY2(log.count(QStringLiteral("database or disk is full")) >= 1,
                 qPrintable(log.text()));

        disk.unfill();
        QTRY_COMPARE(queue->unremovedCount(), 0);
        QCOMPARE(storedRows(), 0);
        QVERIFY(waitQueueEmpty(queue.get(), 10000));
    }
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(keysOf(entries), (QStringList{"start", "a1", "a2", "a3", "stop"}));
    const int created = entries.at(0).toObject().value("created").toInt();
    QVERIFY(created > 0);
    QCOMPARE(timersOf(entries), (QList<int>{created, created, created, created, created}));
    closeUserDatabase();
}

void TestOutboxDiskFaults::diskFillsWhileTracking_data()
{
    QTest::addColumn<qint64>("leave"); // bytes left free
    QTest::addColumn<int>("shotBytes");
    QTest::addColumn<QString>("failing"); // how the first unstored action fails

    // Either way the row fits in SQLite's cache, and writing it out at the commit fails.
    QTest::newRow("not one byte left") << qint64(0) << 2048 << "insert rolled back";
    QTest::newRow("room for part of the commit")
        << qint64(64 * 1024) << 400 * 1024 << "insert rolled back";
}

// A run stored and sent, then the disk fills: its screenshot, activity and stop, and a
// whole second run, are held in memory and each reaches the service once, in order. The
// user is told once; once there is room again nothing is sent twice.
void TestOutboxDiskFaults::diskFillsWhileTracking()
{
    QFETCH(qint64, leave);
    QFETCH(int, shotBytes);
    QFETCH(QString, failing);
    SmallDisk disk(m_home->appDataDir(), 3 * 1024);
    if (!disk.isMounted())
        QSKIP("a tmpfs cannot be mounted here");
    openUserDatabase(alice);
    QVERIFY(!CacheStorage::instance()->isInMemory());
    LogCapture log;
    QSignalSpy told(UserDatabaseNotice::instance(), &UserDatabaseNotice::actionsNotStored);
    auto queue = makeQueue();
    Timer timer;
    timer.setDtaStart(QDateTime::currentDateTimeUtc());
    QVERIFY(queue->addStartAction(&timer));
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    QCOMPARE(storedRows(), 0);

    QVERIFY(disk.fill(leave));
    QVERIFY(queue->addScreenshotAction(bigScreenshot(shotBytes)));
    QVERIFY(queue->addActivityAction(timer.dtaStart().addSecs(60), 1, 1, 1, 1, 1, 1, 1, 1));
    timer.setDtaEnd(timer.dtaStart().addSecs(90));
    QVERIFY(queue->addStopAction(&timer));
    QVERIFY(queue->heldCount() >= 1);
    // Sent while the second run is recorded: a start from memory, its rows behind it.
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    Timer second;
    second.setDtaStart(timer.dtaEnd().addSecs(10));
    QVERIFY(queue->addStartAction(&second));
    QCoreApplication::processEvents();
    QVERIFY(queue->addActivityAction(second.dtaStart().addSecs(60), 1, 1, 2, 1, 1, 1, 1, 1));
    second.setDtaEnd(second.dtaStart().addSecs(90));
    QVERIFY(queue->addStopAction(&second));
    QVERIFY(waitQueueEmpty(queue.get(), 10000));

    const QStringList expected{"start", "screenshot", "a1", "stop", "start", "a2", "stop"};
    QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(keysOf(entries), expected);
    const int first = entries.at(0).toObject().value("created").toInt();
    const int next = entries.at(4).toObject().value("created").toInt();
    QVERIFY(first > 0 && next > 0 && first != next);
    QCOMPARE(timersOf(entries), (QList<int>{first, first, first, first, next, next, next}));
    QCOMPARE(told.count(), 1);
    QCOMPARE(queue->heldCount(), 0);
    QVERIFY2(log.count(failing) >= 1, qPrintable(log.text()));
    QVERIFY(log.count(QStringLiteral("held in memory")) >= 1);

    // Room again: the store retries find nothing left, and nothing goes twice.
    disk.unfill();
    QTest::qWait(100);
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    QCOMPARE(storedRows(), 0);
    queue.reset();
    closeUserDatabase();
    openUserDatabase(alice);
    queue = makeQueue();
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    QCOMPARE(keysOf(m_service.trackingLedger()), expected);
    QCOMPARE(told.count(), 1);
    queue.reset();
    closeUserDatabase();
}

// Started on a full disk with a run waiting in the file: the file cannot be opened for
// writing, so this session tracks in memory (the user is told once) and sends what it
// tracks; the waiting run stays in the file and is sent by the next start with room.
void TestOutboxDiskFaults::fullDiskAtStartUp()
{
    SmallDisk disk(m_home->appDataDir(), 1024);
    if (!disk.isMounted())
        QSKIP("a tmpfs cannot be mounted here");
    openUserDatabase(alice);
    Timer timer;
    timer.setDtaStart(QDateTime::currentDateTimeUtc().addSecs(-600));
    timer.setDtaEnd(timer.dtaStart().addSecs(60));
    {
        // Ends before its first send: the rows wait in the file.
        auto queue = makeQueue();
        QVERIFY(queue->addStartAction(&timer));
        QVERIFY(queue->addStopAction(&timer));
    }
    closeUserDatabase();
    QVERIFY(disk.fill());

    LogCapture log;
    QSignalSpy notOnDisk(UserDatabaseNotice::instance(), &UserDatabaseNotice::notOnDisk);
    openUserDatabase(alice);
    QVERIFY(CacheStorage::instance()->isOpen());
    QCOMPARE(notOnDisk.count(), CacheStorage::instance()->isInMemory() ? 1 : 0);
    auto queue = makeQueue();
    Timer next;
    next.setDtaStart(QDateTime::currentDateTimeUtc());
    QVERIFY(queue->addStartAction(&next));
    next.setDtaEnd(next.dtaStart().addSecs(30));
    QVERIFY(queue->addStopAction(&next));
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    queue.reset();
    closeUserDatabase();
    QCOMPARE(m_service.trackingLedger().size() % 2, 0);

    disk.unfill();
    openUserDatabase(alice);
    QVERIFY(!CacheStorage::instance()->isInMemory());
    queue = makeQueue();
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(keysOf(entries), (QStringList{"start", "stop", "start", "stop"}));
    QCOMPARE(storedRows(), 0);
    queue.reset();
    closeUserDatabase();
}

void TestOutboxDiskFaults::damagedDatabase_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("movedAside");
    QTest::addColumn<bool>("inMemory");
    QTest::addColumn<QString>("logged"); // SQLite's own words for it

    QTest::newRow("truncated to 100 bytes") << "truncate" << true << false << "malformed";
    QTest::newRow("noise at 8192") << "noise" << true << false << "corrupt";
    QTest::newRow("not a database") << "junk" << true << false << "file is not a database";
    QTest::newRow("read-only mount") << "read-only" << false << true << "SQLite error";
    QTest::newRow("locked by a sqlite3 shell") << "locked" << false << true << "locked";
    QTest::newRow("0 bytes") << "empty" << false << false << "";
    QTest::newRow("folder in its place") << "folder" << false << true << "unable to open";
    QTest::newRow("journal without its database") << "journal" << true << false << "journal";
}

void TestOutboxDiskFaults::damagedDatabase()
{
    QFETCH(QString, damage);
    QFETCH(bool, movedAside);
    QFETCH(bool, inMemory);
    QFETCH(QString, logged);
    const QString dir = m_home->appDataDir();
    const QString file = databaseFile(*m_home, alice);
    std::unique_ptr<SmallDisk> disk;
    if (damage == QLatin1String("read-only")) {
        disk = std::make_unique<SmallDisk>(dir, 1024);
        if (!disk->isMounted())
            QSKIP("a tmpfs cannot be mounted here");
    }

    // A database as the program leaves it: values, a picture, the outbox table.
    openUserDatabase(alice);
    CacheStorage *cache = CacheStorage::instance();
    QVERIFY(cache->isOpen());
    cache->saveSynchronously = true;
    for (int i = 0; i < 8; ++i)
        cache->save(5, QByteArray(3000, char('a' + i)), QString::number(i));
    makeQueue().reset();
    closeUserDatabase();
    QVERIFY(QFileInfo(file).size() > 12288);

    LockingShell shell;
    if (damage == QLatin1String("truncate")) {
        QVERIFY(QFile::resize(file, 100));
    } else if (damage == QLatin1String("noise")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(8192));
        QByteArray noise(4096, 0);
        QRandomGenerator random(34);
        for (char &c : noise)
            c = char(random.bounded(256));
        QCOMPARE(f.write(noise), qint64(4096));
    } else if (damage == QLatin1String("junk")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'j'));
    } else if (damage == QLatin1String("read-only")) {
        QVERIFY(disk->makeReadOnly());
    } else if (damage == QLatin1String("locked")) {
        QVERIFY(shell.lock(file));
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(QFile::resize(file, 0));
    } else if (damage == QLatin1String("folder")) {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
    } else if (damage == QLatin1String("journal")) {
        QVERIFY(QFile::rename(file, file + QStringLiteral("-wal")));
    }
    const qint64 damagedSize = QFileInfo(file).size();

    LogCapture log;
    QSignalSpy notOnDisk(UserDatabaseNotice::instance(), &UserDatabaseNotice::notOnDisk);
    QElapsedTimer clock;
    clock.start();
    openUserDatabase(alice);
    const qint64 openMs = clock.elapsed();
    QVERIFY(cache->isOpen());
    QCOMPARE(cache->isInMemory(), inMemory);
    QCOMPARE(notOnDisk.count(), inMemory ? 1 : 0);
    // Damage is found without waiting on a lock or a retry; grows with the machine's time scale.
    QVERIFY2(openMs < scaledMs(1000), qPrintable(QString::number(openMs)));
    if (!logged.isEmpty())
        QVERIFY2(log.count(logged) >= 1, qPrintable(log.text()));
    QVERIFY2(log.count(QStringLiteral("QSqlError(\"\"")) == 0, qPrintable(log.text()));

    const QStringList aside =
        QDir(dir).entryList({QFileInfo(file).fileName() + QStringLiteral("*.damaged-*")});
    QCOMPARE(!aside.isEmpty(), movedAside);
    if (damage == QLatin1String("truncate")) {
        const QStringList kept =
            QDir(dir).entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(QFileInfo(dir + '/' + kept.first()).size(), damagedSize);
    }
    for (const QString &name : aside)
        QVERIFY2(log.count(name) >= 1, qPrintable(log.text())); // the log says where

    // The page's saves at sign-out, each one short.
    cache->saveSynchronously = false;
    for (int type : {2, 4, 5, 6, 10, 11, 12, 14}) {
        clock.restart();
        cache->save(type, QByteArray(2000, 'v'), QString());
        // A save waits on nothing; the bound grows with the machine's time scale.
        QVERIFY2(clock.elapsed() < scaledMs(250), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(cache->getData(type, QString()).toByteArray(), QByteArray(2000, 'v'));
    }

    auto queue = makeQueue();
    Timer timer;
    timer.setDtaStart(QDateTime::currentDateTimeUtc());
    clock.restart();
    QVERIFY(queue->addStartAction(&timer));
    timer.setDtaEnd(timer.dtaStart().addSecs(60));
    QVERIFY(queue->addStopAction(&timer));
    // Queued without waiting on the disk; grows with the machine's time scale.
    QVERIFY(clock.elapsed() < scaledMs(250));
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    QCOMPARE(keysOf(m_service.trackingLedger()), (QStringList{"start", "stop"}));
    queue.reset();
    closeUserDatabase();
}

TAVO_TEST_MAIN(TestOutboxDiskFaults)
#include "tst_outboxdiskfaults.moc"

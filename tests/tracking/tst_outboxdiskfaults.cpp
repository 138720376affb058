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

#include "outboxtestkit.h"
#include "standinservice.h"
#include "testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using namespace OutboxTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");

bool runs(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small tmpfs over a folder while it lives (mounting needs root).
class SmallDisk
{
public:
    SmallDisk(const QString &dir, int kilobytes) : m_dir(dir)
    {
        QDir().mkpath(dir);
        m_mounted = runs(QStringLiteral("mount"),
                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                          QStringLiteral("size=%1k,mode=0700").arg(kilobytes),
                          QStringLiteral("tmpfs"), dir});
    }
    ~SmallDisk()
    {
        if (m_mounted)
            runs(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir});
    }
    bool isMounted() const { return m_mounted; }
    bool makeReadOnly()
    {
        return runs(QStringLiteral("mount"),
                    {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dir});
    }
    // Writes a file until not one more byte fits.
    bool fill()
    {
        QFile f(filler());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        for (int chunk : {4096, 1}) {
            const QByteArray bytes(chunk, 'f');
            while (f.write(bytes) == chunk) {
            }
        }
        return f.size() > 0;
    }
    void unfill() { QFile::remove(filler()); }

private:
    QString filler() const { return m_dir + QStringLiteral("/filler"); }
    QString m_dir;
    bool m_mounted = false;
};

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

// The service takes each row, but its removal cannot be written: the row is not
// sent again, and once there is room the rest follows.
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
        QVERIFY(disk.fill());

        QTRY_VERIFY(m_delays.size() >= 5);
        QCOMPARE(keysOf(m_service.trackingLedger()), QStringList{"start"});
        QVERIFY2(log.count(QStringLiteral("database or disk is full")) >= 1,
                 qPrintable(log.text()));

        disk.unfill();
        QVERIFY(waitQueueEmpty(queue.get(), 10000));
    }
    const QJsonArray entries = m_service.trackingLedger();
    QCOMPARE(keysOf(entries), (QStringList{"start", "a1", "a2", "a3", "stop"}));
    const int created = entries.at(0).toObject().value("created").toInt();
    for (int i = 1; i < entries.size(); ++i)
        QCOMPARE(entries.at(i).toObject().value("idTimer").toInt(), created);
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
    QVERIFY2(openMs < 1000, qPrintable(QString::number(openMs)));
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
        QVERIFY2(clock.elapsed() < 250, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(cache->getData(type, QString()).toByteArray(), QByteArray(2000, 'v'));
    }

    auto queue = makeQueue();
    Timer timer;
    timer.setDtaStart(QDateTime::currentDateTimeUtc());
    clock.restart();
    QVERIFY(queue->addStartAction(&timer));
    timer.setDtaEnd(timer.dtaStart().addSecs(60));
    QVERIFY(queue->addStopAction(&timer));
    QVERIFY(clock.elapsed() < 250);
    QVERIFY(waitQueueEmpty(queue.get(), 10000));
    QCOMPARE(keysOf(m_service.trackingLedger()), (QStringList{"start", "stop"}));
    queue.reset();
    closeUserDatabase();
}

QTEST_MAIN(TestOutboxDiskFaults)
#include "tst_outboxdiskfaults.moc"

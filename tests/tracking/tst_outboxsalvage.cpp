// A damaged user database: the outbox rows that can still be read are carried into
// the new database, in order and with their ids, before the outbox reads it; the user
// is told once when some could not be read.
#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/userdatabasenotice.h"
#include "tracking/actionqueue.h"
#include "tracking/actionqueuestorage.h"

#include "outboxtestkit.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include "testmain.h"

using namespace OutboxTestKit;

namespace {
const QString alice = QStringLiteral("alice@example.com");
const int pageSize = 4096;
const int activities = 150;

QList<qint64> storedIds()
{
    QList<qint64> ids;
    QSqlQuery q(CacheStorage::instance()->database());
    if (!q.exec(QStringLiteral("select id from actions order by id")))
        return {-1};
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// The pages of a table by their kind ("leaf", "internal", "overflow"), in page order.
QList<int> pagesOf(const QString &file, const QString &table, const QString &kind = QString())
{
    QList<int> pages;
    const QString where =
        kind.isEmpty() ? QString() : QStringLiteral(" and pagetype = '%1'").arg(kind);
    const QString out = sqlite(file, QStringLiteral("select pageno from dbstat where name = '%1'%2 "
                                                    "order by pageno")
                                         .arg(table, where));
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        pages << line.toInt();
    return pages;
}

bool noise(const QString &file, qint64 offset)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset))
        return false;
    QByteArray bytes(pageSize, 0);
    QRandomGenerator random{quint32(offset)};
    for (char &c : bytes)
        c = char(random.bounded(256));
    return f.write(bytes) == pageSize;
}
} // namespace

class TestOutboxSalvage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    }
    void init() { Globals::instance()->failedTimerIds().clear(); }
    void cleanup() { closeUserDatabase(); }
    void cleanupTestCase() { Globals::instance()->shutdown(); }

    void carriedOver_data();
    void carriedOver();
};

void TestOutboxSalvage::carriedOver_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("unreadable"); // -2: some, a number that is known

    QTest::newRow("noise on a cache page") << "cache" << 0;
    QTest::newRow("noise on an outbox page between others") << "leaf" << -2;
    QTest::newRow("noise on the outbox's root page") << "root" << -1;
    QTest::newRow("cut after the outbox") << "cut after" << 0;
    QTest::newRow("cut inside the outbox") << "cut inside" << -1;
    QTest::newRow("noise over the header") << "header" << -1;
}

void TestOutboxSalvage::carriedOver()
{
    QFETCH(QString, damage);
    QFETCH(int, unreadable);
    TestHome home;
    const QString file = databaseFile(home, alice);

    // Cache values, an offline run of many rows, then more cache values behind it.
    openUserDatabase(alice);
    CacheStorage *cache = CacheStorage::instance();
    cache->saveSynchronously = true;
    for (int i = 0; i < 8; ++i)
        cache->save(5, QByteArray(3000, char('a' + i)), QString::number(i));
    QList<qint64> written;
    {
        ActionQueueStorage storage;
        const qint64 run = storage.insertAction(-1, -1, ACTION_START, QVariantMap{{"id", -1}});
        QVERIFY(run > 0);
        written << run;
        for (int n = 1; n <= activities; ++n) {
            QVERIFY(storage.insertAction(
                        -1, run, ACTION_ACTIVITY,
                        QVariantMap{{"keyStrokes", n}, {"pad", QByteArray(120, 'p')}}) == run);
        }
        QVERIFY(storage.insertAction(-1, run, ACTION_STOP, QVariantMap{{"id", -1}}) == run);
    }
    written = storedIds();
    QCOMPARE(written.size(), activities + 2);
    for (int i = 8; i < 16; ++i)
        cache->save(5, QByteArray(3000, char('a' + i)), QString::number(i));
    closeUserDatabase();

    const QList<int> outbox = pagesOf(file, QStringLiteral("actions"));
    const QList<int> leaves = pagesOf(file, QStringLiteral("actions"), QStringLiteral("leaf"));
    const QList<int> cachePages = pagesOf(file, QStringLiteral("cache"));
    QVERIFY(leaves.size() >= 4);
    QVERIFY(!cachePages.isEmpty() && cachePages.last() > outbox.last());
    const int root =
        sqlite(file, "select rootpage from sqlite_master where name = 'actions'").toInt();
    auto offsetOf = [](int page) { return qint64(page - 1) * pageSize; };
    if (damage == QLatin1String("cache"))
        QVERIFY(noise(file, offsetOf(cachePages.last())));
    else if (damage == QLatin1String("leaf"))
        QVERIFY(noise(file, offsetOf(leaves.at(leaves.size() / 2))));
    else if (damage == QLatin1String("root"))
        QVERIFY(noise(file, offsetOf(root)));
    else if (damage == QLatin1String("cut after"))
        QVERIFY(QFile::resize(file, offsetOf(outbox.last() + 1)));
    else if (damage == QLatin1String("cut inside"))
        QVERIFY(QFile::resize(file, offsetOf(leaves.last())));
    else if (damage == QLatin1String("header"))
        QVERIFY(noise(file, 0));

    LogCapture log;
    QSignalSpy told(UserDatabaseNotice::instance(), &UserDatabaseNotice::outboxRowsUnreadable);
    QSignalSpy notOnDisk(UserDatabaseNotice::instance(), &UserDatabaseNotice::notOnDisk);
    openUserDatabase(alice);
    QVERIFY(cache->isOpen());
    QVERIFY(!cache->isInMemory());
    QCOMPARE(notOnDisk.count(), 0);
    QStringList kept = QDir(home.appDataDir())
                           .entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")});
    // Its journal files keep the same name with their own suffix.
    kept = kept.filter(QRegularExpression(QStringLiteral("-\\d+$")));
    QCOMPARE(kept.size(), 1);
    const QString keptPath = home.appDataDir() + QLatin1Char('/') + kept.first();
    QVERIFY2(log.count(keptPath) >= 2, qPrintable(log.text())); // moved, and carried from

    // In order, with their ids, every one of them a row that was written.
    const QList<qint64> carried = storedIds();
    for (int i = 0; i < carried.size(); ++i) {
        QVERIFY(written.contains(carried.at(i)));
        QVERIFY(i == 0 || carried.at(i) > carried.at(i - 1));
    }
    if (unreadable == 0) {
        QVERIFY2(carried == written, qPrintable(log.text()));
        QCOMPARE(told.count(), 0);
    } else {
        QCOMPARE(told.count(), 1);
        const int count = told.first().at(0).toInt();
        QCOMPARE(told.first().at(1).toString(), keptPath);
        if (unreadable == -1) {
            QCOMPARE(count, -1);
        } else {
            QVERIFY(count > 0);
            QCOMPARE(carried.size() + count, written.size());
            // Only the damaged page's rows are missing: the run's start and stop are here.
            QCOMPARE(carried.first(), written.first());
            QCOMPARE(carried.last(), written.last());
        }
    }
    // The damaged file itself is kept as it was left.
    QVERIFY(QFileInfo(keptPath).size() > 0);

    // The outbox sends what was carried, in order, each once.
    QList<Sent> sent;
    {
        ActionQueue queue(std::make_unique<ScriptedSender>(
            &sent, [](const Sent &s, int) { return accepted(s.type == ACTION_START ? 77 : -1); }));
        queue.setRetryDelays(5, 40);
        QVERIFY(waitQueueEmpty(&queue, 10000));
    }
    if (carried.isEmpty() || carried.first() != written.first()) {
        QVERIFY(sent.isEmpty()); // a run without its start has no timer
        return;
    }
    QCOMPARE(sent.size(), carried.size());
    QCOMPARE(sent.first().type, int(ACTION_START));
    QCOMPARE(sent.last().type,
             carried.last() == written.last() ? int(ACTION_STOP) : int(ACTION_ACTIVITY));
    int last = 0;
    for (int i = 1; i < sent.size(); ++i) {
        QCOMPARE(sent.at(i).idTimer, 77);
        if (sent.at(i).type == ACTION_ACTIVITY) {
            const int n = sent.at(i).value.toMap().value("keyStrokes").toInt();
            QVERIFY(n > last);
            last = n;
        }
    }
    QCOMPARE(storedIds(), QList<qint64>{});
}

TAVO_TEST_MAIN(TestOutboxSalvage)
#include "tst_outboxsalvage.moc"

#include "app/globals.h"
#include "app/seeds.h"
#include "app/variantpacking.h"

#include "testhome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>
#include "testmain.h"

namespace {
const QFile::Permissions ownerOnlyDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QFile::Permissions unixMode(const QString &path)
{
    // Qt's "user" bits mirror the owner bits; keep owner, group and other.
    return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// A second connection of our own that looks at the table directly.
class Peek
{
public:
    explicit Peek(const QString &path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        m_db.setDatabaseName(path);
        m_db.open();
    }
    ~Peek()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    }
    int rows(const QString &name)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM settings WHERE name = ?"));
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    bool exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        return q.exec();
    }

private:
    QSqlDatabase m_db;
};
} // namespace

class TestRuntimeDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    }
    void cleanup() { Globals::instance()->closeRuntimeDb(); }
    void cleanupTestCase() { Globals::instance()->shutdown(); }

    void firstStartCreatesPrivateFiles()
    {
        TestHome home;
        Globals *g = Globals::instance();
        QVERIFY(!QFileInfo::exists(home.appDataDir()));
        QVERIFY(g->initRuntimeDb());
        const QString db = home.appDataDir() + QStringLiteral("/runtime.db");
        QVERIFY(QFileInfo::exists(db));
        QCOMPARE(unixMode(home.appDataDir()), ownerOnlyDir);
        QVERIFY(!g->isRestart());
        QVERIFY(!g->runtimeValue(QStringLiteral("isRestart")).isValid());

        g->setRestart(true);
        for (const QString &f : {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")}) {
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
            QCOMPARE(unixMode(f), QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // Files left by an earlier run with wider modes are made private again.
    void earlierFilesMadePrivate()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.appDataDir()));
        const QFile::Permissions wide =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QFile::setPermissions(home.appDataDir(),
                              wide | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        const QString db = home.appDataDir() + QStringLiteral("/runtime.db");
        const QStringList files{db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")};
        for (const QString &f : files) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(QFile::setPermissions(f, wide));
        }
        Globals *g = Globals::instance();
        QVERIFY(g->initRuntimeDb());
        QCOMPARE(unixMode(home.appDataDir()), ownerOnlyDir);
        for (const QString &f : files)
            QCOMPARE(unixMode(f), QFile::ReadOwner | QFile::WriteOwner);
        g->setRestart(true);
        QVERIFY(g->isRestart());
    }

    void restartMarkKeepsOneRow()
    {
        TestHome home;
        Globals *g = Globals::instance();
        QVERIFY(g->initRuntimeDb());
        Peek peek(home.appDataDir() + QStringLiteral("/runtime.db"));
        g->setRestart(true);
        QVERIFY(g->isRestart());
        g->setRestart(true);
        QCOMPARE(peek.rows(QStringLiteral("isRestart")), 1);
        g->setRestart(false);
        QVERIFY(!g->isRestart());
        QCOMPARE(peek.rows(QStringLiteral("isRestart")), 1);

        // Values are stored packed, not readable in the file.
        g->setRuntimeValue(QStringLiteral("other"), QStringLiteral("plain words"));
        QCOMPARE(g->runtimeValue(QStringLiteral("other")).toString(),
                 QStringLiteral("plain words"));
        QFile f(home.appDataDir() + QStringLiteral("/runtime.db-wal"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains(QStringLiteral("plain words").toUtf8()));
    }

    void emptyOrNullValueReadsInvalid_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("NULL") << QVariant(QVariant::ByteArray);
        QTest::newRow("empty blob") << QVariant(QByteArray(""));
        QTest::newRow("packed with another seed") << packVariant(true, Seeds::runtimeDb() ^ 0x1234);
    }
    void emptyOrNullValueReadsInvalid()
    {
        QFETCH(QVariant, stored);
        TestHome home;
        Globals *g = Globals::instance();
        QVERIFY(g->initRuntimeDb());
        Peek peek(home.appDataDir() + QStringLiteral("/runtime.db"));
        QVERIFY(peek.exec(QStringLiteral("INSERT INTO settings (name, value) VALUES (?, ?)"),
                          {QStringLiteral("isRestart"), stored}));
        QVERIFY(!g->isRestart());
    }

    // The data folder cannot exist: a file stands where its parent should be.
    void failedInitReadsFalseAndWritesNothing()
    {
        TestHome home;
        QFile blocker(home.dataDir() + QStringLiteral("/Morvatex"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        Globals *g = Globals::instance();
        const QString path = home.appDataDir() + QStringLiteral("/runtime.db");
        QTest::ignoreMessage(QtDebugMsg, "Globals::initializing runtime db...");
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("false \"%1\"").arg(path)));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^QSqlError\\(")));
        QVERIFY(!g->initRuntimeDb());
        g->setRestart(true);
        QVERIFY(!g->isRestart());
        QVERIFY(!g->runtimeValue(QStringLiteral("isRestart")).isValid());
        QCOMPARE(QFileInfo(blocker.fileName()).size(), 0);
    }

    void closeWithoutOpenOnlyLogs()
    {
        TestHome home;
        QTest::ignoreMessage(QtDebugMsg, "Globals::closing runtime db...");
        Globals::instance()->closeRuntimeDb();
    }

    // Random bytes where the database should be: no crash, reads invalid, the file
    // stays as it was.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QByteArray noise(8192, '\0');
        QRandomGenerator rng(7);
        for (char &c : noise)
            c = char(rng.bounded(256));
        QTest::newRow("random bytes") << noise;
        QTest::newRow("damaged header")
            << QByteArray("SQLite format 3\0", 16) + noise.left(4096 - 16);
    }
    void damagedFile()
    {
        QFETCH(QByteArray, content);
        TestHome home;
        QVERIFY(QDir().mkpath(home.appDataDir()));
        const QString path = home.appDataDir() + QStringLiteral("/runtime.db");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        Globals *g = Globals::instance();
        QVERIFY(!g->initRuntimeDb());
        g->setRestart(true);
        QVERIFY(!g->isRestart());
        g->closeRuntimeDb();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    // A process that ends without shutting Globals down still exits cleanly.
    void exitWithoutShutdownIsClean()
    {
        TestHome home;
        QProcess writer;
        writer.setProcessEnvironment(home.environment());
        writer.start(QStringLiteral(RUNTIMEDB_WRITER), {QStringLiteral("--no-shutdown")});
        QVERIFY(writer.waitForStarted(10000));
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
        writer.write("quit\n");
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
    }

    // "config.ini" may replace a built-in seed; a value it cannot hold as 32 bits
    // leaves the built-in one.
    void seedFromConfig_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<int>("seed");
        QTest::newRow("decimal") << "12345" << true << 12345;
        QTest::newRow("negative") << "-7" << true << -7;
        QTest::newRow("hex") << "0x1f" << true << 31;
        QTest::newRow("top bit set") << "0xdeadbeef" << true << int(0xdeadbeefu);
        QTest::newRow("all bits") << "4294967295" << true << -1;
        QTest::newRow("leading zero is decimal") << "010" << true << 10;
        QTest::newRow("upper-case hex") << "0XFF" << true << 255;
        QTest::newRow("hex without digits") << "0x" << false << 0;
        QTest::newRow("signed hex") << "0x-1" << false << 0;
        QTest::newRow("hex too large") << "0x100000000" << false << 0;
        QTest::newRow("octal prefix") << "0o17" << false << 0;
        QTest::newRow("too large") << "4294967296" << false << 0;
        QTest::newRow("too small") << "-2147483649" << false << 0;
        QTest::newRow("not a number") << "seed" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void seedFromConfig()
    {
        QFETCH(QString, configured);
        QFETCH(bool, replaced);
        QFETCH(int, seed);
        TestHome home;
        Seeds::reload();
        const int builtIn = Seeds::runtimeDb();
        QVERIFY(QDir().mkpath(home.appDataDir()));
        {
            QFile ini(home.appDataDir() + QStringLiteral("/config.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("runtime_seed=" + configured.toUtf8() + "\n");
        }
        Seeds::reload();
        QCOMPARE(Seeds::runtimeDb(), replaced ? seed : builtIn);

        // The store uses the configured seed for its values.
        Globals *g = Globals::instance();
        QVERIFY(g->initRuntimeDb());
        g->setRestart(true);
        QVERIFY(g->isRestart());
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("dbRuntimeConnection")));
        QVERIFY(q.exec(QStringLiteral("SELECT value FROM settings WHERE name = 'isRestart'")));
        QVERIFY(q.next());
        QCOMPARE(unpackVariant(q.value(0), replaced ? seed : builtIn), QVariant(true));
    }

    // The next process of a restart reads the mark while the old one still holds
    // its connection.
    void secondProcessReadsMarkAtOnce()
    {
        TestHome home;
        QProcess writer;
        writer.setProcessEnvironment(home.environment());
        writer.start(QStringLiteral(RUNTIMEDB_WRITER), QStringList());
        QVERIFY(writer.waitForStarted(10000));
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));

        QElapsedTimer t;
        t.start();
        Globals *g = Globals::instance();
        QVERIFY(g->initRuntimeDb());
        const bool restart = g->isRestart();
        const qint64 elapsed = t.elapsed();
        QVERIFY(restart);
        qInfo("mark read in %lld ms beside the writer", elapsed);

        // And the reset is written while the writer still runs.
        g->setRestart(false);
        QVERIFY(!g->isRestart());

        writer.write("quit\n");
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitCode(), 0);
        QVERIFY(!g->isRestart());
    }
};

TAVO_TEST_GUILESS_MAIN(TestRuntimeDb)
#include "tst_runtimedb.moc"

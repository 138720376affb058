#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/privatefiles.h"
#include "app/seeds.h"
#include "app/userdatabasenotice.h"
#include "app/variantpacking.h"
#include "model/user.h"
#include "settings/options.h"

#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include "testmain.h"

#include <csignal>

namespace {
const QString alice = QStringLiteral("alice@example.com");
const QString bob = QStringLiteral("bob@example.com");

void signIn(const QString &email)
{
    Globals::instance()->options()->user()->fromJson(QJsonObject{{QStringLiteral("email"), email}});
}

QString dbPath(const TestHome &home, const QString &email)
{
    return home.appDataDir() + QLatin1Char('/') + email + QStringLiteral(".db");
}

// The sqlite3 program's answer, as a test looks at the file from outside.
QString sqlite(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, sql});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>")
            .arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Collects the messages logged while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QString text() { return s_lines.join(QLatin1Char('\n')); }
    static int count(const QString &needle)
    {
        int n = 0;
        for (const QString &line : s_lines)
            n += line.contains(needle) ? 1 : 0;
        return n;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        s_lines << msg;
    }
    static QStringList s_lines;
    QtMessageHandler m_previous;
};
QStringList LogCapture::s_lines;

QPixmap picture(const QColor &color)
{
    QPixmap p(24, 16);
    p.fill(color);
    return p;
}
} // namespace

class TestCacheStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Morvatex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavo"));
    }
    void cleanup()
    {
        CacheStorage *cache = CacheStorage::instance();
        cache->close();
        cache->saveSynchronously = false;
        signIn(QString());
    }
    void cleanupTestCase() { Globals::instance()->shutdown(); }

    void firstOpenCreatesSchemaOnce()
    {
        TestHome home;
        signIn(alice);
        CacheStorage *cache = CacheStorage::instance();
        {
            LogCapture log;
            cache->init();
            QVERIFY(cache->isOpen());
            QCOMPARE(log.count(QStringLiteral("cache table altered to version\" 1")), 1);
        }
        QSqlQuery q(cache->database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
        q.finish();
        cache->close();

        const QString file = dbPath(home, alice);
        QCOMPARE(sqlite(file, QStringLiteral("pragma user_version")), QStringLiteral("1"));
        QCOMPARE(sqlite(file, QStringLiteral("select name || ':' || type || ':' || \"notnull\" "
                                             "|| ':' || dflt_value from pragma_table_info('cache') "
                                             "where name = 'mykey'")),
                 QStringLiteral("mykey:TEXT:1:''"));
        QCOMPARE(QFileInfo(file).permissions() & 0x0777, QFile::Permissions(0x0600));
        QCOMPARE(QFileInfo(home.appDataDir()).permissions() & 0x0777, QFile::Permissions(0x0700));

        LogCapture again;
        cache->init();
        QVERIFY(cache->isOpen());
        QCOMPARE(again.count(QStringLiteral("altered")), 0);
    }

    void versionZeroFileMigrates()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.appDataDir()));
        const QString file = dbPath(home, alice);
        const QByteArray old =
            packVariant(QStringLiteral("from before"), Seeds::cache()).toByteArray();
        QCOMPARE(sqlite(file, QStringLiteral("create table cache (id INTEGER PRIMARY KEY, "
                                             "type INTEGER NOT NULL, data BLOB); "
                                             "insert into cache (type, data) values (4, x'%1'), "
                                             "(7, x'00');")
                                  .arg(QString::fromLatin1(old.toHex()))),
                 QString());
        QCOMPARE(sqlite(file, QStringLiteral("pragma user_version")), QStringLiteral("0"));

        signIn(alice);
        CacheStorage *cache = CacheStorage::instance();
        cache->init();
        QVERIFY(cache->isOpen());
        QCOMPARE(cache->getData(4, QString()).toString(), QStringLiteral("from before"));
        cache->close();
        QCOMPARE(sqlite(file, QStringLiteral("pragma user_version")), QStringLiteral("1"));
        QCOMPARE(sqlite(file, QStringLiteral("select group_concat(type || '[' || mykey || ']') "
                                             "from cache")),
                 QStringLiteral("4[],7[]"));
    }

    void saveReplacesTheRowOfItsPair()
    {
        TestHome home;
        signIn(alice);
        CacheStorage *cache = CacheStorage::instance();
        cache->init();
        cache->save(5, QVariantList{1, 2}, QStringLiteral("12"));
        cache->save(5, QVariantMap{{QStringLiteral("a"), 3}}, QStringLiteral("12"));
        cache->save(5, QStringLiteral("other"), QStringLiteral("13"));
        cache->save(6, QStringLiteral("other type"), QStringLiteral("12"));
        QCOMPARE(cache->getData(5, QStringLiteral("12")),
                 QVariant(QVariantMap{{QStringLiteral("a"), 3}}));
        QCOMPARE(cache->getData(5, QStringLiteral("13")).toString(), QStringLiteral("other"));
        QCOMPARE(cache->getData(6, QStringLiteral("12")).toString(), QStringLiteral("other type"));
        QVERIFY(!cache->getData(5, QString()).isValid());
        QVERIFY(!cache->getData(14, QStringLiteral("12")).isValid());

        cache->removeData(5, QStringLiteral("13"));
        QVERIFY(!cache->getData(5, QStringLiteral("13")).isValid());
        QCOMPARE(cache->getData(5, QStringLiteral("12")).toMap().value(QStringLiteral("a")), 3);

        // Keys are bound values, never part of the statement.
        const QString nasty = QStringLiteral("x' OR '1'='1");
        cache->save(5, 99, nasty);
        QCOMPARE(cache->getData(5, nasty).toInt(), 99);
        QCOMPARE(cache->getData(5, QStringLiteral("12")).toMap().value(QStringLiteral("a")), 3);
        cache->close();

        QCOMPARE(
            sqlite(dbPath(home, alice),
                   QStringLiteral("select type || '/' || mykey from cache order by type, mykey")),
            QStringLiteral("5/12\n5/x' OR '1'='1\n6/12"));
        // Packed, not readable in the file.
        QCOMPARE(
            sqlite(dbPath(home, alice),
                   QStringLiteral("select count(*) from cache where instr(data, 'other') > 0")),
            QStringLiteral("0"));
    }

    void pictureWriteIsDeferred()
    {
        TestHome home;
        signIn(alice);
        CacheStorage *cache = CacheStorage::instance();
        cache->init();
        for (int type : {9, 16}) {
            cache->save(type, picture(Qt::red), QStringLiteral("3"));
            QVERIFY2(!cache->getData(type, QStringLiteral("3")).isValid(), "written at once");
            QTRY_VERIFY(cache->getData(type, QStringLiteral("3")).isValid());
            QCOMPARE(cache->getData(type, QStringLiteral("3"))
                         .value<QPixmap>()
                         .toImage()
                         .pixelColor(1, 1),
                     QColor(Qt::red));
        }
        // Two deferred saves of one pair land in order.
        cache->save(16, QVariantList{picture(Qt::green)}, QStringLiteral("3"));
        cache->save(16, QVariantList{picture(Qt::blue)}, QStringLiteral("3"));
        QTRY_VERIFY(cache->getData(16, QStringLiteral("3")).toList().size() == 1 &&
                    cache->getData(16, QStringLiteral("3"))
                            .toList()
                            .first()
                            .value<QPixmap>()
                            .toImage()
                            .pixelColor(0, 0) == QColor(Qt::blue));

        cache->saveSynchronously = true;
        cache->save(9, picture(Qt::yellow), QStringLiteral("4"));
        QVERIFY(cache->getData(9, QStringLiteral("4")).isValid());
    }

    // A deferred value still being packed when a synchronous save of its pair comes
    // must not overwrite the newer value afterwards.
    void synchronousSaveWinsOverEarlierDeferred()
    {
        TestHome home;
        signIn(alice);
        CacheStorage *cache = CacheStorage::instance();
        cache->init();
        cache->save(9, picture(Qt::red), QStringLiteral("1"));
        cache->saveSynchronously = true;
        cache->save(9, picture(Qt::green), QStringLiteral("1"));
        QTest::qWait(50);
        QCOMPARE(cache->getData(9, QStringLiteral("1")).value<QPixmap>().toImage().pixelColor(0, 0),
                 QColor(Qt::green));
    }

    void signOutKeepsUsersApart_data()
    {
        QTest::addColumn<bool>("closeFirst");
        QTest::newRow("sign-out closes, then next sign-in") << true;
        QTest::newRow("next sign-in without close") << false;
    }
    void signOutKeepsUsersApart()
    {
        QFETCH(bool, closeFirst);
        TestHome home;
        CacheStorage *cache = CacheStorage::instance();
        signIn(alice);
        cache->init();
        cache->save(16, QVariantList{picture(Qt::red)}, QStringLiteral("1"));
        cache->save(9, picture(Qt::red), QStringLiteral("1"));
        // Sign-out: the flag first, then the main page's last saves and close.
        cache->saveSynchronously = true;
        cache->save(2, QStringLiteral("alice's user"), QStringLiteral("uid"));
        if (closeFirst)
            cache->close();
        signIn(bob);
        cache->init();
        QVERIFY(cache->isOpen());
        QVERIFY(!cache->saveSynchronously);
        QTest::qWait(100); // let any late write arrive
        QVERIFY(!cache->getData(16, QStringLiteral("1")).isValid());
        QVERIFY(!cache->getData(9, QStringLiteral("1")).isValid());
        QVERIFY(!cache->getData(2, QStringLiteral("uid")).isValid());
        cache->close();

        QCOMPARE(sqlite(dbPath(home, bob), QStringLiteral("select count(*) from cache")),
                 QStringLiteral("0"));
        QCOMPARE(
            sqlite(dbPath(home, alice), QStringLiteral("select group_concat(type, ',') from "
                                                       "(select type from cache order by type)")),
            QStringLiteral("2,9,16"));
    }

    // A deferred save made while no database is open belongs to none: the next
    // user's file never receives it.
    void deferredSaveWhileClosedIsDropped()
    {
        TestHome home;
        CacheStorage *cache = CacheStorage::instance();
        signIn(alice);
        cache->init();
        cache->close();
        LogCapture log;
        cache->save(16, QVariantList{picture(Qt::red)}, QStringLiteral("1"));
        signIn(bob);
        cache->init();
        QTRY_COMPARE(log.count(QStringLiteral("dropped")), 1);
        QVERIFY(!cache->getData(16, QStringLiteral("1")).isValid());
        cache->close();
        QCOMPARE(sqlite(dbPath(home, alice), QStringLiteral("select count(*) from cache")),
                 QStringLiteral("0"));
        QCOMPARE(sqlite(dbPath(home, bob), QStringLiteral("select count(*) from cache")),
                 QStringLiteral("0"));
    }

    void closedStoreDropsSavesAndReadsNothing()
    {
        TestHome home;
        CacheStorage *cache = CacheStorage::instance();
        signIn(alice);
        cache->init();
        cache->save(4, 1, QString());
        cache->close();
        QVERIFY(!cache->isOpen());
        cache->save(4, 2, QString());
        cache->removeData(4, QString());
        QVERIFY(!cache->getData(4, QString()).isValid());
        cache->init();
        QCOMPARE(cache->getData(4, QString()).toInt(), 1);
    }

    void fallsBackToLastEmail()
    {
        TestHome home;
        CacheStorage *cache = CacheStorage::instance();
        {
            LogCapture log;
            cache->init();
            QVERIFY(!cache->isOpen());
            QCOMPARE(log.count(QStringLiteral("no known user email, can't init db")), 1);
            QVERIFY(!cache->getData(4, QString()).isValid());
        }
        QSettings().setValue(QStringLiteral("Authentication/last_email"), bob);
        cache->init();
        QVERIFY(cache->isOpen());
        QCOMPARE(cache->database().databaseName(), dbPath(home, bob));
    }

    void unusualAddressesMakeSafeNames_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "a.b+c_d-e@x.org"
                               << "a.b+c_d-e@x.org";
        QTest::newRow("slash") << "../../evil@x"
                               << "%2E.%2F..%2Fevil@x";
        QTest::newRow("leading dot") << ".hidden@x"
                                     << "%2Ehidden@x";
        QTest::newRow("percent") << "a%2F@x"
                                 << "a%252F@x";
        QTest::newRow("space and tilde") << "a b~@x"
                                         << "a%20b%7E@x";
        QTest::newRow("non-ascii") << QStringLiteral("j\u00f6rg@x") << "j%C3%B6rg@x";
    }
    void unusualAddressesMakeSafeNames()
    {
        QFETCH(QString, email);
        QFETCH(QString, fileName);
        QCOMPARE(PrivateFiles::fileNamePart(email), fileName);

        TestHome home;
        signIn(email);
        CacheStorage *cache = CacheStorage::instance();
        cache->init();
        QVERIFY(cache->isOpen());
        cache->close();
        QCOMPARE(QDir(home.appDataDir()).entryList(QDir::Files),
                 QStringList{fileName + QStringLiteral(".db")});
    }

    // The file is kept aside, byte for byte, under a timestamped name, and a new
    // database takes its place.
    void fileThatIsNoDatabaseIsMovedAside()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.appDataDir()));
        QFile file(dbPath(home, alice));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray junk(4096, 'j');
        file.write(junk);
        file.close();
        signIn(alice);
        CacheStorage *cache = CacheStorage::instance();
        cache->saveSynchronously = true;
        LogCapture log;
        cache->init();
        QVERIFY(cache->isOpen());
        QVERIFY(!cache->isInMemory());
        QVERIFY(!cache->saveSynchronously);
        QVERIFY2(log.count(QStringLiteral("file is not a database (SQLite error 26)")) >= 1,
                 qPrintable(log.text()));
        const QStringList aside =
            QDir(home.appDataDir()).entryList({alice + QStringLiteral(".db.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(log.count(aside.first()) >= 1);
        QFile kept(home.appDataDir() + QLatin1Char('/') + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), junk);
        cache->save(4, 1, QString());
        QCOMPARE(cache->getData(4, QString()).toInt(), 1);
        cache->close();
        QCOMPARE(sqlite(dbPath(home, alice), QStringLiteral("select count(*) from cache")),
                 QStringLiteral("1"));
    }

    // No file can be opened: values live in memory for the session, and the pages
    // are told once per opening.
    void unopenableFileKeepsValuesInMemory()
    {
        TestHome home;
        QVERIFY(QDir().mkpath(dbPath(home, alice) + QStringLiteral("/inside")));
        signIn(alice);
        CacheStorage *cache = CacheStorage::instance();
        QSignalSpy notOnDisk(UserDatabaseNotice::instance(), &UserDatabaseNotice::notOnDisk);
        LogCapture log;
        cache->init();
        QVERIFY(cache->isOpen());
        QVERIFY(cache->isInMemory());
        QCOMPARE(notOnDisk.count(), 1);
        QVERIFY2(log.count(QStringLiteral("SQLite error 14")) >= 1, qPrintable(log.text()));
        cache->save(4, QStringLiteral("kept"), QString());
        cache->save(9, picture(Qt::red), QStringLiteral("1"));
        QCOMPARE(cache->getData(4, QString()).toString(), QStringLiteral("kept"));
        QTRY_VERIFY(cache->getData(9, QStringLiteral("1")).isValid());
        cache->close();
        QVERIFY(!cache->isInMemory());
        QVERIFY(QFileInfo(dbPath(home, alice)).isDir());
    }

    // A save that returned survives the process being killed right after it.
    void killedProcessKeepsReturnedSaves()
    {
        TestHome home;
        QProcess child;
        child.setProcessEnvironment(home.environment());
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(QStringLiteral(CACHESTORAGE_WRITER), {alice});
        QVERIFY(child.waitForStarted());
        int last = -1;
        bool picture = false;
        QByteArray buffer;
        QElapsedTimer clock;
        clock.start();
        while (last < 40 && clock.elapsed() < 20000) {
            if (!child.canReadLine() && !child.waitForReadyRead(5000))
                break;
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line == "picture")
                    picture = true;
                else if (line.startsWith("saved "))
                    last = line.mid(6).toInt();
            }
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(picture);
        QVERIFY2(last >= 40, qPrintable(QString::number(last)));

        signIn(alice);
        CacheStorage *cache = CacheStorage::instance();
        cache->init();
        QVERIFY(cache->isOpen());
        QVERIFY(cache->getData(9, QStringLiteral("7")).value<QPixmap>().size() == QSize(32, 32));
        for (int i = 0; i <= last; ++i) {
            const QString value = cache->getData(5, QString::number(i)).toString();
            QVERIFY2(value.startsWith(QStringLiteral("value %1 ").arg(i)),
                     qPrintable(QString::number(i)));
        }
    }
};

TAVO_TEST_MAIN(TestCacheStorage)
#include "tst_cachestorage.moc"

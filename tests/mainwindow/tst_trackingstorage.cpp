#include "processrunner.h"
#include "programfixture.h"
#include "programhome.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

namespace {

const QString startPath = "/timers";
const QString stopPath = "/timers/change-dta-end";
const QString user = ProgramFixture::defaultUser();
const QString databaseName = user + ".db";

// The tracking requests the service received, in order: "start" and "stop".
QStringList startsAndStops(StandInService &service)
{
    QStringList kinds;
    for (const StandInService::Received &r : service.received()) {
        if (r.method == "POST" && r.apiPath == startPath)
            kinds << "start";
        else if (r.method == "PUT" && r.apiPath == stopPath)
            kinds << "stop";
    }
    return kinds;
}

// The program's message boxes on screen (InfoDialog, titled like the program; the
// main window's title names the user, the tray icon and the mini bar are "Tavo").
int messageBoxes(QProcess *p)
{
    return ProgramDriver::xdotool({"search", "--all", "--onlyvisible", "--pid",
                                   QString::number(p->processId()), "--name",
                                   "^Tavo Time Tracker$"})
        .split('\n', Qt::SkipEmptyParts)
        .size();
}

// Tickets with long, unlike names, so the cached list spreads the user database over
// more pages than the offsets the damage rows write to.
QJsonArray manyTickets()
{
    QRandomGenerator random(7);
    QJsonArray tickets;
    for (int id = 1; id <= 60; ++id) {
        QString name = QStringLiteral("Ticket %1 ").arg(id);
        while (name.size() < 300)
            name += QString::number(random.generate(), 36) + QLatin1Char(' ');
        tickets.append(QJsonObject{{"id", id},
                                   {"id_project", 1},
                                   {"number", id},
                                   {"name", name},
                                   {"status", "open"},
                                   {"is_open", true},
                                   {"priority_weight", 24},
                                   {"is_bug", false},
                                   {"is_starred", false},
                                   {"unread_events", 0},
                                   {"watchersExclude", QJsonArray()}});
    }
    return tickets;
}

// What a database file holds, read from a private copy of it (reading may add journal
// files beside the file read).
struct FileLayout
{
    int pageSize = 0;
    int pages = 0;
    int outboxRoot = 0; // the first page of the outbox table
    int outboxRows = 0;
    QString check; // "ok", or what quick_check or the reading found wrong
};

FileLayout layoutOf(const QString &file)
{
    FileLayout layout;
    QTemporaryDir dir;
    const QString copy = dir.path() + "/copy.db";
    if (!QFile::copy(file, copy))
        return layout;
    const QString name = "layoutOf";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(copy);
        if (db.open()) {
            QSqlQuery q(db);
            auto value = [&q](const QString &sql) {
                return q.exec(sql) && q.next() ? q.value(0) : QVariant();
            };
            layout.pageSize = value("PRAGMA page_size").toInt();
            layout.pages = value("PRAGMA page_count").toInt();
            layout.outboxRoot =
                value("SELECT rootpage FROM sqlite_master WHERE name = 'actions'").toInt();
            layout.outboxRows = value("SELECT count(*) FROM actions").toInt();
            const QVariant check = value("PRAGMA quick_check");
            layout.check = check.isValid() ? check.toString() : q.lastError().text();
            q.finish();
            db.close();
        } else {
            layout.check = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return layout;
}

// Polls the log until `text` shows after the last line holding `after`.
bool waitForLogAfter(const ProgramHome &home, const QString &after, const QString &text)
{
    QElapsedTimer t;
    t.start();
    do {
        const QString log = home.log();
        const int from = log.lastIndexOf(after);
        if (from >= 0 && log.indexOf(text, from) > from)
            return true;
        QTest::qWait(50);
    } while (t.elapsed() < scaledMs(15000));
    qWarning().noquote() << "no" << text << "after" << after << "in the log:\n" << home.log();
    return false;
}

} // namespace

// The real program when the disk under its data folder fails it: a disk that fills
// while it tracks or is full when it starts, and a database damaged while a stop waits
// in it.
class TestTrackingStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void diskFillsWhileTracking();
    void diskFullAtStartUp();
    void damagedDatabaseKeepsTheWaitingStop_data();
    void damagedDatabaseKeepsTheWaitingStop();
    void unreadableOutboxRowsAreToldOnce();

private:
    // Signs in through the form and starts the timer with the hotkey; on a full disk the
    // log cannot tell when the start's row is done with.
    void signInAndTrack(ProgramHome &home, QProcess *p, bool logWritable = true);
    void toggleTimer(int starts, int stops);
    // Once per run of the test: a data folder whose database holds a stop queued while
    // the service was down, and the settings that go with it.
    void prepareQueuedStop();
    // Puts the prepared database and settings into the home.
    void placeQueuedStop(ProgramHome &home);

    ProgramFixture m_program;
    StandInService &m_service = m_program.service;
    ProgramDriver &m_driver = m_program.driver;
    QTemporaryDir m_queuedStop;
    bool m_queuedStopReady = false;
};

void TestTrackingStorage::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display with a tray (scripts/test.sh)");
    QVERIFY(m_program.startService());
}

void TestTrackingStorage::init()
{
    QVERIFY(m_program.resetService());
}

void TestTrackingStorage::cleanup()
{
    m_program.cleanup();
}

void TestTrackingStorage::signInAndTrack(ProgramHome &home, QProcess *p, bool logWritable)
{
    m_program.signIn(home, p, user);
    if (QTest::currentTestFailed())
        return;
    const QString main = m_driver.windowNamed(p, "Worked today", 10000);
    QVERIFY(!main.isEmpty());
    // A ticket's page makes its ticket the task to track.
    m_program.openFirstTicket(home, main);
    if (QTest::currentTestFailed())
        return;
    toggleTimer(1, 0);
    if (logWritable)
        QVERIFY(home.waitForLog("actions queue finished"));
}

// The start/stop hotkey, then the service has seen `starts` starts and `stops` stops.
void TestTrackingStorage::toggleTimer(int starts, int stops)
{
    ProgramDriver::key("ctrl+alt+w");
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", startPath).size(), starts, scaledMs(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), stops, scaledMs(5000));
}

// Started and sent, then the disk fills: the stop, and a whole second run, reach the
// service once each and in order; the user is told once. A third run, made while the
// service is away as well, is kept until there is room and sent by the next start;
// nothing is sent twice.
void TestTrackingStorage::diskFillsWhileTracking()
{
    ProgramHome home;
    SmallDisk disk(home.home().appDataDir(), 3 * 1024);
    if (!disk.isMounted())
        QSKIP("a tmpfs cannot be mounted here");
    QProcess *p = m_driver.start(home, m_service);
    signInAndTrack(home, p);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(messageBoxes(p), 0);

    QVERIFY(disk.fill());
    toggleTimer(1, 1);
    QTest::qWait(1200); // a stop and a start within a second are one click too many
    if (!QTest::currentTestFailed())
        toggleTimer(2, 1);
    QTest::qWait(1200);
    if (!QTest::currentTestFailed())
        toggleTimer(2, 2);
    QCOMPARE(startsAndStops(m_service), (QStringList{"start", "stop", "start", "stop"}));
    QTRY_COMPARE_WITH_TIMEOUT(messageBoxes(p), 1, scaledMs(5000));

    // A run while the service is away too: held in memory, not sent. There is room again
    // before the end, which stores it, and the next start sends it once; nothing sent
    // before goes again.
    m_service.stop();
    ProgramDriver::key("ctrl+alt+w");
    QTest::qWait(1200);
    ProgramDriver::key("ctrl+alt+w");
    QTest::qWait(500);
    disk.unfill();
    QVERIFY(ProgramDriver::quit(home, p));
    QVERIFY(m_service.start());
    p = m_driver.start(home, m_service);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), 1, scaledMs(15000));
    QVERIFY(waitForLogAfter(home, "sendToApi ACTION_STOP", "actions queue finished"));
    QCOMPARE(startsAndStops(m_service), (QStringList{"start", "stop"}));
    QCOMPARE(messageBoxes(p), 0);
    QVERIFY(ProgramDriver::quit(home, p));
}

// No room for a database at all: the session keeps its data in memory and says so
// once; a run tracked then reaches the service, and the next start, with room again,
// sends nothing of it again.
void TestTrackingStorage::diskFullAtStartUp()
{
    ProgramHome home;
    SmallDisk disk(home.home().appDataDir(), 3 * 1024);
    if (!disk.isMounted())
        QSKIP("a tmpfs cannot be mounted here");
    QProcess *p = m_driver.start(home, m_service);
    // The sizes the driver reads from the log come first; the database is made at the
    // sign-in, long after them.
    QVERIFY(home.waitForLog("Font size:"));
    QVERIFY(disk.fill());
    signInAndTrack(home, p, false);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(messageBoxes(p), 1, scaledMs(5000));
    QTest::qWait(1200);
    toggleTimer(1, 1);
    QCOMPARE(startsAndStops(m_service), (QStringList{"start", "stop"}));
    QCOMPARE(messageBoxes(p), 1);

    disk.unfill();
    QVERIFY(ProgramDriver::quit(home, p));
    const int finished = home.log().count("actions queue finished");
    p = m_driver.start(home, m_service);
    QTRY_VERIFY_WITH_TIMEOUT(home.log().count("actions queue finished") > finished,
                             scaledMs(15000));
    QCOMPARE(startsAndStops(m_service), (QStringList{"start", "stop"}));
    QCOMPARE(messageBoxes(p), 0);
    QVERIFY(ProgramDriver::quit(home, p));
}

void TestTrackingStorage::prepareQueuedStop()
{
    if (m_queuedStopReady)
        return;
    QVERIFY(m_queuedStop.isValid());
    ProgramHome home;
    QVERIFY(m_service.script(
        "GET", "/issues",
        StandInService::Reply::withJson(200, QJsonObject{{"issues", manyTickets()}})));
    QProcess *p = m_driver.start(home, m_service);
    signInAndTrack(home, p);
    if (QTest::currentTestFailed())
        return;
    m_service.stop();
    QVERIFY(ProgramDriver::quit(home, p));
    QVERIFY(home.log().contains("the outbox keeps the rest"));
    QVERIFY(m_service.start());
    QVERIFY(m_service.reset());

    // The whole database is in its file: no journal waits beside it.
    const QString dir = home.home().appDataDir();
    QVERIFY2(!QFile::exists(dir + "/" + databaseName + "-wal"),
             qPrintable(QDir(dir).entryList().join(' ')));
    QVERIFY(QFile::copy(dir + "/" + databaseName, m_queuedStop.filePath(databaseName)));
    QVERIFY(QFile::copy(home.home().settingsFile(), m_queuedStop.filePath("settings.conf")));
    m_queuedStopReady = true;
}

void TestTrackingStorage::placeQueuedStop(ProgramHome &home)
{
    QVERIFY(QDir().mkpath(home.home().appDataDir()));
    QVERIFY(QFile::copy(m_queuedStop.filePath(databaseName),
                        home.home().appDataDir() + "/" + databaseName));
    QFile::remove(home.home().settingsFile());
    QVERIFY(QFile::copy(m_queuedStop.filePath("settings.conf"), home.home().settingsFile()));
}

void TestTrackingStorage::damagedDatabaseKeepsTheWaitingStop_data()
{
    QTest::addColumn<qint64>("noiseAt");  // -1: the file loses its last page instead
    QTest::addColumn<bool>("outboxLost"); // the damage falls on the outbox's own page
    QTest::newRow("noise at 20480") << qint64(20480) << false;
    QTest::newRow("noise at 32768") << qint64(32768) << false;
    QTest::newRow("cut") << qint64(-1) << false;
    // The outbox table is made right after the cache table, on the third page.
    QTest::newRow("noise at 8192, the outbox page") << qint64(8192) << true;
}

// A stop waits in the database, which is then damaged: at the next start the file is
// moved aside, the stop is carried into the new one and reaches the service once. When
// the outbox's own page is lost, the user is told once instead.
void TestTrackingStorage::damagedDatabaseKeepsTheWaitingStop()
{
    QFETCH(qint64, noiseAt);
    QFETCH(bool, outboxLost);
    prepareQueuedStop();
    if (QTest::currentTestFailed())
        return;

    ProgramHome home;
    const QString dir = home.home().appDataDir();
    const QString file = dir + "/" + databaseName;
    placeQueuedStop(home);
    if (QTest::currentTestFailed())
        return;

    const FileLayout before = layoutOf(file);
    QCOMPARE(before.check, QString("ok"));
    QCOMPARE(before.pageSize, 4096);
    QCOMPARE(before.outboxRows, 1);
    QVERIFY2(before.pages * 4096 >= 32768 + 4096, qPrintable(QString::number(before.pages)));
    // Which page the damage falls on, 1 being the first.
    const int page = noiseAt < 0 ? before.pages : int(noiseAt / 4096) + 1;
    QCOMPARE(page == before.outboxRoot, outboxLost);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (noiseAt < 0) {
            QVERIFY(f.resize(f.size() - 4096));
        } else {
            QVERIFY(f.seek(noiseAt));
            QByteArray noise(4096, 0);
            QRandomGenerator random{quint32(noiseAt)};
            for (char &c : noise)
                c = char(random.bounded(256));
            QCOMPARE(f.write(noise), qint64(4096));
        }
    }
    // The damage shows to SQLite's own check, as it must to the program.
    const FileLayout after = layoutOf(file);
    QVERIFY2(after.check != "ok", qPrintable(after.check));

    QProcess *p = m_driver.start(home, m_service);
    if (!outboxLost)
        QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), 1, scaledMs(15000));
    QVERIFY(waitForLogAfter(home, outboxLost ? "CacheStorage: carried" : "sendToApi ACTION_STOP",
                            "actions queue finished"));
    const QStringList kept = QDir(dir).entryList({databaseName + ".damaged-*"}, QDir::Files);
    QVERIFY2(kept.size() == 1, qPrintable(QDir(dir).entryList().join(' ')));
    QVERIFY(home.log().contains("the database is damaged; moved " + file + " aside to " + dir +
                                "/" + kept.first()));
    if (outboxLost) {
        QCOMPARE(startsAndStops(m_service), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(messageBoxes(p), 1, scaledMs(5000));
        QCOMPARE(home.log().count("MainForm: telling the user that some tracked-time actions of " +
                                  dir + "/" + kept.first() + " could not be read"),
                 1);
    } else {
        QCOMPARE(startsAndStops(m_service), QStringList{"stop"});
        QCOMPARE(m_service.received("PUT", stopPath).first().query.queryItemValue("id"),
                 QString("300"));
        QVERIFY(home.log().contains("carried 1 outbox rows of " + dir + "/" + kept.first() +
                                    " into the new database; 0 could not be read"));
        QCOMPARE(messageBoxes(p), 0);
    }
    QVERIFY(ProgramDriver::quit(home, p));
    // The new database is sound and holds nothing more to send.
    const FileLayout end = layoutOf(file);
    QCOMPARE(end.check, QString("ok"));
    QCOMPARE(end.outboxRows, 0);
}

// Many stops wait, over several pages of the outbox, and one page in the middle is
// lost: the rows on either side of it reach the service, and the user is told once how
// many could not be read.
void TestTrackingStorage::unreadableOutboxRowsAreToldOnce()
{
    prepareQueuedStop();
    if (QTest::currentTestFailed())
        return;
    ProgramHome home;
    const QString dir = home.home().appDataDir();
    const QString file = dir + "/" + databaseName;
    placeQueuedStop(home);
    if (QTest::currentTestFailed())
        return;

    // Copies of the program's own stop row wait behind it.
    const int rows = 40;
    int lostPage = 0, lostRows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "outboxRows");
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (int i = 1; i < rows; ++i)
            QVERIFY2(q.exec("INSERT INTO actions (id_start_action, id_timer, type, data) SELECT "
                            "id_start_action, id_timer, type, data FROM actions WHERE id = 1"),
                     qPrintable(q.lastError().text()));
        QVERIFY2(q.exec("SELECT pageno, ncell FROM dbstat WHERE name = 'actions' AND pagetype "
                        "= 'leaf' ORDER BY path"),
                 qPrintable(q.lastError().text()));
        QList<QPair<int, int>> leaves;
        while (q.next())
            leaves.append({q.value(0).toInt(), q.value(1).toInt()});
        q.finish();
        db.close();
        QVERIFY2(leaves.size() >= 3, qPrintable(QString::number(leaves.size())));
        lostPage = leaves.at(leaves.size() / 2).first;
        lostRows = leaves.at(leaves.size() / 2).second;
        qInfo("%d outbox rows on %d pages; page %d with %d rows is lost", rows, int(leaves.size()),
              lostPage, lostRows);
    }
    QSqlDatabase::removeDatabase("outboxRows");
    QVERIFY(!QFile::exists(file + "-wal"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(qint64(lostPage - 1) * 4096));
        QCOMPARE(f.write(QByteArray(4096, char(0x5a))), qint64(4096));
    }

    QProcess *p = m_driver.start(home, m_service);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("PUT", stopPath).size(), rows - lostRows,
                              scaledMs(15000));
    QVERIFY(waitForLogAfter(home, "sendToApi ACTION_STOP", "actions queue finished"));
    const QStringList kept = QDir(dir).entryList({databaseName + ".damaged-*"}, QDir::Files);
    QVERIFY2(kept.size() == 1, qPrintable(QDir(dir).entryList().join(' ')));
    const QString keptFile = dir + "/" + kept.first();
    QVERIFY(home.log().contains(QString("carried %1 outbox rows of %2 into the new database; %3 "
                                        "could not be read")
                                    .arg(rows - lostRows)
                                    .arg(keptFile)
                                    .arg(lostRows)));
    QTRY_COMPARE_WITH_TIMEOUT(messageBoxes(p), 1, scaledMs(5000));
    QCOMPARE(home.log().count(QString("MainForm: telling the user that %1 tracked-time actions of "
                                      "%2 could not be read")
                                  .arg(lostRows)
                                  .arg(keptFile)),
             1);
    QCOMPARE(home.log().count("MainForm: telling the user that"), 1);
    QCOMPARE(m_service.received("PUT", stopPath).size(), rows - lostRows);
    QVERIFY(ProgramDriver::quit(home, p));
}

TAVO_TEST_GUILESS_MAIN(TestTrackingStorage)
#include "tst_trackingstorage.moc"

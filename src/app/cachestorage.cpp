#include "app/cachestorage.h"

#include "app/appconfig.h"
#include "app/globals.h"
#include "app/outboxsalvage.h"
#include "app/privatefiles.h"
#include "app/seeds.h"
#include "app/userdatabasenotice.h"
#include "app/variantpacking.h"
#include "model/user.h"
#include "settings/options.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <memory>

namespace {
const char connectionName[] = "dbUserConnection";
const int schemaVersion = 1;

CacheStorage *s_instance = nullptr;

// Values that carry pictures: PNG encoding is too slow for the GUI thread.
bool isDeferredType(int type)
{
    return type == 9 || type == 16;
}

// A null QString binds as NULL, which never equals the empty key.
QString boundKey(const QString &key)
{
    return key.isNull() ? QStringLiteral("") : key;
}

// SQLite's own words and number, never an empty error.
QString describe(const QSqlError &error)
{
    return QStringLiteral("%1 (SQLite error %2)")
        .arg(error.databaseText().isEmpty() ? error.text() : error.databaseText(),
             error.nativeErrorCode().isEmpty() ? QStringLiteral("?") : error.nativeErrorCode());
}

int primaryCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// SQLITE_CORRUPT and SQLITE_NOTADB: the file is no usable database.
bool isDamage(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == 11 || code == 26;
}

bool isLocked(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == 5 || code == 6;
}

bool run(QSqlQuery &query, const QString &sql, QSqlError *error)
{
    if (query.exec(sql))
        return true;
    *error = query.lastError();
    qWarning().noquote() << QStringLiteral("CacheStorage: \"%1\" failed:").arg(sql)
                         << describe(*error);
    return false;
}

// Keeps a damaged file and its journal files under one timestamped name beside it
// ("<file>.damaged-<stamp>" with "-wal" and "-shm"), so the kept set still opens as one
// database. Answers the kept file's path, or empty when it stayed where it was.
QString moveAside(const QString &path, const char *why)
{
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString kept = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    QString moved;
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString from = path + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        const QString to = kept + QLatin1String(suffix);
        if (QFile::rename(from, to)) {
            qWarning().noquote() << QStringLiteral("CacheStorage: %1; moved %2 aside to %3")
                                        .arg(QLatin1String(why), from, to);
            if (*suffix == 0)
                moved = to;
        } else {
            qWarning().noquote() << QStringLiteral("CacheStorage: %1; %2 could not be moved aside")
                                        .arg(QLatin1String(why), from);
        }
    }
    return moved;
}
} // namespace

// Never destroyed: the orderly end calls shutdownInstance(). After exit() its thread
// and Qt's own static objects are not to be relied on.
CacheStorage *CacheStorage::instance()
{
    static CacheStorage *const storage = new CacheStorage();
    return storage;
}

void CacheStorage::shutdownInstance()
{
    if (s_instance)
        s_instance->shutdown();
}

CacheStorage::CacheStorage()
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("CacheStorage"));
    m_packer = new QObject();
    m_packer->moveToThread(m_thread);
    m_gui = new QObject();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connectionName));
    m_thread->start(QThread::InheritPriority);
    s_instance = this;
}

// Without the application object only the thread is ended; the rest is left to
// the exit of the process.
CacheStorage::~CacheStorage()
{
    if (m_shutDown)
        return;
    if (QCoreApplication::instance()) {
        shutdown();
        return;
    }
    m_thread->quit();
    m_thread->wait();
}

void CacheStorage::shutdown()
{
    if (m_shutDown)
        return;
    close();
    m_shutDown = true;
    m_thread->quit();
    m_thread->wait();
    delete m_packer;
    m_packer = nullptr;
    delete m_thread;
    m_thread = nullptr;
    delete m_gui;
    m_gui = nullptr;
    qDeleteAll(m_pending);
    m_pending.clear();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
}

void CacheStorage::init()
{
    if (m_shutDown)
        return;
    if (m_db.isOpen())
        close();

    QString email = Globals::instance()->options()->user()->email();
    if (email.isEmpty())
        email = QSettings().value(QStringLiteral("Authentication/last_email")).toString();
    if (email.isEmpty()) {
        qInfo() << QStringLiteral("CacheStorage: no known user email, can't init db");
        return;
    }

    const QString dir = AppConfig::dataDir();
    PrivateFiles::ensureDir(dir);
    const QString path = QStringLiteral("%1/%2.db").arg(dir, PrivateFiles::fileNamePart(email));
    // A journal without its database belongs to no file we know.
    if (!QFileInfo::exists(path) && QFileInfo::exists(path + QStringLiteral("-wal")))
        moveAside(path, "a journal without its database");
    Opening opening = openFile(path);
    std::unique_ptr<OutboxSalvage> salvage;
    QString kept;
    if (opening == Opening::Damaged) {
        kept = moveAside(path, "the database is damaged");
        // What the outbox still holds goes into the new file before anything uses it.
        salvage = std::make_unique<OutboxSalvage>();
        salvage->read(kept.isEmpty() ? path : kept);
        opening = openFile(path);
    }
    if (opening != Opening::Opened && !openInMemory())
        return;
    if (salvage && !carryOver(*salvage, kept.isEmpty() ? path : kept))
        return;
    ++m_session;
    saveSynchronously = false;
    if (m_inMemory)
        emit UserDatabaseNotice::instance()->notOnDisk();
}

// Writes the rows read from a damaged file into the database just opened; when the
// file takes none of them, this session keeps them in memory.
bool CacheStorage::carryOver(const OutboxSalvage &salvage, const QString &damaged)
{
    bool written = salvage.writeTo(m_db);
    if (!written && !m_inMemory) {
        m_db.close();
        written = openInMemory() && salvage.writeTo(m_db);
    }
    if (!written) {
        qWarning().noquote() << QStringLiteral("CacheStorage: the %1 outbox rows read from %2 "
                                               "could not be carried over; they stay there")
                                    .arg(salvage.rows().size())
                                    .arg(damaged);
        m_db.close();
        m_inMemory = false;
        return false;
    }
    const int unreadable = salvage.unreadable();
    qInfo().noquote() << QStringLiteral("CacheStorage: carried %1 outbox rows of %2 into the new "
                                        "database; %3 could not be read")
                             .arg(salvage.rows().size())
                             .arg(damaged, unreadable < 0 ? QStringLiteral("an unknown number")
                                                          : QString::number(unreadable));
    if (unreadable != 0)
        emit UserDatabaseNotice::instance()->outboxRowsUnreadable(unreadable, damaged);
    return true;
}

CacheStorage::Opening CacheStorage::openFile(const QString &path)
{
    m_inMemory = false;
    if (!QFileInfo(path).isDir())
        PrivateFiles::restrictFile(path);
    // The GUI thread never waits long for a lock that another process holds.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        qInfo() << false << path;
        qWarning().noquote() << QStringLiteral("CacheStorage: %1 cannot be opened:").arg(path)
                             << describe(m_db.lastError());
        return isDamage(m_db.lastError()) ? Opening::Damaged : Opening::Failed;
    }
    const Opening opening = prepareSchema();
    if (opening != Opening::Opened) {
        qInfo() << false << path;
        m_db.close();
    }
    return opening;
}

// The last resort: tracking goes on, nothing reaches the disk.
bool CacheStorage::openInMemory()
{
    m_db.setConnectOptions(QString());
    m_db.setDatabaseName(QStringLiteral(":memory:"));
    if (!m_db.open() || prepareSchema() != Opening::Opened) {
        qWarning().noquote() << "CacheStorage: not even a database in memory opens:"
                             << describe(m_db.lastError());
        m_db.close();
        return false;
    }
    m_inMemory = true;
    qWarning() << "CacheStorage: no database file could be opened; this session keeps its data "
                  "and tracked time in memory only";
    return true;
}

CacheStorage::Opening CacheStorage::prepareSchema()
{
    QSqlQuery query(m_db);
    QSqlError error;
    auto failed =
        [&] {
            if (isLocked(error))
                qWarning().noquote()
                    << QStringLiteral("CacheStorage: %1 is locked by another process; not waiting "
                                      "for it")
                           .arg(m_db.databaseName());
            return isDamage(error) ? Opening::Damaged : Opening::Failed;
        };
    // A file that is not a database opens lazily and fails here.
    if (!run(query,
             QStringLiteral("CREATE TABLE IF NOT EXISTS cache (id INTEGER PRIMARY KEY, "
                            "type INTEGER NOT NULL, data BLOB, mykey TEXT NOT NULL DEFAULT '')"),
             &error))
        return failed();
    query.finish();
    // FULL: the outbox of tracked time lives in this file, and a save that returned
    // must survive a crash or power loss.
    for (const char *pragma : {"PRAGMA temp_store = MEMORY", "PRAGMA journal_mode = WAL",
                               "PRAGMA locking_mode = EXCLUSIVE", "PRAGMA synchronous = FULL"}) {
        if (!run(query, QLatin1String(pragma), &error))
            return failed();
        query.finish();
    }
    // Damage beyond the first page shows only when every page is read.
    if (!run(query, QStringLiteral("PRAGMA quick_check"), &error))
        return failed();
    if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
        qWarning().noquote() << "CacheStorage: the database is corrupt:"
                             << query.value(0).toString().left(200);
        return Opening::Damaged;
    }
    query.finish();

    int version = 0;
    if (!run(query, QStringLiteral("PRAGMA user_version;"), &error))
        return failed();
    if (query.next())
        version = query.value(0).toInt();
    query.finish();
    if (version <= 0) {
        // Fails on a table created above with the column already; that is expected.
        query.exec(QStringLiteral("ALTER TABLE cache ADD COLUMN mykey TEXT NOT NULL DEFAULT ''"));
        query.finish();
    }
    // Always written: a read-only file or a lock held elsewhere shows now, not at the
    // first save, and the exclusive lock is ours from here on.
    if (!run(query, QStringLiteral("PRAGMA user_version = %1").arg(qMax(version, schemaVersion)),
             &error)) {
        // A full disk still reads: what waits in the outbox is sent, and what cannot be
        // written is held by its writers.
        if (primaryCode(error) == 13 && version >= schemaVersion) {
            qWarning().noquote() << QStringLiteral("CacheStorage: the disk under %1 is full; the "
                                                   "database is read, writes are tried as they "
                                                   "come")
                                        .arg(m_db.databaseName());
            return Opening::Opened;
        }
        return failed();
    }
    query.finish();
    if (version <= 0)
        qInfo() << QStringLiteral("CacheStorage: cache table altered to version") << schemaVersion;
    return Opening::Opened;
}

void CacheStorage::save(int type, const QVariant &data, const QString &key)
{
    if (saveSynchronously || !isDeferredType(type) || m_shutDown) {
        // An earlier deferred value of the same pair must not land after this one.
        if (isDeferredType(type))
            drainPending();
        write(type, packVariant(data, Seeds::cache()), key);
        return;
    }
    auto *job = new Pending;
    job->type = type;
    job->key = key;
    job->value = data;
    job->seed = Seeds::cache();
    job->session = m_session;
    {
        QMutexLocker lock(&m_mutex);
        m_pending.append(job);
    }
    QMetaObject::invokeMethod(
        m_packer, [this, job] { packPending(job); }, Qt::QueuedConnection);
}

// Storage thread.
void CacheStorage::packPending(Pending *job)
{
    const QVariant packed = packVariant(job->value, job->seed);
    job->value = QVariant();
    {
        QMutexLocker lock(&m_mutex);
        job->packed = packed;
        job->ready = true;
    }
    QMetaObject::invokeMethod(
        m_gui, [this] { writeReady(); }, Qt::QueuedConnection);
}

// GUI thread: writes the packed values in the order they were saved.
void CacheStorage::writeReady()
{
    for (;;) {
        Pending *job = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            if (m_pending.isEmpty() || !m_pending.first()->ready)
                return;
            job = m_pending.takeFirst();
        }
        if (job->session == m_session)
            write(job->type, job->packed, job->key);
        else
            qInfo() << QStringLiteral("CacheStorage::saveData type") << job->type
                    << QStringLiteral("dropped: its database was closed");
        delete job;
    }
}

void CacheStorage::drainPending()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending.isEmpty())
            return;
    }
    // Jobs run in order: once this empty one has run, every earlier one is packed.
    QMetaObject::invokeMethod(
        m_packer, [] {}, Qt::BlockingQueuedConnection);
    writeReady();
}

bool CacheStorage::write(int type, const QVariant &packed, const QString &key)
{
    if (!m_db.isOpen()) {
        qDebug() << QStringLiteral("CacheStorage::saveData database not open");
        return false;
    }
    bool ok = m_db.transaction();
    QSqlQuery query(m_db);
    if (ok) {
        query.prepare(QStringLiteral("DELETE FROM cache WHERE type = :type AND mykey = :mykey"));
        query.bindValue(QStringLiteral(":type"), type);
        query.bindValue(QStringLiteral(":mykey"), boundKey(key));
        ok = query.exec();
        query.finish();
    }
    if (ok) {
        query.prepare(
            QStringLiteral("INSERT INTO cache (type, data, mykey) VALUES (:type, :data, :mykey)"));
        query.bindValue(QStringLiteral(":type"), type);
        query.bindValue(QStringLiteral(":data"), packed);
        query.bindValue(QStringLiteral(":mykey"), boundKey(key));
        ok = query.exec();
        query.finish();
    }
    if (ok && m_db.commit()) {
        qInfo() << QStringLiteral("CacheStorage::saveData type") << type
                << QStringLiteral("finished");
        return true;
    }
    qWarning().noquote() << QStringLiteral("CacheStorage::saveData type %1 failed:").arg(type)
                         << describe(query.lastError().isValid() ? query.lastError()
                                                                 : m_db.lastError());
    m_db.rollback();
    return false;
}

QVariant CacheStorage::getData(int type, const QString &key)
{
    if (!m_db.isOpen()) {
        qDebug() << QStringLiteral("CacheStorage::getData database not open");
        return {};
    }
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral("SELECT * FROM cache WHERE type = :type AND mykey = :mykey LIMIT 1"));
    query.bindValue(QStringLiteral(":type"), type);
    query.bindValue(QStringLiteral(":mykey"), boundKey(key));
    if (query.exec() && query.next()) {
        const QVariant value = unpackVariant(query.value(QStringLiteral("data")), Seeds::cache());
        qInfo() << QStringLiteral("CacheStorage::getData type") << type
                << QStringLiteral("finished");
        return value;
    }
    if (query.lastError().isValid())
        qWarning().noquote() << QStringLiteral("CacheStorage::getData type %1 failed:").arg(type)
                             << describe(query.lastError());
    else
        qInfo() << QStringLiteral("CacheStorage::getData type") << type << QStringLiteral("failed");
    return {};
}

void CacheStorage::removeData(int type, const QString &key)
{
    if (!m_db.isOpen()) {
        qDebug() << QStringLiteral("CacheStorage::removeData database not open");
        return;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM cache WHERE type = :type AND mykey = :mykey"));
    query.bindValue(QStringLiteral(":type"), type);
    query.bindValue(QStringLiteral(":mykey"), boundKey(key));
    if (!query.exec()) {
        qWarning().noquote() << QStringLiteral("CacheStorage::removeData type %1 failed:").arg(type)
                             << describe(query.lastError());
        return;
    }
    query.finish();
    qInfo() << QStringLiteral("CacheStorage::removeData type") << type << QStringLiteral(" key ")
            << key << QStringLiteral("finished");
}

void CacheStorage::close()
{
    if (m_shutDown)
        return;
    drainPending();
    if (m_db.isOpen())
        m_db.close();
    m_inMemory = false;
    ++m_session;
}

#include "app/cachestorage.h"

#include "app/appconfig.h"
#include "app/globals.h"
#include "app/privatefiles.h"
#include "app/seeds.h"
#include "app/variantpacking.h"
#include "model/user.h"
#include "settings/options.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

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
} // namespace

CacheStorage *CacheStorage::instance()
{
    static CacheStorage storage;
    return &storage;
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
    PrivateFiles::restrictFile(path);
    m_db.setDatabaseName(path);
    if (!m_db.open() || !prepareSchema()) {
        qInfo() << false << path;
        qInfo() << m_db.lastError();
        m_db.close();
        return;
    }
    ++m_session;
    saveSynchronously = false;
}

bool CacheStorage::prepareSchema()
{
    QSqlQuery query(m_db);
    // A file that is not a database opens lazily and fails here.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS cache (id INTEGER PRIMARY KEY, "
                                   "type INTEGER NOT NULL, data BLOB, "
                                   "mykey TEXT NOT NULL DEFAULT '')")))
        return false;
    query.finish();
    query.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    query.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    // FULL: the outbox of tracked time lives in this file, and a save that returned
    // must survive a crash or power loss.
    query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    query.finish();

    if (query.exec(QStringLiteral("PRAGMA user_version;")) && query.next() &&
        query.value(0).toInt() > 0)
        return true;
    query.finish();
    // Fails on a table created above with the column already; that is expected.
    query.exec(QStringLiteral("ALTER TABLE cache ADD COLUMN mykey TEXT NOT NULL DEFAULT ''"));
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)))
        return false;
    query.finish();
    qInfo() << QStringLiteral("CacheStorage: cache table altered to version") << schemaVersion;
    return true;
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
    qWarning() << QStringLiteral("CacheStorage::saveData type") << type << QStringLiteral("failed:")
               << (query.lastError().isValid() ? query.lastError().text()
                                               : m_db.lastError().text());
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
    query.exec();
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
    ++m_session;
}

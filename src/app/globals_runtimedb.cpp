#include "app/globals.h"

#include "app/appconfig.h"
#include "app/seeds.h"
#include "app/variantpacking.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char connectionName[] = "dbRuntimeConnection";
const char restartName[] = "isRestart";

// The database and its WAL companions inherit the main file's mode, so the file
// is made private before SQLite first touches it.
void makePrivateFile(const QString &path)
{
    AppConfig::makeOwnerOnlyFile(path);
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFile::exists(path + QLatin1String(suffix)))
            AppConfig::makeOwnerOnlyFile(path + QLatin1String(suffix));
    }
}
} // namespace

bool Globals::initRuntimeDb()
{
    qDebug() << "Globals::initializing runtime db...";
    dropRuntimeDb();
    ensurePrivateDataDir();
    const QString path = QStringLiteral("%1/runtime.db").arg(AppConfig::dataDir());
    makePrivateFile(path);

    m_runtimeDb =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connectionName));
    m_runtimeDbAdded = true;
    m_runtimeDb.setDatabaseName(path);
    // A file briefly locked by the other process of a restart is waited on.
    m_runtimeDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!m_runtimeDb.open()) {
        qInfo() << false << path;
        qInfo() << m_runtimeDb.lastError();
        return false;
    }

    QSqlQuery query(m_runtimeDb);
    // Normal locking: the next process of a restart reads the mark while this one
    // still holds its connection.
    query.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    query.exec(QStringLiteral("PRAGMA locking_mode = NORMAL"));
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // A file that is not a database (damaged, or another program's) opens lazily and
    // fails here: report it instead of running on with a store that keeps nothing.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS settings ("
                                   "id INTEGER PRIMARY KEY, name VARCHAR NOT NULL, value BLOB)"))) {
        qInfo() << false << path;
        qInfo() << query.lastError();
        query.finish();
        m_runtimeDb.close();
        return false;
    }
    query.finish();
    return true;
}

void Globals::closeRuntimeDb()
{
    qDebug() << "Globals::closing runtime db...";
    if (m_runtimeDb.isOpen())
        m_runtimeDb.close();
}

void Globals::dropRuntimeDb()
{
    if (!m_runtimeDbAdded)
        return;
    if (m_runtimeDb.isOpen())
        m_runtimeDb.close();
    m_runtimeDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
    m_runtimeDbAdded = false;
}

void Globals::setRuntimeValue(const QString &name, const QVariant &value)
{
    if (!m_runtimeDb.isOpen())
        return;
    QSqlQuery query(m_runtimeDb);
    // One transaction, so a reader never sees the name without its row.
    m_runtimeDb.transaction();
    query.prepare(QStringLiteral("DELETE FROM settings WHERE name = :name"));
    query.bindValue(QStringLiteral(":name"), name);
    bool ok = query.exec();
    query.finish();
    query.prepare(QStringLiteral("INSERT INTO settings (name, value) VALUES (:name, :value)"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":value"), packVariant(value, Seeds::runtimeDb()));
    ok = query.exec() && ok;
    query.finish();
    if (ok)
        m_runtimeDb.commit();
    else
        m_runtimeDb.rollback();
}

QVariant Globals::runtimeValue(const QString &name)
{
    if (!m_runtimeDb.isOpen())
        return {};
    QSqlQuery query(m_runtimeDb);
    query.prepare(QStringLiteral("SELECT * FROM settings WHERE name = :name LIMIT 1"));
    query.bindValue(QStringLiteral(":name"), name);
    if (!query.exec() || !query.next())
        return {};
    return unpackVariant(query.value(QStringLiteral("value")), Seeds::runtimeDb());
}

void Globals::setRestart(bool restart)
{
    setRuntimeValue(QLatin1String(restartName), restart);
}

bool Globals::isRestart()
{
    return runtimeValue(QLatin1String(restartName)).toBool();
}

#include "tracking/actionqueuestorage.h"

#include "app/cachestorage.h"
#include "app/seeds.h"
#include "app/variantpacking.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
bool checked(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    qWarning() << "ActionQueueStorage:" << what << "failed:" << query.lastError().text();
    return false;
}

bool prepared(QSqlQuery &query, const QString &sql, const char *what)
{
    if (query.prepare(sql))
        return true;
    qWarning() << "ActionQueueStorage:" << what << "failed:" << query.lastError().text();
    return false;
}
} // namespace

ActionQueueStorage::ActionQueueStorage()
{
    createTable();
}

QSqlDatabase ActionQueueStorage::database() const
{
    return CacheStorage::instance()->database();
}

QString ActionQueueStorage::createStatement()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS actions (\n"
                          "id INTEGER PRIMARY KEY,\n"
                          "id_start_action INTEGER NOT NULL,\n"
                          "id_timer INTEGER NOT NULL,\n"
                          "type INTEGER NOT NULL,\n"
                          "data BLOB\n"
                          ");");
}

bool ActionQueueStorage::createTable()
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        qWarning() << "ActionQueueStorage: the user's database is not open";
        return false;
    }
    QSqlQuery query(db);
    if (query.exec(createStatement()))
        return true;
    qWarning() << "ActionQueueStorage: create table failed:" << query.lastError().text();
    return false;
}

bool ActionQueueStorage::runInTransaction(const char *what, const std::function<bool()> &work)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        qWarning() << "ActionQueueStorage:" << what << "failed: the user's database is not open";
        return false;
    }
    if (!db.transaction()) {
        qWarning() << "ActionQueueStorage:" << what
                   << "failed to begin a transaction:" << db.lastError().text();
        return false;
    }
    if (work() && db.commit())
        return true;
    if (db.lastError().isValid())
        qWarning() << "ActionQueueStorage:" << what << "rolled back:" << db.lastError().text();
    db.rollback();
    return false;
}

qint64 ActionQueueStorage::insertAction(int idTimer, qint64 idStartAction, int type,
                                        const QVariant &value)
{
    const bool isStart = type == 1;
    const QVariant packed = packVariant(value, Seeds::outbox());
    qint64 runId = -1;
    const bool ok = runInTransaction("insert", [&] {
        QSqlQuery query(database());
        if (!prepared(query,
                      QStringLiteral("INSERT INTO actions (id_start_action, id_timer, type, data)\n"
                                     "VALUES (:id_start_action, :id_timer, :type, :data)"),
                      "insert"))
            return false;
        query.bindValue(QStringLiteral(":id_start_action"), isStart ? qint64(-1) : idStartAction);
        query.bindValue(QStringLiteral(":id_timer"), idTimer);
        query.bindValue(QStringLiteral(":type"), type);
        query.bindValue(QStringLiteral(":data"), packed.toByteArray());
        if (!checked(query, "insert"))
            return false;
        runId = isStart ? markOwnStartAction(query) : idStartAction;
        return !isStart || runId > 0;
    });
    return ok ? runId : -1;
}

qint64 ActionQueueStorage::markOwnStartAction(QSqlQuery &query)
{
    bool ok = false;
    const qint64 id = query.lastInsertId().toLongLong(&ok);
    if (!ok || id <= 0) {
        qWarning() << "ActionQueueStorage: no id for the new start row";
        return -1;
    }
    if (!prepared(query,
                  QStringLiteral("UPDATE actions\nSET id_start_action = :id_start_action\n"
                                 "WHERE id = :id"),
                  "own start id"))
        return -1;
    query.bindValue(QStringLiteral(":id_start_action"), id);
    query.bindValue(QStringLiteral(":id"), id);
    if (!checked(query, "own start id") || query.numRowsAffected() != 1)
        return -1;
    return id;
}

qint64 ActionQueueStorage::oldestAction(int &idTimer, qint64 &idStartAction, int &type,
                                        QVariant &value, qint64 afterId)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        qWarning() << "ActionQueueStorage: read failed: the user's database is not open";
        return readFailed;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!prepared(query,
                  QStringLiteral("SELECT * FROM actions WHERE id > :after ORDER BY ROWID ASC "
                                 "LIMIT 1"),
                  "read"))
        return readFailed;
    query.bindValue(QStringLiteral(":after"), afterId);
    if (!query.exec()) {
        qWarning() << "ActionQueueStorage: read failed:" << query.lastError().text();
        return readFailed;
    }
    if (!query.next()) {
        if (query.lastError().isValid()) {
            qWarning() << "ActionQueueStorage: read failed:" << query.lastError().text();
            return readFailed;
        }
        return noRow;
    }
    const QVariant data = query.value(QStringLiteral("data"));
    type = query.value(QStringLiteral("type")).toInt();
    value = data.isNull() ? QVariant() : unpackVariant(data, Seeds::outbox());
    idTimer = query.value(QStringLiteral("id_timer")).toInt();
    idStartAction = query.value(QStringLiteral("id_start_action")).toLongLong();
    return query.value(QStringLiteral("id")).toLongLong();
}

bool ActionQueueStorage::deleteAction(qint64 id)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        qWarning() << "ActionQueueStorage: delete failed: the user's database is not open";
        return false;
    }
    QSqlQuery query(db);
    if (!prepared(query, QStringLiteral("DELETE FROM actions\nWHERE id = :id"), "delete"))
        return false;
    query.bindValue(QStringLiteral(":id"), id);
    return checked(query, "delete");
}

bool ActionQueueStorage::setRunTimerId(int idTimer, qint64 idStartAction)
{
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        qWarning() << "ActionQueueStorage: fill timer id failed: the user's database is not open";
        return false;
    }
    QSqlQuery query(db);
    if (!prepared(query,
                  QStringLiteral("UPDATE actions\nSET id_timer = :id_timer\n"
                                 "WHERE id_start_action = :id_start_action AND id_timer = -1"),
                  "fill timer id"))
        return false;
    query.bindValue(QStringLiteral(":id_timer"), idTimer);
    query.bindValue(QStringLiteral(":id_start_action"), idStartAction);
    return checked(query, "fill timer id");
}

bool ActionQueueStorage::removeAction(qint64 id, int idTimer, qint64 idStartAction)
{
    return runInTransaction("remove", [&] {
        if (!deleteAction(id))
            return false;
        return idTimer == -1 || idStartAction <= 0 || setRunTimerId(idTimer, idStartAction);
    });
}

bool ActionQueueStorage::isOpen() const
{
    return database().isOpen();
}

int ActionQueueStorage::rowCount()
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return -1;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM actions")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

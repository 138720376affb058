#include "app/outboxsalvage.h"

#include "tracking/actionqueuestorage.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {
const char columns[] = "id, id_start_action, id_timer, type, data";

OutboxSalvage::Row rowOf(const QSqlQuery &query)
{
    OutboxSalvage::Row row;
    row.id = query.value(0).toLongLong();
    row.idStartAction = query.value(1).toLongLong();
    row.idTimer = query.value(2).toLongLong();
    row.type = query.value(3).toLongLong();
    row.data = query.value(4);
    return row;
}

// Reads rows until the end or the first error; answers whether the end was reached.
bool walk(QSqlQuery &query, const QString &sql, QList<OutboxSalvage::Row> *rows)
{
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return false;
    while (query.next())
        rows->append(rowOf(query));
    const bool complete = !query.lastError().isValid();
    if (!complete)
        qWarning().noquote() << "OutboxSalvage: reading stopped:" << query.lastError().text();
    query.finish();
    return complete;
}
} // namespace

// A file cut short reads as malformed from its first page on. A private copy grown
// back to the size its header gives (the lost pages as zeros) reads up to the cut.
static QString grownCopy(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return QString();
    auto word = [&](int at, int bytes) {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | quint8(header.at(at + i));
        return v;
    };
    qint64 pageSize = word(16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const qint64 size = pageSize * word(28, 4);
    if (size <= file.size() || size > (qint64(1) << 32))
        return QString();
    const QString copy = path + QStringLiteral(".salvage");
    QFile::remove(copy);
    if (!QFile::copy(path, copy) || !QFile::resize(copy, size)) {
        QFile::remove(copy);
        return QString();
    }
    return copy;
}

void OutboxSalvage::read(const QString &path)
{
    const QString copy = grownCopy(path);
    // Reading may make journal files beside the file; those that were not there go again.
    const bool hadWal = QFile::exists(path + QStringLiteral("-wal"));
    const bool hadIndex = QFile::exists(path + QStringLiteral("-shm"));
    readFile(copy.isEmpty() ? path : copy);
    if (!hadIndex)
        QFile::remove(path + QStringLiteral("-shm"));
    if (!hadWal)
        QFile::remove(path + QStringLiteral("-wal"));
    if (!copy.isEmpty()) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(copy + QLatin1String(suffix));
    }
}

void OutboxSalvage::readFile(const QString &path)
{
    m_rows.clear();
    m_unreadable = 0;
    const QString name = QStringLiteral("outboxSalvage");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=100"));
        db.setDatabaseName(path);
        if (db.open()) {
            readFrom(db);
            db.close();
        } else {
            qWarning().noquote() << "OutboxSalvage:" << path
                                 << "cannot be opened:" << db.lastError().text();
            m_unreadable = -1;
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void OutboxSalvage::readFrom(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'actions'")) ||
        !query.next()) {
        qWarning().noquote() << "OutboxSalvage: the schema cannot be read:"
                             << query.lastError().text();
        m_unreadable = -1;
        return;
    }
    const bool hasTable = query.value(0).toInt() > 0;
    query.finish();
    if (!hasTable)
        return;

    const QString select = QStringLiteral("SELECT %1 FROM actions").arg(QLatin1String(columns));
    if (walk(query, select + QStringLiteral(" ORDER BY id ASC"), &m_rows))
        return;
    // From the other end down to the damage.
    QList<Row> tail;
    walk(query, select + QStringLiteral(" ORDER BY id DESC"), &tail);
    const qint64 low = m_rows.isEmpty() ? 0 : m_rows.last().id;
    while (!tail.isEmpty() && tail.last().id <= low)
        tail.removeLast();
    std::reverse(tail.begin(), tail.end());
    if (m_rows.isEmpty() || tail.isEmpty() || tail.first().id - low - 1 > maxLookups) {
        // An end of the table, or too much of it, cannot be read: how many is not known.
        m_unreadable = -1;
        m_rows.append(tail);
        return;
    }
    // Ids grow by one per row: each id between the walks is a row, readable or not.
    query.setForwardOnly(true);
    query.prepare(select + QStringLiteral(" WHERE id = :id"));
    for (qint64 id = low + 1; id < tail.first().id; ++id) {
        query.bindValue(QStringLiteral(":id"), id);
        if (!query.exec()) {
            ++m_unreadable;
            continue;
        }
        if (query.next())
            m_rows.append(rowOf(query));
        else if (query.lastError().isValid())
            ++m_unreadable;
        query.finish();
    }
    m_rows.append(tail);
}

bool OutboxSalvage::writeTo(QSqlDatabase db) const
{
    QSqlQuery query(db);
    if (!query.exec(ActionQueueStorage::createStatement())) {
        qWarning().noquote() << "OutboxSalvage: the table cannot be made:"
                             << query.lastError().text();
        return false;
    }
    if (m_rows.isEmpty())
        return true;
    if (!db.transaction()) {
        qWarning().noquote() << "OutboxSalvage: no transaction:" << db.lastError().text();
        return false;
    }
    query.prepare(QStringLiteral("INSERT INTO actions (%1) VALUES (:id, :start, :timer, :type, "
                                 ":data)")
                      .arg(QLatin1String(columns)));
    for (const Row &row : m_rows) {
        query.bindValue(QStringLiteral(":id"), row.id);
        query.bindValue(QStringLiteral(":start"), row.idStartAction);
        query.bindValue(QStringLiteral(":timer"), row.idTimer);
        query.bindValue(QStringLiteral(":type"), row.type);
        query.bindValue(QStringLiteral(":data"), row.data);
        if (!query.exec()) {
            qWarning().noquote() << "OutboxSalvage: a row cannot be written:"
                                 << query.lastError().text();
            query.finish();
            db.rollback();
            return false;
        }
    }
    query.finish();
    if (db.commit())
        return true;
    qWarning().noquote() << "OutboxSalvage: the rows cannot be committed:" << db.lastError().text();
    db.rollback();
    return false;
}

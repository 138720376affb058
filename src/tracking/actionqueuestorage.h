#pragma once

#include <QSqlDatabase>
#include <QVariant>

#include <functional>

class QSqlQuery;

// The outbox's rows in the table `actions` of the signed-in user's database
// (CacheStorage's connection). Values are packed with the outbox's own seed.
// Every statement is checked; a failure is logged and answered, never hidden.
class ActionQueueStorage
{
public:
    // Results of oldestAction besides a row id.
    static constexpr qint64 noRow = -1;
    static constexpr qint64 readFailed = -2;

    ActionQueueStorage();

    // The statement that makes the table when it is missing.
    static QString createStatement();
    bool createTable();
    // Appends one row and answers the run id: for a start (type 1) the new row's
    // id, which also becomes its own id_start_action; else `idStartAction`.
    // -1 when the row was not committed.
    qint64 insertAction(int idTimer, qint64 idStartAction, int type, const QVariant &value);
    // The row with the smallest rowid above `afterId`: its id, with the outputs filled.
    // noRow when there is none and readFailed on a failed read, the outputs untouched
    // either way. A value whose bytes do not unpack (or are NULL) comes back invalid.
    qint64 oldestAction(int &idTimer, qint64 &idStartAction, int &type, QVariant &value,
                        qint64 afterId = 0);
    bool deleteAction(qint64 id);
    // Gives the timer id to every row of the run still holding -1.
    bool setRunTimerId(int idTimer, qint64 idStartAction);
    // Deletes a row and fills its run's waiting rows with `idTimer`, as one
    // transaction. Without a timer id (-1) or a run (0 or less) only the row is deleted.
    bool removeAction(qint64 id, int idTimer, qint64 idStartAction);
    int rowCount();
    bool isOpen() const;

private:
    QSqlDatabase database() const;
    // Reads the query's last insert id and makes it the row's own start id.
    qint64 markOwnStartAction(QSqlQuery &query);
    bool runInTransaction(const char *what, const std::function<bool()> &work);
};

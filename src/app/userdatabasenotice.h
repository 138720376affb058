#pragma once

#include <QObject>

// What the user's database tells the pages, from below the widget layer.
class UserDatabaseNotice : public QObject
{
    Q_OBJECT
public:
    static UserDatabaseNotice *instance();

signals:
    // No database file could be opened: this session's tracked time is sent, but
    // not kept on disk.
    void notOnDisk();
    // An outbox action could not be stored; it is held in memory and sent from there.
    void actionsNotStored();
    // The outbox of a damaged database, moved aside to `movedAside`, had rows that could
    // not be read; `count` is -1 when how many is not known.
    void outboxRowsUnreadable(int count, const QString &movedAside);

private:
    UserDatabaseNotice() = default;
};

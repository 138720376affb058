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

private:
    UserDatabaseNotice() = default;
};

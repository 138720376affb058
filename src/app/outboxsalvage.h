#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The outbox rows that can still be read from a damaged user database, as they are
// stored (values stay packed), in row order. Reading walks the table from both ends
// and then looks up each id between the two walks, so only rows on unreadable pages
// are missed.
class OutboxSalvage
{
public:
    struct Row
    {
        qint64 id = 0;
        qint64 idStartAction = 0;
        qint64 idTimer = -1;
        qint64 type = 0;
        QVariant data;
    };

    // Most ids looked up one by one between the two walks.
    static constexpr int maxLookups = 20000;

    // Reads the file at `path` without writing to it.
    void read(const QString &path);
    const QList<Row> &rows() const { return m_rows; }
    // Rows that could not be read; -1 when how many is not known (the table or the
    // file's schema is unreadable, or an end of the table is).
    int unreadable() const { return m_unreadable; }
    // Creates the table on `db` when missing and writes the rows with their ids, as one
    // transaction.
    bool writeTo(QSqlDatabase db) const;

private:
    void readFile(const QString &path);
    void readFrom(QSqlDatabase db);

    QList<Row> m_rows;
    int m_unreadable = 0;
};

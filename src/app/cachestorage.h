#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class OutboxSalvage;
class QObject;
class QThread;

// The signed-in user's SQLite store "<data folder>/<e-mail>.db": packed values by
// type number and text key in the table `cache`. The same connection carries the
// outbox's own table. All SQL runs on the GUI thread; the storage thread only packs
// the two picture types (9 and 16), whose writes come back to the GUI thread later.
class CacheStorage
{
public:
    static CacheStorage *instance();
    // Closes the store (writing what is pending) and ends the storage thread, before
    // the application object goes. Does nothing when the store was never built.
    static void shutdownInstance();

    // Opens the file of the signed-in user (or of the last e-mail that signed in).
    // A store that is open already is closed first.
    void init();
    void save(int type, const QVariant &data, const QString &key);
    QVariant getData(int type, const QString &key);
    void removeData(int type, const QString &key);
    // Writes the picture values still being packed, then closes the connection.
    void close();
    QSqlDatabase database() const { return m_db; }
    bool isOpen() const { return m_db.isOpen(); }
    // No file could be opened: this session's values and outbox live in memory only.
    bool isInMemory() const { return m_inMemory; }

    // How long a statement on the GUI thread waits for a lock held elsewhere.
    static constexpr int busyTimeoutMs = 100;

    // Set by the sign-out; while true every save packs and writes at once.
    bool saveSynchronously = false;

private:
    struct Pending
    {
        int type = 0;
        QString key;
        QVariant value;
        QVariant packed;
        int seed = 0;
        bool ready = false;
        quint64 session = 0;
    };

    CacheStorage();
    ~CacheStorage();
    Q_DISABLE_COPY(CacheStorage)

    enum class Opening
    {
        Opened,
        Damaged, // "not a database" or corrupt: moved aside, then a new file
        Failed,
    };

    void shutdown();
    Opening openFile(const QString &path);
    bool openInMemory();
    bool carryOver(const OutboxSalvage &salvage, const QString &damaged);
    Opening prepareSchema();
    bool write(int type, const QVariant &packed, const QString &key);
    void packPending(Pending *job);
    void writeReady();
    void drainPending();

    QThread *m_thread = nullptr;
    QObject *m_packer = nullptr; // lives on the storage thread
    QObject *m_gui = nullptr;    // lives on the GUI thread; receives the finished packings
    QSqlDatabase m_db;
    // Bumped at every open and close: a deferred write made for another session is
    // dropped instead of reaching another user's file.
    quint64 m_session = 0;
    QMutex m_mutex; // guards m_pending
    QList<Pending *> m_pending;
    bool m_shutDown = false;
    bool m_inMemory = false;
};

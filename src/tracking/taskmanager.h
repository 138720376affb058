#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

class EntityCollection;
class IssuesStatsAPI;
class Task;
class Ticket;
class Timer;

// Owns every Task of the signed-in user, per company: finds or makes the task of a
// ticket, a project or a note, keeps each company's recent-use queue, pulls task
// times from the service, and turns all of it into the cached value of its type.
class TaskManager : public QObject
{
    Q_OBJECT
public:
    // The cache record the keeper is stored in (under the empty key).
    static constexpr int cacheType = 11;
    // How many tasks of one project the recent-use queue keeps.
    static constexpr int queueLimitPerProject = 20;
    // How many tasks projectTasksList answers at most.
    static constexpr int recentListLength = 10;

    // The note of the plain project task.
    static QString withoutTaskText();

    TaskManager(EntityCollection *companies, EntityCollection *projects, EntityCollection *tickets,
                QObject *parent = nullptr);
    ~TaskManager() override;

    // The task filed under the key of (projectId, ticketId, note) in `scope` (empty:
    // the current company), made when missing; none for project and ticket -1.
    Task *getTask(bool *created, int projectId, int ticketId, const QString &note,
                  const QString &scope = QString());
    Task *getOrCreateTask(int projectId, int ticketId, const QString &note,
                          const Task *copyFrom = nullptr);
    Task *taskForTicket(const Ticket *ticket);
    Task *taskForTicketId(int ticketId);
    Task *taskForProject(int projectId);
    // The task that carries `userNote` on the unit of `task`, found or made (a new one
    // copies description, number, bug mark and original note), with the user note set
    // and its times pulled. `task` stays filed as it is. None for an invalid task.
    Task *taskForUserNote(Task *task, const QString &userNote);
    QList<Task *> projectTasksList(int projectId) const;
    void moveToFront(Task *task);
    Ticket *findTicket(int ticketId) const;

    QVariant toVariant() const;
    void fromVariant(const QVariant &value);

    // Asks the service for the task's seconds, all and under the bug mark; only for a
    // task of the current company.
    void pullTaskTimes(Task *task);
    // The first day of the present month at the company's offset, as its wall time.
    static QDateTime monthStart(const QDateTime &nowUtc, int offsetSeconds);
    // Objects of statistics requests (requests and their timer lists) not yet destroyed.
    int requestObjectsAlive() const { return m_liveObjects.size(); }

public slots:
    void storeNoteHashOnTimerCreated(const Timer *timer);

signals:
    void taskUpdated(Task *task);

private:
    struct StatsRequest
    {
        IssuesStatsAPI *api = nullptr;
        EntityCollection *timers = nullptr;
        Task *task = nullptr;
        bool bugPass = false;
        quint64 number = 0;
        QString key; // the company and the filters asked for
    };

    QString currentScope() const;
    QList<Task *> &currentQueue();
    QList<Task *> currentQueueOrEmpty() const;
    static void pruneQueue(QList<Task *> &queue, int projectId, int limit);
    bool hasCompany(const QString &uid) const;
    bool isInCurrentScope(const Task *task) const;
    bool hasProject(int projectId) const;
    bool companyFilterActive() const;
    bool projectFilterActive() const;

    void requestTicketTaskStats(Task *task, bool bugPass);
    void requestNonTicketTaskStats(Task *task, bool bugPass);
    void requestTaskStats(Task *task, const QMap<QString, QString> &filters, bool bugPass);
    void onStatsReceived(Task *task, EntityCollection *timers, bool bugPass);
    bool isNewestRequest(Task *task, bool bugPass, quint64 number) const;
    bool newestRequestAsks(Task *task, bool bugPass, const QString &key) const;
    void release(IssuesStatsAPI *api);

    QHash<QString, QHash<QString, Task *>> m_tasks;
    QHash<QString, QList<Task *>> m_queues;
    EntityCollection *m_companies;
    EntityCollection *m_projects;
    EntityCollection *m_tickets;

    // Per task and pass, the number of its newest request; older replies are stale.
    QHash<QPair<Task *, bool>, quint64> m_newestRequest;
    quint64 m_requestCount = 0;
    QHash<IssuesStatsAPI *, StatsRequest> m_requests; // not yet released
    QSet<QObject *> m_liveObjects;                    // not yet destroyed
};

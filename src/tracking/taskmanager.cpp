#include "tracking/taskmanager.h"

#include "app/globals.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "settings/options.h"
#include "tracking/task.h"

#include <QDebug>

namespace {
const QString kTasks = QStringLiteral("tasks");
const QString kQueues = QStringLiteral("queues");

bool isMap(const QVariant &value)
{
    return value.userType() == QMetaType::QVariantMap ||
           value.userType() == QMetaType::QVariantHash;
}

bool isList(const QVariant &value)
{
    return value.userType() == QMetaType::QVariantList ||
           value.userType() == QMetaType::QStringList;
}
} // namespace

QString TaskManager::withoutTaskText()
{
    static const QString text = tr("Without task");
    return text;
}

TaskManager::TaskManager(EntityCollection *companies, EntityCollection *projects,
                         EntityCollection *tickets, QObject *parent)
    : QObject(parent), m_companies(companies), m_projects(projects), m_tickets(tickets)
{
}

TaskManager::~TaskManager()
{
    // Requests still out are let go; none of their answers reaches a task any more.
    const QSet<QObject *> live = m_liveObjects;
    for (QObject *object : live) {
        disconnect(object, nullptr, this, nullptr);
        object->deleteLater();
    }
    for (const QHash<QString, Task *> &table : qAsConst(m_tasks))
        qDeleteAll(table);
}

QString TaskManager::currentScope() const
{
    return Globals::instance()->options()->companyUid();
}

QList<Task *> &TaskManager::currentQueue()
{
    return m_queues[currentScope()];
}

QList<Task *> TaskManager::currentQueueOrEmpty() const
{
    return m_queues.value(currentScope());
}

Task *TaskManager::getTask(bool *created, int projectId, int ticketId, const QString &note,
                           const QString &scope)
{
    if (projectId == -1 && ticketId == -1) {
        qInfo() << "Warning: QTaskManager::getTask projectId == -1 and ticketId == -1";
        return nullptr;
    }
    QHash<QString, Task *> &table = m_tasks[scope.isEmpty() ? currentScope() : scope];
    const QString key = Task::makeKey(projectId, ticketId, note);
    if (Task *task = table.value(key)) {
        if (created)
            *created = false;
        return task;
    }
    if (created)
        *created = true;
    auto *task = new Task(projectId, ticketId, note, this);
    table.insert(key, task);
    return task;
}

Task *TaskManager::getOrCreateTask(int projectId, int ticketId, const QString &note,
                                   const Task *copyFrom)
{
    bool created = false;
    Task *task = getTask(&created, projectId, ticketId, note);
    if (!task || !created)
        return task;
    if (!copyFrom) {
        if (Ticket *ticket = findTicket(ticketId))
            task->updateFromTicket(ticket);
    } else if (ticketId != -1) {
        task->copyDescriptionFrom(copyFrom);
    }
    return task;
}

Task *TaskManager::taskForTicket(const Ticket *ticket)
{
    if (!ticket)
        return nullptr;
    Task *task = getOrCreateTask(ticket->idProject(), ticket->id(), Task::ticketTitle(ticket));
    if (task)
        task->updateFromTicket(ticket);
    return task;
}

Task *TaskManager::taskForTicketId(int ticketId)
{
    Ticket *ticket = findTicket(ticketId);
    return ticket ? taskForTicket(ticket) : nullptr;
}

Task *TaskManager::taskForProject(int projectId)
{
    const QList<Task *> &queue = currentQueue();
    if (projectId == -1)
        return queue.isEmpty() ? nullptr : queue.first();
    for (Task *task : queue) {
        if (task->projectId() == projectId)
            return task;
    }
    return getOrCreateTask(projectId, -1, withoutTaskText());
}

Task *TaskManager::taskForUserNote(Task *task, const QString &userNote)
{
    if (!task || !task->isValid())
        return nullptr;
    qDebug() << "Task::setUserNote: before" << task->note() << task->userNote() << userNote
             << task->key();

    Ticket *ticket = task->ticket();
    if (!task->isForTicket(ticket))
        ticket = nullptr;
    const QString note = userNote.isEmpty()
                             ? QString()
                             : QStringLiteral("%1 (%2)").arg(Task::ticketTitle(ticket), userNote);
    bool created = false;
    Task *target = getTask(&created, task->projectId(), task->ticketId(), note);
    if (!target)
        return nullptr;
    if (created) {
        target->copyDescriptionFrom(task);
        // Without it a ticket task whose ticket is not loaded would take its own note
        // for the ticket's title and send an empty timer note.
        target->m_originalNote = task->m_originalNote;
    }
    const bool running = Globals::instance()->isTimerActive();
    if (target != task && running) {
        // The running timer goes on under the new note: same bug mark, same start values.
        target->m_isBug = task->isBug();
        target->m_cachedTicketSpentTime = task->m_cachedTicketSpentTime;
        target->m_cachedTicketBugTime = task->m_cachedTicketBugTime;
    }
    target->m_userNote = userNote;

    qDebug() << "Task::setUserNote: after" << target->note() << target->userNote() << userNote
             << target->key();
    target->syncFromTicket();
    if (running && target->isForTicket(target->ticket())) {
        // The ticket's times already hold the run so far, and the totals add the whole
        // run to the current task: its own times are the ticket's at the run's start.
        target->m_spentTime = target->m_cachedTicketSpentTime;
        target->m_bugTime = target->m_cachedTicketBugTime;
    }
    pullTaskTimes(target);
    return target;
}

void TaskManager::moveToFront(Task *task)
{
    if (!task)
        return;
    QList<Task *> &queue = currentQueue();
    const bool wasQueued = queue.removeOne(task);
    queue.prepend(task);
    if (!wasQueued)
        pruneQueue(queue, task->projectId(), queueLimitPerProject);
}

void TaskManager::pruneQueue(QList<Task *> &queue, int projectId, int limit)
{
    int position = 0;
    for (auto it = queue.begin(); it != queue.end();) {
        if ((*it)->projectId() == projectId && position >= limit) {
            it = queue.erase(it);
        } else {
            ++position;
            ++it;
        }
    }
}

QList<Task *> TaskManager::projectTasksList(int projectId) const
{
    QList<Task *> list;
    for (Task *task : currentQueueOrEmpty()) {
        if (list.size() >= recentListLength)
            break;
        if (projectId == -1 ||
            (task->projectId() == projectId && task->note() != withoutTaskText()))
            list.append(task);
    }
    return list;
}

Ticket *TaskManager::findTicket(int ticketId) const
{
    if (ticketId < 0 || !m_tickets)
        return nullptr;
    const int index = m_tickets->indexOf(ticketId);
    if (index < 0)
        return nullptr;
    return qobject_cast<Ticket *>(m_tickets->at(index));
}

bool TaskManager::hasCompany(const QString &uid) const
{
    if (!m_companies)
        return false;
    for (EntityBase *entity : m_companies->entities()) {
        auto *company = qobject_cast<Company *>(entity);
        if (company && company->uid() == uid)
            return true;
    }
    return false;
}

bool TaskManager::hasProject(int projectId) const
{
    return m_projects && m_projects->indexOf(projectId) >= 0;
}

bool TaskManager::companyFilterActive() const
{
    if (!m_companies)
        return false;
    for (EntityBase *entity : m_companies->entities()) {
        if (qobject_cast<Company *>(entity))
            return true;
    }
    return false;
}

bool TaskManager::projectFilterActive() const
{
    if (!m_projects)
        return false;
    for (EntityBase *entity : m_projects->entities()) {
        if (entity->id() != -1)
            return true;
    }
    return false;
}

QVariant TaskManager::toVariant() const
{
    // Before the companies or projects are loaded nothing is known to be gone: keep all.
    const bool companyFilter = companyFilterActive();
    const bool projectFilter = projectFilterActive();
    const QString current = currentScope();

    QVariantMap tasks;
    for (auto scope = m_tasks.cbegin(); scope != m_tasks.cend(); ++scope) {
        if (companyFilter && !hasCompany(scope.key()))
            continue;
        const bool checkProject = projectFilter && scope.key() == current;
        QVariantMap entries;
        for (auto it = scope.value().cbegin(); it != scope.value().cend(); ++it) {
            const Task *task = it.value();
            if (task->spentTime() < 1)
                continue;
            if (checkProject && !hasProject(task->projectId()))
                continue;
            entries.insert(it.key(), task->toVariantMap());
        }
        tasks.insert(scope.key(), entries);
    }

    QVariantMap queues;
    for (auto scope = m_queues.cbegin(); scope != m_queues.cend(); ++scope) {
        QVariantList keys;
        for (const Task *task : scope.value())
            keys.append(task->key());
        queues.insert(scope.key(), keys);
    }
    return QVariantMap{{kTasks, tasks}, {kQueues, queues}};
}

void TaskManager::fromVariant(const QVariant &value)
{
    const QVariantMap root = isMap(value) ? value.toMap() : QVariantMap();

    QHash<QString, QHash<QString, Task *>> tasks;
    const QVariantMap scopes = root.value(kTasks).toMap();
    for (auto scope = scopes.cbegin(); scope != scopes.cend(); ++scope) {
        if (!isMap(scope.value()))
            continue;
        QHash<QString, Task *> table;
        const QVariantMap entries = scope.value().toMap();
        for (const QVariant &entry : entries) {
            if (!isMap(entry))
                continue;
            auto *task = new Task(-1, -1, QString(), this);
            task->fromVariantMap(entry);
            if (!task->isValid()) {
                delete task;
                continue;
            }
            delete table.value(task->key());
            table.insert(task->key(), task);
        }
        if (!table.isEmpty())
            tasks.insert(scope.key(), table);
    }

    QHash<QString, QList<Task *>> queues;
    const QVariantMap queueScopes = root.value(kQueues).toMap();
    for (auto scope = queueScopes.cbegin(); scope != queueScopes.cend(); ++scope) {
        if (!isList(scope.value()))
            continue;
        const QHash<QString, Task *> table = tasks.value(scope.key());
        QList<Task *> queue;
        for (const QVariant &key : scope.value().toList()) {
            Task *task =
                key.userType() == QMetaType::QString ? table.value(key.toString()) : nullptr;
            if (task && !queue.contains(task))
                queue.append(task);
        }
        if (!queue.isEmpty())
            queues.insert(scope.key(), queue);
    }

    // Meant for an empty keeper; tasks it held all the same go, and answers for them
    // still on the way find no newest request.
    for (const QHash<QString, Task *> &table : qAsConst(m_tasks))
        qDeleteAll(table);
    m_newestRequest.clear();
    m_tasks = tasks;
    m_queues = queues;
}

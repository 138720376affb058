// Task times from the service: the statistics requests of TaskManager.
#include "tracking/taskmanager.h"
#include "tracking/timespent.h"

#include "api/enqueueapirequest.h"
#include "api/issuesstatsapi.h"
#include "app/globals.h"
#include "app/texthelpers.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "model/timer.h"
#include "settings/options.h"
#include "tracking/task.h"
#include "tracking/trackingclock.h"

#include <QDebug>

void TaskManager::pullTaskTimes(Task *task)
{
    // Requests carry the current company's header: another company's task would be
    // answered for the wrong company.
    if (!task || !isInCurrentScope(task))
        return;
    if (task->ticketId() == -1) {
        requestNonTicketTaskStats(task, false);
        requestNonTicketTaskStats(task, true);
    } else {
        requestTicketTaskStats(task, false);
        requestTicketTaskStats(task, true);
    }
}

bool TaskManager::isInCurrentScope(const Task *task) const
{
    const auto table = m_tasks.constFind(currentScope());
    if (table == m_tasks.cend())
        return false;
    for (const Task *filed : *table) {
        if (filed == task)
            return true;
    }
    return false;
}

QDateTime TaskManager::monthStart(const QDateTime &nowUtc, int offsetSeconds)
{
    return TimeSpent::startOfCompanyMonth(nowUtc, offsetSeconds);
}

void TaskManager::requestTicketTaskStats(Task *task, bool bugPass)
{
    if (task->noteHash().isEmpty())
        return;
    QMap<QString, QString> filters;
    filters.insert(QStringLiteral("note_hash"), task->noteHash());
    if (bugPass)
        filters.insert(QStringLiteral("is_bug"), QStringLiteral("1"));
    requestTaskStats(task, filters, bugPass);
}

void TaskManager::requestNonTicketTaskStats(Task *task, bool bugPass)
{
    if (task->noteHash().isEmpty())
        return;
    const int offset = Globals::instance()->options()->timezoneOffsetSeconds();
    QMap<QString, QString> filters;
    filters.insert(QStringLiteral("dta_from"),
                   formatIsoDateTime(monthStart(TrackingClock::nowUtc(), offset)));
    filters.insert(QStringLiteral("note_hash"), task->noteHash());
    if (bugPass)
        filters.insert(QStringLiteral("is_bug"), QStringLiteral("1"));
    requestTaskStats(task, filters, bugPass);
}

void TaskManager::requestTaskStats(Task *task, const QMap<QString, QString> &filters, bool bugPass)
{
    QString key = Globals::instance()->options()->companyUid();
    for (auto it = filters.cbegin(); it != filters.cend(); ++it)
        key += QLatin1Char('\n') + it.key() + QLatin1Char('=') + it.value();
    // The same question is still out for this task: its answer serves this call too.
    if (newestRequestAsks(task, bugPass, key))
        return;
    auto *timers = new EntityCollection([](QObject *parent) { return new Timer(parent); });
    auto *api = new IssuesStatsAPI(timers);
    const quint64 number = ++m_requestCount;
    m_newestRequest.insert(qMakePair(task, bugPass), number);
    m_requests.insert(api, StatsRequest{api, timers, task, bugPass, number, key});
    for (QObject *object : {static_cast<QObject *>(api), static_cast<QObject *>(timers)}) {
        m_liveObjects.insert(object);
        connect(object, &QObject::destroyed, this,
                [this](QObject *gone) { m_liveObjects.remove(gone); });
    }

    connect(api, &BaseAPI::finished, this, [this, api, task, timers, bugPass, number]() {
        if (isNewestRequest(task, bugPass, number)) {
            m_newestRequest.remove(qMakePair(task, bugPass));
            onStatsReceived(task, timers, bugPass);
        }
        release(api);
    });
    connect(api, &BaseAPI::error, this, [this, api, task, bugPass, number]() {
        if (isNewestRequest(task, bugPass, number)) {
            m_newestRequest.remove(qMakePair(task, bugPass));
            emit taskUpdated(task);
        }
        release(api);
    });
    // A 401 ends the session: no signal, but nothing is left behind either.
    connect(api, &BaseAPI::authenticationError, this, [this, api]() { release(api); });

    enqueueApiRequest(api, filters);
}

bool TaskManager::isNewestRequest(Task *task, bool bugPass, quint64 number) const
{
    return m_newestRequest.value(qMakePair(task, bugPass)) == number;
}

bool TaskManager::newestRequestAsks(Task *task, bool bugPass, const QString &key) const
{
    const auto newest = m_newestRequest.constFind(qMakePair(task, bugPass));
    if (newest == m_newestRequest.constEnd())
        return false;
    for (const StatsRequest &request : m_requests) {
        if (request.task == task && request.bugPass == bugPass && request.number == *newest)
            return request.key == key;
    }
    return false;
}

void TaskManager::onStatsReceived(Task *task, EntityCollection *timers, bool bugPass)
{
    int seconds = 0;
    if (timers->count() > 0) {
        if (auto *timer = qobject_cast<Timer *>(timers->at(0)))
            seconds = timer->spentSec();
    }
    if (bugPass)
        task->setBugTime(seconds);
    else
        task->setSpentTime(seconds);

    const QString what = task->ticketId() == -1
                             ? QStringLiteral("non-ticket")
                             : QStringLiteral("ticket #%1").arg(task->ticketNum());
    qInfo().noquote() << QStringLiteral("pulled %1 task from API").arg(what)
                      << (bugPass ? QStringLiteral("filters[is_bug]=1") : QString()) << seconds
                      << "seconds";
    emit taskUpdated(task);
}

void TaskManager::release(IssuesStatsAPI *api)
{
    const StatsRequest request = m_requests.take(api);
    if (request.api)
        request.api->deleteLater();
    if (request.timers)
        request.timers->deleteLater();
}

void TaskManager::storeNoteHashOnTimerCreated(const Timer *timer)
{
    if (!timer)
        return;
    bool created = false;
    Task *task = getTask(&created, timer->idProject(), timer->idIssue(), timer->note());
    if (!task)
        return;
    if (created) {
        if (Ticket *ticket = findTicket(timer->idIssue()))
            task->updateFromTicket(ticket);
    }
    if (task->noteHash() == timer->noteHash())
        return;
    qDebug() << "TaskManager::storeNoteHashOnTimerCreated timer hash" << timer->noteHash()
             << ", note" << timer->note() << "task hash" << task->noteHash() << ", note"
             << task->note();
    task->setNoteHash(timer->noteHash());
    qInfo() << "hash received for task" << task->noteHash() << task->note();
    pullTaskTimes(task);
}

#include "tracking/timespent.h"

#include "api/enqueueapirequest.h"
#include "api/timersaggregateapi.h"
#include "api/timerslistapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/texthelpers.h"
#include "model/entitycollection.h"
#include "model/timer.h"
#include "settings/options.h"
#include "tracking/task.h"
#include "tracking/trackingclock.h"

#include <QDebug>
#include <QMap>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace {
const QString kStart = QStringLiteral("start");
const QString kEnd = QStringLiteral("end");
const QString kDelivered = QStringLiteral("delivered");

// Seconds of [start, end] on or after `since`.
qint64 overlapSince(const QDateTime &start, const QDateTime &end, const QDateTime &since)
{
    const QDateTime from = since.isValid() && start < since ? since : start;
    return std::max<qint64>(0, from.secsTo(end));
}

// The run's first whole second on or after `instant`. The run counts whole seconds from
// its start (its start may carry milliseconds), so a piece cut there holds whole seconds
// and its pieces add up to the run.
QDateTime onRunSecond(const QDateTime &runStart, const QDateTime &instant)
{
    const qint64 ms = runStart.msecsTo(instant);
    return ms <= 0 ? runStart : runStart.addSecs((ms + 999) / 1000);
}

QString signedInUserId()
{
    return QString::number(Globals::instance()->options()->user()->id());
}

// The company a request goes out for and its filters: equal keys ask the same thing.
QString queryKey(const QMap<QString, QString> &filters)
{
    QString key = Globals::instance()->options()->companyUid();
    for (auto it = filters.cbegin(); it != filters.cend(); ++it)
        key += QLatin1Char('\n') + it.key() + QLatin1Char('=') + it.value();
    return key;
}
} // namespace

TimeSpent::TimeSpent(QObject *parent)
    : QObject(parent), m_aggregate(new TimersAggregateAPI(this)),
      m_timers(new EntityCollection(&TimeSpent::makeTimerEntity, this)),
      m_timersList(new TimersListAPI(m_timers, this)),
      m_lastStop(currentUtc().toOffsetFromUtc(companyUtcOffset()))
{
    connect(m_aggregate, &BaseAPI::started, this, &TimeSpent::onAggregateStarted);
    connect(m_aggregate, &BaseAPI::finished, this, &TimeSpent::onAggregateFinished);
    connect(m_timersList, &BaseAPI::finished, this, &TimeSpent::onTimersListFinished);
    restoreFromCache();
}

TimeSpent::~TimeSpent()
{
    saveToCache();
}

EntityBase *TimeSpent::makeTimerEntity(QObject *parent)
{
    return new Timer(parent);
}

// ---- calendar ----

int TimeSpent::companyUtcOffset()
{
    return Globals::instance()->options()->timezoneOffsetSeconds();
}

// On the service's clock, like the run's own times, so the calendar and the run agree.
QDateTime TimeSpent::currentUtc()
{
    return TrackingClock::nowUtc().addSecs(Globals::instance()->options()->serverTimeDifference());
}

QDateTime TimeSpent::startOfCompanyDay(const QDateTime &nowUtc, int offsetSeconds)
{
    const QDate date = nowUtc.toOffsetFromUtc(offsetSeconds).date();
    return QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, offsetSeconds);
}

QDateTime TimeSpent::startOfCompanyWeek(const QDateTime &nowUtc, int offsetSeconds)
{
    const QDateTime day = startOfCompanyDay(nowUtc, offsetSeconds);
    return day.addDays(1 - day.date().dayOfWeek());
}

QDateTime TimeSpent::startOfCompanyMonth(const QDateTime &nowUtc, int offsetSeconds)
{
    const QDate date = startOfCompanyDay(nowUtc, offsetSeconds).date();
    return QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0), Qt::OffsetFromUTC,
                     offsetSeconds);
}

QDateTime TimeSpent::startOfCompanyDay()
{
    return startOfCompanyDay(currentUtc(), companyUtcOffset());
}

QDateTime TimeSpent::startOfCompanyWeek()
{
    return startOfCompanyWeek(currentUtc(), companyUtcOffset());
}

QDateTime TimeSpent::startOfCompanyMonth()
{
    return startOfCompanyMonth(currentUtc(), companyUtcOffset());
}

// ---- totals ----

int TimeSpent::todaySpentSeconds() const
{
    return spentSecondsSince(startOfCompanyDay());
}

int TimeSpent::weekSpentSeconds() const
{
    return spentSecondsSince(startOfCompanyWeek());
}

int TimeSpent::monthSpentSeconds() const
{
    return spentSecondsSince(startOfCompanyMonth());
}

int TimeSpent::spentSecondsSince(const QDateTime &since) const
{
    return serverSpentSecondsSince(since) + localSpentSecondsSince(since) +
           runningSecondsSince(since);
}

int TimeSpent::serverSpentSecondsSince(const QDateTime &since) const
{
    return int(m_aggregate->spentByDate(since.toOffsetFromUtc(companyUtcOffset())));
}

int TimeSpent::serverBugSecondsSince(const QDateTime &since) const
{
    return int(m_aggregate->bugSpentByDate(since.toOffsetFromUtc(companyUtcOffset())));
}

// Each interval counts its overlap with the period, so a stretch over a midnight
// gives each day its own share.
int TimeSpent::localSpentSecondsSince(const QDateTime &since) const
{
    if (!m_localSumStale && m_localSumSince == since)
        return m_localSum;
    qint64 sum = 0;
    for (const LocalInterval &interval : m_intervals)
        sum += overlapSince(interval.start, interval.end, since);
    m_localSum = int(sum);
    m_localSumSince = since;
    m_localSumStale = false;
    return m_localSum;
}

// The running part covers [run start, run start + current part]; before a late tick
// has split it at a midnight, only its share after `since` counts.
int TimeSpent::runningSecondsSince(const QDateTime &since) const
{
    if (!m_running || !m_runStart.isValid())
        return 0;
    return int(overlapSince(m_runStart, m_runStart.addSecs(m_currentPart), since));
}

int TimeSpent::todayBugSpentSeconds() const
{
    const QDateTime day = startOfCompanyDay();
    int seconds = serverBugSecondsSince(day);
    if (m_running && m_currentTask && m_currentTask->isBug())
        seconds += runningSecondsSince(day);
    return seconds;
}

int TimeSpent::currentTaskSpentSeconds() const
{
    if (!m_currentTask)
        return 0;
    return m_currentTask->spentTime() + runSeconds();
}

int TimeSpent::currentTaskBugSeconds() const
{
    if (!m_currentTask)
        return 0;
    return m_currentTask->bugTime() + (m_currentTask->isBug() ? runSeconds() : 0);
}

const QVector<EntityBase *> &TimeSpent::timers() const
{
    return m_timers->entities();
}

QList<TimeSpent::Interval> TimeSpent::localIntervals() const
{
    QList<Interval> list;
    for (const LocalInterval &interval : m_intervals)
        list.append(qMakePair(interval.start, interval.end));
    return list;
}

// ---- requests ----

void TimeSpent::loadTimers()
{
    QMap<QString, QString> filters;
    filters.insert(QStringLiteral("id_user"), signedInUserId());
    const QString from = formatIsoDateTime(startOfCompanyDay());
    filters.insert(QStringLiteral("dta_from"), from);
    qInfo().noquote() << "TimeSpent::loadTimers() dtaFrom" << from;
    m_timersList->setPerPage(1000);
    enqueueApiRequest(m_timersList, filters, QStringList{QStringLiteral("-dta")});
}

void TimeSpent::loadSpentTime()
{
    if (m_running)
        return;
    QMap<QString, QString> filters;
    filters.insert(QStringLiteral("id_user"), signedInUserId());
    // In the first days of a month the week begins in the month before.
    const QString from = formatIsoDateTime(std::min(startOfCompanyWeek(), startOfCompanyMonth()));
    filters.insert(QStringLiteral("dta_from"), from);
    qInfo().noquote() << "TimeSpent::loadSpentTime() dtaFrom" << from;
    m_aggregate->setPerPage(100);
    // Asked again before an equal question was answered (a sign-in or a company switch
    // asks several times): one reply serves them all. The reply in flight serves only
    // while it covers every delivery; one made before it is answered sends the question
    // once more.
    const QString key = queryKey(filters);
    if (m_aggregate->isBusy() && m_aggregateQueuedKeys.contains(key))
        return;
    if (m_aggregate->isBusy() && m_aggregateSentKey == key && m_aggregateCovers == m_deliveries) {
        m_joinedAggregate = filters;
        return;
    }
    sendAggregate(filters);
}

void TimeSpent::sendAggregate(const QMap<QString, QString> &filters)
{
    const QString key = queryKey(filters);
    if (m_aggregate->isBusy())
        m_aggregateQueuedKeys.append(key);
    else
        m_aggregateNextKey = key;
    enqueueApiRequest(m_aggregate, filters);
}

// A queued call leaves later than it was asked for: what it covers is fixed when it
// really goes out.
void TimeSpent::onAggregateStarted()
{
    m_aggregateCovers = m_deliveries;
    m_joinedAggregate.clear();
    // A call taken from the queue left it just now.
    if (m_aggregateQueuedKeys.size() > m_aggregate->queuedCalls())
        m_aggregateSentKey = m_aggregateQueuedKeys.takeFirst();
    else
        m_aggregateSentKey = m_aggregateNextKey;
}

void TimeSpent::onAggregateFinished()
{
    cleanupLocalTimer();
    qInfo() << "aggregate today spent seconds" << serverSpentSecondsSince(startOfCompanyDay());
    qInfo() << "aggregate this month spent seconds"
            << serverSpentSecondsSince(startOfCompanyMonth());
    emit updated();
}

// The timer list says nothing about what the totals hold: the intervals stay.
void TimeSpent::onTimersListFinished()
{
    emit updated();
}

// Drops the intervals that the service had received before the reply in hand was
// asked for; the others are not in its totals yet.
void TimeSpent::cleanupLocalTimer()
{
    const quint64 covers = m_aggregateCovers;
    m_intervals.erase(std::remove_if(m_intervals.begin(), m_intervals.end(),
                                     [covers](const LocalInterval &interval) {
                                         return interval.delivery != 0 &&
                                                interval.delivery <= covers;
                                     }),
                      m_intervals.end());
    m_localSumStale = true;
}

void TimeSpent::onActionsDelivered()
{
    // The outbox also reports itself empty when it had nothing to send: only a delivery
    // that can take a local interval to the service makes a reply in flight too old.
    const bool awaited =
        std::any_of(m_intervals.cbegin(), m_intervals.cend(), [](const LocalInterval &interval) {
            return interval.delivery == 0 && !interval.ofRun;
        });
    if (!awaited)
        return;
    ++m_deliveries;
    // A question that joined the reply in flight was asked before this delivery: the
    // reply may not cover it, so it is asked again after that reply.
    if (!m_joinedAggregate.isEmpty() && m_aggregate->isBusy() &&
        !m_aggregateQueuedKeys.contains(queryKey(m_joinedAggregate)))
        sendAggregate(m_joinedAggregate);
    m_joinedAggregate.clear();
    for (LocalInterval &interval : m_intervals) {
        if (interval.delivery == 0 && !interval.ofRun)
            interval.delivery = m_deliveries;
    }
}

// ---- the run ----

void TimeSpent::onTimerStarted(const QDateTime &timeStart)
{
    if (m_lastStop < startOfCompanyDay()) {
        qInfo() << "TimeSpent::onTimerStarted new day started, resetting total time";
        loadSpentTime();
    }
    onStartTimeUpdated(timeStart);
    Globals::instance()->startWaylandHelper();
    if (m_currentTask)
        m_currentTask->cacheTicketTimes();
}

void TimeSpent::onStartTimeUpdated(const QDateTime &timeStart)
{
    m_running = true;
    if (m_beforeMidnightSeconds == 0 || !timeStart.isValid() || timeStart >= m_runStart) {
        m_runStart = timeStart;
        return;
    }
    // The run was split at a midnight already: the correction moves the start of its
    // first piece, so no second counts twice, and puts each cut on the corrected run's
    // whole seconds, so the pieces still add up to the run.
    QDateTime cut = timeStart;
    qint64 before = 0;
    for (LocalInterval &interval : m_intervals) {
        if (!interval.ofRun)
            continue;
        const QDateTime midnight = startOfCompanyDay(interval.end, companyUtcOffset());
        interval.start = cut;
        interval.end = std::max(cut, onRunSecond(timeStart, midnight));
        cut = interval.end;
        before += interval.start.secsTo(interval.end);
    }
    m_runStart = cut;
    m_beforeMidnightSeconds = int(before);
    m_localSumStale = true;
}

void TimeSpent::onTimerStopped(const QDateTime &timeStop)
{
    m_lastStop = timeStop.toOffsetFromUtc(companyUtcOffset());
    m_running = false;
    if (m_runStart.isValid() && timeStop.isValid()) {
        if (timeStop >= m_runStart) {
            addLocalInterval(m_runStart, timeStop);
            // The stop's own time, not the last tick's, so the task and the totals agree.
            m_currentPart = int(m_runStart.secsTo(timeStop));
        } else {
            qWarning() << "TimeSpent::onTimerStopped stop before the run's start, nothing added";
            m_currentPart = 0;
        }
        if (m_currentTask)
            m_currentTask->addTrackedSeconds(runSeconds());
    }
    for (LocalInterval &interval : m_intervals)
        interval.ofRun = false;
    m_currentPart = 0;
    m_beforeMidnightSeconds = 0;
    m_runStart = QDateTime();
    emit updated();
}

void TimeSpent::updateElapsedTime(int seconds)
{
    m_currentPart = std::max(0, seconds - m_beforeMidnightSeconds);
    if (m_currentTask)
        m_currentTask->applyTicketTimes(seconds);
    resetTotalTimeOnCompanyMidnightPass(seconds);
    emit updated();
}

// Splits the run at a company midnight that lies inside it, found from the run's own
// timestamps: a late tick moves no second to the wrong day, and a wall clock that was
// stepped or runs ahead splits nothing. The cut is the run's first whole second on or
// after the midnight (the midnight itself for a start on a whole second): the second the
// midnight falls in counts for the day before, and the run start stays the run's own
// start plus the before-midnight seconds, so the stop counts the run whole.
void TimeSpent::resetTotalTimeOnCompanyMidnightPass(int seconds)
{
    if (!m_running || !m_runStart.isValid())
        return;
    const QDateTime runEnd = m_runStart.addSecs(m_currentPart);
    const QDateTime dayStart = startOfCompanyDay(runEnd, companyUtcOffset());
    if (m_runStart >= dayStart)
        return;
    qDebug() << "TimeSpent::resetTotalTimeOnCompanyMidnightPass new day started, resetting "
                "total time";
    const QDateTime cut = onRunSecond(m_runStart, dayStart);
    addLocalInterval(m_runStart, cut, true);
    m_beforeMidnightSeconds += int(m_runStart.secsTo(cut));
    m_runStart = cut;
    m_currentPart = std::max(0, seconds - m_beforeMidnightSeconds);
    qInfo() << "During time tracking company's midnight passed, reset today's total time";
}

void TimeSpent::setCurrentTask(Task *task)
{
    m_currentTask = task;
}

void TimeSpent::onTaskUpdated(const Task *task)
{
    if (task && task == m_currentTask)
        emit updated();
}

void TimeSpent::addLocalInterval(const QDateTime &start, const QDateTime &end, bool ofRun)
{
    LocalInterval interval;
    interval.start = start;
    interval.end = end;
    interval.ofRun = ofRun;
    m_intervals.append(interval);
    m_localSumStale = true;
}

// ---- cache ----

void TimeSpent::restoreFromCache()
{
    CacheStorage *cache = CacheStorage::instance();
    if (!cache->isOpen()) {
        qInfo() << "TimeSpent: the cache database is not open, the totals come from the service";
        return;
    }
    m_timers->fromVariant(cache->getData(timerListCacheType, QString()));
    m_intervals.clear();
    const QVariantList list = cache->getData(intervalsCacheType, QString()).toList();
    for (const QVariant &value : list) {
        const QVariantMap map = value.toMap();
        const QDateTime start = map.value(kStart).toDateTime();
        const QDateTime end = map.value(kEnd).toDateTime();
        if (!start.isValid() || !end.isValid() || end < start) {
            qWarning() << "TimeSpent: skipping a stored interval" << start << end;
            continue;
        }
        addLocalInterval(start, end);
        if (map.value(kDelivered).toBool())
            m_intervals.last().delivery = 1;
    }
    m_localSumStale = true;
}

void TimeSpent::saveToCache()
{
    if (m_running)
        onTimerStopped(currentUtc());
    CacheStorage *cache = CacheStorage::instance();
    if (!cache->isOpen()) {
        qInfo() << "TimeSpent: the cache database is not open, nothing stored";
        return;
    }
    cache->save(timerListCacheType, m_timers->toVariant(), QString());
    QVariantList list;
    for (const LocalInterval &interval : m_intervals) {
        list.append(QVariantMap{
            {kStart, interval.start}, {kEnd, interval.end}, {kDelivered, interval.delivery != 0}});
    }
    cache->save(intervalsCacheType, list, QString());
}

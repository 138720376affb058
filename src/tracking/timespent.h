#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class EntityBase;
class EntityCollection;
class Task;
class TimersAggregateAPI;
class TimersListAPI;

// The signed-in user's tracked time of today, this week and this month, and of the
// current task, in the company's time zone. A total is what the service counted, plus
// the stretches this client tracked since then (its local intervals), plus the run in
// progress. Driven by the time manager's signals, which the main page connects.
class TimeSpent : public QObject
{
    Q_OBJECT
public:
    static constexpr int timerListCacheType = 7;
    static constexpr int intervalsCacheType = 8;

    using Interval = QPair<QDateTime, QDateTime>;

    explicit TimeSpent(QObject *parent = nullptr);
    ~TimeSpent() override;

    static EntityBase *makeTimerEntity(QObject *parent);

    int todaySpentSeconds() const;
    int weekSpentSeconds() const;
    int monthSpentSeconds() const;
    int spentSecondsSince(const QDateTime &since) const;
    int serverSpentSecondsSince(const QDateTime &since) const;
    int serverBugSecondsSince(const QDateTime &since) const;
    int localSpentSecondsSince(const QDateTime &since) const;
    int todayBugSpentSeconds() const;
    int currentTaskSpentSeconds() const;
    int currentTaskBugSeconds() const;
    int runSeconds() const { return m_beforeMidnightSeconds + m_currentPart; }
    bool isTimerRunning() const { return m_running; }

    // The company calendar at the offset of the current company, now. "Now" is on the
    // service's clock (the computer's plus the last known server difference).
    static int companyUtcOffset();
    static QDateTime currentUtc();
    static QDateTime startOfCompanyDay();
    static QDateTime startOfCompanyWeek();
    static QDateTime startOfCompanyMonth();
    // The same for a given moment and offset.
    static QDateTime startOfCompanyDay(const QDateTime &nowUtc, int offsetSeconds);
    static QDateTime startOfCompanyWeek(const QDateTime &nowUtc, int offsetSeconds);
    static QDateTime startOfCompanyMonth(const QDateTime &nowUtc, int offsetSeconds);

    // For the day timeline.
    const QVector<EntityBase *> &timers() const;
    QList<Interval> localIntervals() const;
    QDateTime runStart() const { return m_runStart; }

public slots:
    void loadTimers();
    void loadSpentTime();
    void onTimerStarted(const QDateTime &timeStart);
    void onStartTimeUpdated(const QDateTime &timeStart);
    void onTimerStopped(const QDateTime &timeStop);
    void updateElapsedTime(int seconds);
    void setCurrentTask(Task *task);
    void onTaskUpdated(const Task *task);
    // The outbox has delivered everything while no timer runs: the service now holds
    // every finished interval.
    void onActionsDelivered();

signals:
    void updated();

private slots:
    void cleanupLocalTimer();
    void onAggregateStarted();
    void onAggregateFinished();
    void onTimersListFinished();

private:
    struct LocalInterval
    {
        QDateTime start;
        QDateTime end;
        // The number of the delivery that took it to the service; 0 while it is not there.
        quint64 delivery = 0;
        // Split off the run in progress at a company midnight.
        bool ofRun = false;
    };

    void sendAggregate(const QMap<QString, QString> &filters);
    void addLocalInterval(const QDateTime &start, const QDateTime &end, bool ofRun = false);
    void resetTotalTimeOnCompanyMidnightPass(int seconds);
    // Seconds of the run in progress on or after `since`.
    int runningSecondsSince(const QDateTime &since) const;
    void restoreFromCache();
    void saveToCache();

    bool m_running = false;
    TimersAggregateAPI *m_aggregate = nullptr;
    EntityCollection *m_timers = nullptr;
    TimersListAPI *m_timersList = nullptr;
    QVector<LocalInterval> m_intervals;
    QDateTime m_runStart;
    QDateTime m_lastStop;
    int m_currentPart = 0;
    int m_beforeMidnightSeconds = 0;
    Task *m_currentTask = nullptr;
    mutable int m_localSum = 0;
    mutable QDateTime m_localSumSince;
    mutable bool m_localSumStale = true;
    // Deliveries counted so far (1: those of earlier runs of the program), and how
    // many of them the aggregate request in flight covers.
    quint64 m_deliveries = 1;
    quint64 m_aggregateCovers = 0;
    // What the aggregate request in flight asks (company and filters), what the calls
    // waiting in its queue ask, in order, and what the next direct send asks.
    QString m_aggregateSentKey;
    QStringList m_aggregateQueuedKeys;
    QString m_aggregateNextKey;
    // The filters of a question answered by the reply in flight; empty when none joined.
    QMap<QString, QString> m_joinedAggregate;
};

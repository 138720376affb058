#pragma once

#include "tracking/actionqueue.h"
#include "tracking/cursorposbuffer.h"

#include <QDateTime>
#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <memory>

class ActionSender;
class BaseAPI;
class Task;
class Timer;

// Starts and stops the timer of the current task against the service's clock, ticks
// once a second while it runs and decides there what the service hears: activity
// every minute of tracked time, screenshots at the company's interval, idle,
// overwork, suspend and the split at midnight UTC. Every action goes into the outbox.
//
// Every clock here is the tracking boot clock (it counts through a suspend), so a
// tracked time is always the saved start plus whole seconds of that clock. The
// monotonic clock read beside it at each tick tells how long the machine slept.
class TimeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Task *currentTask READ currentTask WRITE setCurrentTask)

public:
    static constexpr qint64 idleMs = 300000;
    static constexpr qint64 overworkMs = 28800000;
    static constexpr int startSaveDeadlineMs = 10000;
    static constexpr int instantDelayMs = 1000;

    // A null sender sends with the service's tracking requests.
    explicit TimeManager(std::unique_ptr<ActionSender> sender = nullptr, QObject *parent = nullptr);
    ~TimeManager() override;

    bool isRunning() const { return m_running; }
    // The display is gone and the process ends now: a running timer's stop is stored in
    // the outbox, which sends it at the next start. No signal goes out. Answers whether a
    // timer ran.
    bool storeStopOnLostDisplay();
    QDateTime startTime() const { return m_startTime; }
    QDateTime lastStopTime() const { return m_lastStopTime; }
    // The saved start plus the tracked seconds.
    QDateTime currentTime() const;
    int elapsedSeconds() const { return m_elapsedSeconds; }
    bool isStartPending() const { return m_startPending; }
    bool isInstantPending() const { return m_instantPending; }
    Task *currentTask() const { return m_currentTask; }
    ActionQueue *actionQueue() { return &m_actionQueue; }
    // How long an accepted instant request waits before the capture.
    void setInstantDelayMs(int ms) { m_instantDelayMs = qMax(0, ms); }

public slots:
    bool startTimer(int secondsElapsedOnStart = 0, QDateTime startTime = QDateTime());
    void stopTimer(QDateTime stopTime = QDateTime());
    void updateServerTimeDifference();
    void takeScreenshot(QDateTime dateTime = QDateTime(), bool isInstant = false, int idOwner = -1);
    void takeInstantScreenshot(int idOwner);
    void sendKeyMouseActivity(QDateTime dateTime);
    void changeNote();
    void changeBug();
    void setCurrentTask(Task *task);

signals:
    void screenshotGrabbed(QPixmap screenshot);
    void timerUpdated(int seconds);
    void timersSentToServer();
    void idleTimeout(QDateTime idleShowTime);
    void overworkTimeout();
    void suspendDetected(QDateTime suspendTime);
    void startTimeUpdated(QDateTime startTime);
    void incorrectStartTime(QDateTime startTime, QDateTime stopTime);
    void timerStarted(QDateTime time);
    void timerStopped(QDateTime time);
    void timerCreated(const Timer *timer);
    void currentTaskChanged();

private slots:
    void onEverySecond();
    void onInstantScreenshotDone(int idScreen, int idOwner);

private:
    void loadTimeDiff();
    void saveTimeDiff();
    void updateElapsed();
    // Saves a pending start with the difference; answers how far the start moved
    // (0 when nothing was pending), so times computed before can move with it.
    qint64 saveStarted(int timeDiff);
    qint64 saveStartNow() { return m_startPending ? saveStarted(m_timeDiff) : 0; }
    bool detectSuspend(const QDateTime &lastTick);
    void countInput();
    void splitAtMidnight(const QDateTime &now);
    void flushBeforeSplit(const QDateTime &lastSecond);
    bool captureScreenshot(class Screenshot *shot, const QDateTime &time);
    bool queueScreenshot(QDateTime dateTime, bool isInstant, int idOwner);
    void closeRun();
    void fillTimerFromTask();

    QDateTime m_startTime;
    QDateTime m_lastStopTime;
    qint64 m_runBoot = 0;
    qint64 m_tickBoot = 0;
    // The monotonic clock at the last tick: beside m_tickBoot it tells a suspend.
    qint64 m_tickMono = 0;
    qint64 m_idleBoot = 0;
    qint64 m_overworkBoot = 0;
    int m_elapsedSeconds = 0;
    int m_secondsOnStart = 0;
    int m_timeDiff = 0;
    int m_nextActivityMinute = 1;
    int m_nextScreenshotSlot = 1;
    QTimer m_tickTimer;
    bool m_running = false;
    bool m_startPending = false;
    Timer *m_timer = nullptr;
    ActionQueue m_actionQueue;
    int m_keySeconds = 0;
    int m_mouseSeconds = 0;
    int m_lastScreensInterval = -1;
    QDateTime m_lastScreenshotTime;
    bool m_instantPending = false;
    int m_instantDelayMs = instantDelayMs;
    Task *m_currentTask = nullptr;
    CursorPosBuffer m_scheduledTrail;
    CursorPosBuffer m_instantTrail;
};

#include "tracking/timemanager.h"

#include "api/logredaction.h"
#include "api/socketio.h"
#include "api/usersprofileapi.h"
#include "app/globals.h"
#include "model/timer.h"
#include "settings/options.h"
#include "tracking/apiactionsender.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/screenshot.h"
#include "tracking/task.h"
#include "tracking/trackingclock.h"

#include <QDebug>
#include <QSignalBlocker>
#include <QSettings>
#include <QThread>

namespace {
constexpr qint64 suspendMinMs = 1000;
constexpr int maxEarlierStartSeconds = 10;

// The boot clock counts a suspend and the monotonic clock does not, so the time the
// machine slept is the difference of their gaps; the wall clock plays no part, since
// it can be stepped either way at any moment. A late tick moves both gaps alike.
bool isSuspendGap(qint64 bootGapMs, qint64 monoGapMs)
{
    return bootGapMs - monoGapMs > suspendMinMs;
}

QDateTime utcAt(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}
} // namespace

TimeManager::TimeManager(std::unique_ptr<ActionSender> sender, QObject *parent)
    : QObject(parent), m_timer(new Timer(this)),
      m_actionQueue(sender ? std::move(sender) : std::make_unique<ApiActionSender>()),
      m_scheduledTrail(this), m_instantTrail(this)
{
    // The options exist on the GUI thread before a Wayland worker reads them.
    Globals::instance()->options();
    loadTimeDiff();
    m_tickTimer.setInterval(1000);
    connect(&m_tickTimer, &QTimer::timeout, this, &TimeManager::onEverySecond);

    connect(&m_actionQueue, &ActionQueue::queueEmpty, this, [this] {
        m_instantPending = false;
        if (!m_running)
            emit timersSentToServer();
    });
    connect(&m_actionQueue, &ActionQueue::instantScreenshotDone, this,
            &TimeManager::onInstantScreenshotDone);
    connect(&m_actionQueue, &ActionQueue::timerCreated, this, &TimeManager::timerCreated);
    connect(&m_actionQueue, &ActionQueue::restartTaskTimer, this, [this] {
        if (!m_running)
            return;
        stopTimer();
        startTimer();
    });
    m_actionQueue.checkNextActionInQueue();
}

TimeManager::~TimeManager()
{
    stopTimer();
    saveTimeDiff();
}

void TimeManager::loadTimeDiff()
{
    QSettings settings;
    bool ok = false;
    const int diff = settings.value(QStringLiteral("TimeManager/timeDiff"), 0).toInt(&ok);
    m_timeDiff = ok ? diff : 0;
}

void TimeManager::saveTimeDiff()
{
    QSettings settings;
    settings.setValue(QStringLiteral("TimeManager/timeDiff"), m_timeDiff);
}

QDateTime TimeManager::currentTime() const
{
    return m_startTime.addSecs(m_elapsedSeconds);
}

void TimeManager::updateElapsed()
{
    m_elapsedSeconds = m_secondsOnStart + int((TrackingClock::bootMs() - m_runBoot) / 1000);
}

void TimeManager::fillTimerFromTask()
{
    m_timer->clear();
    if (!m_currentTask)
        return;
    m_timer->setIdIssue(m_currentTask->ticketId());
    m_timer->setIdProject(m_currentTask->projectId());
    m_timer->setBug(m_currentTask->isBug());
    m_timer->setNote(m_currentTask->timerNote());
}

bool TimeManager::startTimer(int secondsElapsedOnStart, QDateTime startTime)
{
    if (m_running) {
        emit timerStarted(m_startTime);
        return true;
    }
    QDateTime start = startTime.isValid() ? startTime.toUTC() : TrackingClock::nowUtc();
    if (m_lastStopTime.isValid()) {
        const qint64 m = m_lastStopTime.secsTo(start);
        if (m < -maxEarlierStartSeconds) {
            qWarning() << "TimeManager::startTimer: can't start timer, too big time difference: "
                       << m;
            emit incorrectStartTime(startTime, m_lastStopTime);
            return false;
        }
        if (m <= 0) {
            start = m_lastStopTime.addSecs(1);
            qInfo() << "TimeManager::startTimer - m_startTime was adjusted to " << 1 - m
                    << "seconds";
        }
    }
    m_startTime = start;

    Globals::instance()->setTimerActive(true);
    m_running = true;
    m_tickTimer.start();
    const qint64 boot = TrackingClock::bootMs();
    m_tickBoot = boot;
    m_tickMono = TrackingClock::monoMs();

    m_secondsOnStart = qMax(0, secondsElapsedOnStart);
    m_runBoot = m_idleBoot = m_overworkBoot = boot;
    m_nextActivityMinute = 1;
    m_nextScreenshotSlot = 1;
    updateElapsed();
    m_keySeconds = m_mouseSeconds = 0;
    KeyMouseEventsTracker::instance()->resetCounts();

    fillTimerFromTask();
    m_startPending = true;
    if (startTime.isValid())
        saveStarted(0);
    else
        updateServerTimeDifference();

    qInfo() << "TimeManager::startTimer" << m_startTime;
    emit timerStarted(m_startTime);
    return true;
}

void TimeManager::updateServerTimeDifference()
{
    // Owned by the manager: a manager that goes first takes the request with it.
    auto *api = new UsersProfileAPI(this);
    connect(api, &BaseAPI::finished, this, [this, api] {
        m_timeDiff = Globals::instance()->options()->serverTimeDifference();
        saveStarted(m_timeDiff);
        api->deleteLater();
    });
    connect(api, &BaseAPI::error, this, [this, api] {
        qInfo() << "UsersProfileAPI error " << api->statusCode()
                << LogRedaction::redacted(api->errorMessage());
        saveStarted(m_timeDiff);
        api->deleteLater();
    });
    api->enqueue();
}

qint64 TimeManager::saveStarted(int timeDiff)
{
    if (!m_startPending)
        return 0;
    m_startPending = false;
    qInfo() << "TimeManager::saveStarted" << timeDiff;
    const QDateTime before = m_startTime;
    m_startTime = m_startTime.addSecs(timeDiff);
    if (m_lastStopTime.isValid() && m_startTime < m_lastStopTime.addSecs(1)) {
        qInfo() << "TimeManager::saveStarted: start time adjusted from " << m_startTime;
        m_startTime = m_lastStopTime.addSecs(1);
        qInfo() << "to " << m_startTime;
    }
    m_timer->setDtaStart(m_startTime);
    m_actionQueue.addStartAction(m_timer);
    emit startTimeUpdated(m_startTime);
    return before.secsTo(m_startTime);
}

void TimeManager::stopTimer(QDateTime stopTime)
{
    if (!m_running)
        return;
    // The tick can come late (or early, by the coarse timer's slack): the stop counts the
    // whole seconds up to now, unless the time since the last tick is a suspend, which
    // ends the run at that tick.
    if (!stopTime.isValid()) {
        const qint64 bootGap = TrackingClock::bootMs() - m_tickBoot;
        const qint64 monoGap = TrackingClock::monoMs() - m_tickMono;
        if (!isSuspendGap(bootGap, monoGap))
            updateElapsed();
    }
    // Whatever was tracked is reported: a pending start is saved first, and a stop time
    // computed before that moves with the start.
    const qint64 shift = saveStartNow();
    if (stopTime.isValid())
        stopTime = stopTime.toUTC().addSecs(shift);

    m_running = false;
    m_tickTimer.stop();
    Globals::instance()->setTimerActive(false);
    m_scheduledTrail.takePositions();
    m_instantTrail.takePositions();

    m_lastStopTime = stopTime.isValid() ? stopTime : currentTime();

    // A stop on a later UTC date than the start is split as the tick splits.
    const QDateTime start = m_timer->dtaStart();
    if (start.isValid() && m_lastStopTime.date() > start.date()) {
        m_timer->setDtaEnd(utcAt(start.date(), QTime(23, 59, 59)));
        m_actionQueue.addStopAction(m_timer);
        const QDateTime midnight = utcAt(m_lastStopTime.date(), QTime(0, 0));
        if (m_lastStopTime > midnight) {
            m_timer->setDtaEnd(QDateTime());
            m_timer->setDtaStart(midnight);
            m_actionQueue.addStartAction(m_timer);
        }
    }

    m_timer->setDtaEnd(m_lastStopTime);
    const int runTimerId = m_actionQueue.currentTimerId();
    if (runTimerId > 0 && Globals::instance()->failedTimerIds().contains(runTimerId))
        qInfo() << "TimeManager::stopTimer: the service dropped timer" << runTimerId
                << ", its stop is not sent";
    // Closes the outbox's run in any case; a dropped timer's rows are never sent.
    m_actionQueue.addStopAction(m_timer);
    emit timerStopped(m_lastStopTime);
    qInfo() << "TimeManager::stopTimer" << m_lastStopTime;
}

bool TimeManager::storeStopOnLostDisplay()
{
    if (!m_running)
        return false;
    const QSignalBlocker quietManager(this);
    const QSignalBlocker quietOutbox(&m_actionQueue);
    stopTimer();
    return true;
}

bool TimeManager::detectSuspend(const QDateTime &lastTick)
{
    const qint64 boot = TrackingClock::bootMs();
    const qint64 mono = TrackingClock::monoMs();
    const qint64 bootGap = boot - m_tickBoot;
    const qint64 monoGap = mono - m_tickMono;
    m_tickBoot = boot;
    m_tickMono = mono;
    if (isSuspendGap(bootGap, monoGap)) {
        qInfo() << "TimeManager: suspend or hibernate detected" << bootGap - monoGap
                << "ms asleep, boot gap" << bootGap << "monotonic gap" << monoGap;
        emit suspendDetected(lastTick);
        return true;
    }
    return false;
}

void TimeManager::countInput()
{
    KeyMouseEventsTracker *tracker = KeyMouseEventsTracker::instance();
    const qint64 boot = TrackingClock::bootMs();
    if (tracker->keyPressCount() > 0) {
        ++m_keySeconds;
        m_idleBoot = boot;
    }
    if (tracker->mouseClickCount() > 0) {
        ++m_mouseSeconds;
        m_idleBoot = boot;
    }
    tracker->resetCounts();
}

void TimeManager::flushBeforeSplit(const QDateTime &lastSecond)
{
    // The stretch since the last report, and a screenshot due now, belong to the day
    // that ends: queue them before the new run resets the counters.
    if (m_elapsedSeconds > (m_nextActivityMinute - 1) * 60) {
        m_nextActivityMinute = m_elapsedSeconds / 60 + 1;
        sendKeyMouseActivity(lastSecond);
    }
    const int c = Globals::instance()->options()->screensInterval();
    if (c > 0 && c == m_lastScreensInterval && m_elapsedSeconds / c >= m_nextScreenshotSlot) {
        m_nextScreenshotSlot = m_elapsedSeconds / c + 1;
        takeScreenshot(lastSecond, false, -1);
    }
}

void TimeManager::splitAtMidnight(const QDateTime &now)
{
    const QDateTime start = m_timer->dtaStart();
    if (!start.isValid() || start.date() >= now.date())
        return;
    const QDateTime lastSecond = utcAt(start.date(), QTime(23, 59, 59));
    flushBeforeSplit(lastSecond);
    const QDateTime midnight = utcAt(now.date(), QTime(0, 0));
    const int secondsSinceMidnight = int(midnight.secsTo(now));
    stopTimer(lastSecond);
    startTimer(secondsSinceMidnight, midnight);
}

void TimeManager::onEverySecond()
{
    if (!m_running)
        return;
    // A suspend ends the run at the last tick before it, a whole tracked second.
    const QDateTime lastTick = currentTime();
    updateElapsed();
    if (detectSuspend(lastTick))
        return;
    QDateTime now = currentTime();
    const qint64 boot = TrackingClock::bootMs();
    if (m_startPending && boot - m_runBoot >= startSaveDeadlineMs) {
        qInfo() << "TimeManager: no server time yet, the start is saved with the last difference";
        saveStarted(m_timeDiff);
        now = currentTime();
    }
    countInput();
    splitAtMidnight(now);
    if (!m_running)
        return;
    now = currentTime();

    if (m_elapsedSeconds / 60 >= m_nextActivityMinute) {
        ++m_nextActivityMinute;
        sendKeyMouseActivity(now);
    }

    const int c = Globals::instance()->options()->screensInterval();
    if (c > 0) {
        if (c != m_lastScreensInterval) {
            m_lastScreensInterval = c;
            m_nextScreenshotSlot = m_elapsedSeconds / c + 1;
        }
        if ((m_elapsedSeconds + 1) / c >= m_nextScreenshotSlot)
            m_scheduledTrail.start();
        if (m_elapsedSeconds / c >= m_nextScreenshotSlot) {
            ++m_nextScreenshotSlot;
            takeScreenshot(now, false, -1);
        }
    }

    const qint64 idle = boot - m_idleBoot;
    if (idle > idleMs) {
        emit idleTimeout(now.addSecs(-(idle / 1000)));
        m_idleBoot = boot;
    }
    if (boot - m_overworkBoot > overworkMs)
        emit overworkTimeout();
    else
        emit timerUpdated(m_elapsedSeconds);
}

void TimeManager::sendKeyMouseActivity(QDateTime dateTime)
{
    const qint64 shift = saveStartNow();
    dateTime = dateTime.isValid() ? dateTime.addSecs(shift) : currentTime();
    const int keyActivity = qBound(0, m_keySeconds * 100 / 60, 100);
    const int mouseActivity = qBound(0, m_mouseSeconds * 100 / 60, 100);
    m_keySeconds = m_mouseSeconds = 0;
    KeyMouseEventsTracker *t = KeyMouseEventsTracker::instance();
    m_actionQueue.addActivityAction(dateTime, keyActivity, mouseActivity, int(t->keyStrokes()),
                                    int(t->mouseClicks()), t->cursorDistance(), t->wheelDistance(),
                                    t->cursorDistanceNorm(), t->wheelDistanceNorm());
    t->resetActivityTotals();
}

bool TimeManager::captureScreenshot(Screenshot *shot, const QDateTime &time)
{
    if (!Globals::instance()->isWayland())
        return shot->takeScreenShot(time);
    // The worker only makes the picture; queuing and signals stay on this thread.
    bool captured = false;
    QThread *worker =
        QThread::create([shot, time, &captured] { captured = shot->takeScreenShotWayland(time); });
    worker->start();
    if (!worker->wait()) {
        delete worker;
        return false;
    }
    delete worker;
    return captured;
}

void TimeManager::takeScreenshot(QDateTime dateTime, bool isInstant, int idOwner)
{
    queueScreenshot(dateTime, isInstant, idOwner);
}

bool TimeManager::queueScreenshot(QDateTime dateTime, bool isInstant, int idOwner)
{
    if (!m_running)
        return false;
    const qint64 shift = saveStartNow();
    dateTime = dateTime.isValid() ? dateTime.toUTC().addSecs(shift) : currentTime();
    if (m_lastScreenshotTime.isValid() &&
        dateTime.toSecsSinceEpoch() == m_lastScreenshotTime.toSecsSinceEpoch())
        dateTime = dateTime.addSecs(1);
    m_lastScreenshotTime = dateTime;

    Screenshot shot(isInstant ? &m_instantTrail : &m_scheduledTrail);
    shot.setInstant(isInstant);
    shot.setIdOwner(idOwner);
    if (!captureScreenshot(&shot, dateTime))
        return false;
    if (!m_actionQueue.addScreenshotAction(shot))
        return false;
    emit screenshotGrabbed(shot.pixmap());
    return true;
}

void TimeManager::takeInstantScreenshot(int idOwner)
{
    if (m_instantPending) {
        qInfo() << "TimeManager: an instant screenshot is pending, request ignored";
        return;
    }
    m_instantPending = true;
    m_instantTrail.start();
    QTimer::singleShot(m_instantDelayMs, this, [this, idOwner] {
        const QDateTime t = currentTime();
        const bool queued = queueScreenshot(t, true, idOwner);
        qInfo() << "instant screenshot, id_owner" << idOwner << t;
        if (!queued)
            m_instantPending = false;
    });
}

void TimeManager::onInstantScreenshotDone(int idScreen, int idOwner)
{
    if (SocketIO *socket = Globals::instance()->socket())
        socket->sendInstantScreenDone(idScreen, idOwner);
    m_instantPending = false;
}

void TimeManager::changeNote()
{
    saveStartNow();
    if (m_currentTask)
        m_actionQueue.addNoteAction(m_currentTask->timerNote());
}

void TimeManager::changeBug()
{
    if (!m_running)
        return;
    saveStartNow();
    const QDateTime t = currentTime();
    stopTimer(t);
    if (m_currentTask)
        m_currentTask->toggleBug();
    startTimer(0, t);
}

void TimeManager::setCurrentTask(Task *task)
{
    if (task == m_currentTask)
        return;
    m_currentTask = task;
    emit currentTaskChanged();
}

#include "tracking/actionqueue.h"

#include "app/globals.h"
#include "app/userdatabasenotice.h"
#include "model/timer.h"
#include "tracking/apiactionsender.h"
#include "tracking/screenshot.h"

#include <QDebug>

namespace {
const char *actionName(int type)
{
    switch (type) {
    case ACTION_START:
        return "start";
    case ACTION_STOP:
        return "stop";
    case ACTION_SCREENSHOT:
        return "screenshot";
    case ACTION_ACTIVITY:
        return "activity";
    case ACTION_NOTE:
        return "note change";
    case ACTION_BUG:
        return "bug change";
    default:
        return "unknown action";
    }
}

// The value a row of `type` must hold to be sent.
bool holdsValueOf(int type, const QVariant &value)
{
    switch (type) {
    case ACTION_START:
    case ACTION_STOP:
    case ACTION_SCREENSHOT:
    case ACTION_ACTIVITY:
        return value.userType() == QMetaType::QVariantMap;
    case ACTION_NOTE:
        return value.userType() == QMetaType::QString;
    case ACTION_BUG:
        return value.userType() == QMetaType::Bool;
    default:
        return false;
    }
}

// Refusals that another try may overcome: no answer, the service's own trouble,
// a time-out or too many requests, and a redirect (never followed).
bool isTransient(const ActionReply &reply)
{
    const int s = reply.status;
    if (reply.connectionError || s < 100)
        return true;
    return s == 408 || s == 429 || s < 400 || s >= 500;
}
} // namespace

ActionQueue::ActionQueue(std::unique_ptr<ActionSender> sender) : m_sender(std::move(sender))
{
    if (!m_sender)
        m_sender = std::make_unique<ApiActionSender>();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { next(); });
    m_storeRetryTimer.setSingleShot(true);
    connect(&m_storeRetryTimer, &QTimer::timeout, this, &ActionQueue::retryStoring);
    connect(this, &ActionQueue::dataToSend, this, &ActionQueue::sendToApi, Qt::QueuedConnection);
}

// The request in flight is abandoned with the sender; its row is sent again by the
// next outbox of this user. Held actions get a last chance to reach the disk.
ActionQueue::~ActionQueue()
{
    m_sender.reset();
    m_inFlight = false;
    removeUnremovedActions();
    storeHeld();
    if (!m_held.isEmpty())
        qWarning() << "ActionQueue:" << m_held.size()
                   << "actions could be neither stored nor sent; they are lost";
}

void ActionQueue::setRetryDelays(int firstMs, int maxMs)
{
    m_firstRetryMs = qMax(0, firstMs);
    m_maxRetryMs = qMax(m_firstRetryMs, maxMs);
    m_retryMs = m_firstRetryMs;
    m_storeRetryMs = m_firstRetryMs;
}

void ActionQueue::setRetryObserver(std::function<void(int)> observer)
{
    m_retryObserver = std::move(observer);
}

bool ActionQueue::store(int type, const QVariant &value)
{
    if (m_idStartAction == -1)
        return false;
    // A held start stored now gives the run its row id first.
    storeHeld();
    enqueue(m_idTimer, m_idStartAction, type, value);
    emit dataToSend();
    return true;
}

qint64 ActionQueue::enqueue(int idTimer, qint64 idStartAction, int type, const QVariant &value)
{
    // Held actions are older: they go first, or this one is held behind them.
    storeHeld();
    if (m_held.isEmpty()) {
        // A run whose start is no longer waiting anywhere needs no start id on disk.
        const qint64 run = m_db.insertAction(idTimer, qMax<qint64>(0, idStartAction), type, value);
        if (run != -1)
            return type == ACTION_START ? run : idStartAction;
    }
    Held held;
    held.key = m_nextHeldKey--;
    held.idStartAction = type == ACTION_START ? held.key : idStartAction;
    held.idTimer = idTimer;
    held.type = type;
    held.value = value;
    m_held.append(held);
    qWarning() << "ActionQueue: the" << actionName(type)
               << "action was not stored; it is held in memory and sent from there ("
               << m_held.size() << "held)";
    if (!m_toldNotStored) {
        m_toldNotStored = true;
        emit UserDatabaseNotice::instance()->actionsNotStored();
    }
    scheduleStoreRetry();
    return held.idStartAction;
}

void ActionQueue::storeHeld()
{
    while (!m_held.isEmpty()) {
        // Out with a request: it stays in memory, and so do the ones behind it.
        if (m_sendingHeld && m_inFlight)
            return;
        const Held held = m_held.first();
        const qint64 run = m_db.insertAction(held.idTimer, qMax<qint64>(0, held.idStartAction),
                                             held.type, held.value);
        if (run == -1) {
            scheduleStoreRetry();
            return;
        }
        m_held.removeFirst();
        // One waiting for its retry is now the oldest row, and is read from there.
        m_sendingHeld = false;
        if (held.type == ACTION_START) {
            for (Held &h : m_held)
                if (h.idStartAction == held.key)
                    h.idStartAction = run;
            if (m_idStartAction == held.key)
                m_idStartAction = run;
            if (m_sendingIdStartAction == held.key)
                m_sendingIdStartAction = run;
        }
        qInfo() << "ActionQueue: the held" << actionName(held.type) << "action is stored now ("
                << m_held.size() << "still held)";
    }
}

void ActionQueue::retryStoring()
{
    removeUnremovedActions();
    storeHeld();
    if (m_held.isEmpty() && m_unremoved.isEmpty())
        m_storeRetryMs = m_firstRetryMs;
    else
        scheduleStoreRetry();
}

void ActionQueue::scheduleStoreRetry()
{
    if (m_storeRetryTimer.isActive())
        return;
    m_storeRetryTimer.start(m_storeRetryMs);
    m_storeRetryMs = qMin(m_maxRetryMs, qMax(1, m_storeRetryMs) * 2);
}

void ActionQueue::fillHeld(int idTimer, qint64 idStartAction)
{
    if (idTimer == -1 || idStartAction == -1)
        return;
    for (Held &h : m_held)
        if (h.idStartAction == idStartAction && h.idTimer == -1)
            h.idTimer = idTimer;
}

// A row of a run whose accepted start is still on disk gets that start's timer.
int ActionQueue::unremovedFill(int idTimer, qint64 idStartAction) const
{
    if (idTimer != -1 || idStartAction <= 0)
        return idTimer;
    for (const Unremoved &u : m_unremoved)
        if (u.idStartAction == idStartAction && u.fillTimerId != -1)
            return u.fillTimerId;
    return idTimer;
}

bool ActionQueue::addStartAction(const Timer *timer)
{
    m_idTimer = timer->id();
    m_idStartAction = -1;
    m_idStartAction = enqueue(m_idTimer, -1, ACTION_START, timer->toVariantMap());
    emit dataToSend();
    return true;
}

bool ActionQueue::addStopAction(const Timer *timer)
{
    const bool stored = store(ACTION_STOP, timer->toVariantMap());
    m_idTimer = -1;
    m_idStartAction = -1;
    return stored;
}

bool ActionQueue::addScreenshotAction(const Screenshot &screenshot)
{
    return store(ACTION_SCREENSHOT, screenshot.toVariantMap());
}

bool ActionQueue::addActivityAction(const QDateTime &dta, int keyActivity, int mouseActivity,
                                    int keyStrokes, int mouseClicks, int cursorDistance,
                                    int wheelDistance, int cursorDistanceNorm,
                                    int wheelDistanceNorm)
{
    const QVariantMap map{
        {QStringLiteral("dta"), dta},
        {QStringLiteral("keyActivity"), keyActivity},
        {QStringLiteral("mouseActivity"), mouseActivity},
        {QStringLiteral("keyStrokes"), keyStrokes},
        {QStringLiteral("mouseClicks"), mouseClicks},
        {QStringLiteral("cursorDistance"), cursorDistance},
        {QStringLiteral("wheelDistance"), wheelDistance},
        {QStringLiteral("cursorDistanceNorm"), cursorDistanceNorm},
        {QStringLiteral("wheelDistanceNorm"), wheelDistanceNorm},
    };
    return store(ACTION_ACTIVITY, map);
}

bool ActionQueue::addNoteAction(const QString &note)
{
    // A null string would be stored as an invalid value.
    return store(ACTION_NOTE, note.isNull() ? QStringLiteral("") : note);
}

bool ActionQueue::addBugAction(bool isBug)
{
    return store(ACTION_BUG, isBug);
}

// From outside: a request in flight keeps its turn, a pending retry is tried now.
void ActionQueue::checkNextActionInQueue()
{
    if (m_inFlight || m_signedOut)
        return;
    next();
}

void ActionQueue::next()
{
    m_retryTimer.stop();
    m_sending = 0;
    emit dataToSend();
}

void ActionQueue::sendToApi()
{
    if (m_sending == 1 || m_signedOut)
        return;
    m_sending = 1;
    storeHeld();
    for (;;) {
        m_sendingIdStartAction = -1;
        m_sendingHeld = false;
        int idTimer = -1;
        qint64 idStartAction = -1;
        int type = 0;
        QVariant value;
        qint64 id = ActionQueueStorage::noRow;
        if (m_db.isOpen()) {
            const qint64 after = m_unremoved.isEmpty() ? 0 : m_unremoved.last().id;
            id = m_db.oldestAction(idTimer, idStartAction, type, value, after);
            if (id == ActionQueueStorage::readFailed) {
                retryLater();
                return;
            }
            idTimer = unremovedFill(idTimer, idStartAction);
        }
        if (id == ActionQueueStorage::noRow) {
            if (m_held.isEmpty())
                break;
            // Every stored row is out: the held ones follow.
            const Held &held = m_held.first();
            id = held.key;
            idTimer = held.idTimer;
            idStartAction = held.idStartAction;
            type = held.type;
            value = held.value;
            m_sendingHeld = true;
        }
        m_sendingId = id;
        m_sendingIdStartAction = idStartAction;
        m_sendingType = type;

        QList<int> &failed = Globals::instance()->failedTimerIds();
        if (idTimer != -1 && failed.contains(idTimer)) {
            removeCurrentAction(-1);
            continue;
        }
        if (!holdsValueOf(type, value)) {
            qWarning() << "ActionQueue: dropped row" << id << "of type" << type << "("
                       << actionName(type) << "): its value does not unpack";
            removeCurrentAction(-1);
            continue;
        }
        if (type != ACTION_START && idTimer == -1) {
            // Its run's start was refused: the service has no timer to put it on.
            qWarning() << "ActionQueue: dropped the" << actionName(type) << "action" << id
                       << "whose run has no timer";
            removeCurrentAction(-1);
            continue;
        }
        m_sendingIdTimer = idTimer;
        if (type == ACTION_STOP)
            qInfo() << "sendToApi ACTION_STOP" << m_sending << m_sendingIdTimer;
        const quint64 token = ++m_token;
        m_inFlight = true;
        m_sender->send(type, idTimer, value,
                       [this, token](const ActionReply &reply) { onReply(token, reply); });
        return;
    }
    m_sending = 0;
    qInfo() << "actions queue finished";
    if (!m_unremoved.isEmpty())
        qInfo() << "ActionQueue: every action is sent;" << m_unremoved.size()
                << "rows still wait for their removal";
    Globals::instance()->failedTimerIds().clear();
    emit queueEmpty();
}

void ActionQueue::onReply(quint64 token, const ActionReply &reply)
{
    if (token != m_token || !m_inFlight)
        return;
    m_inFlight = false;
    ActionReply::Outcome outcome = reply.outcome;
    if (outcome == ActionReply::Outcome::Failed && reply.status == 401)
        outcome = ActionReply::Outcome::SignedOut;
    switch (outcome) {
    case ActionReply::Outcome::Accepted:
        onAccepted(reply);
        break;
    case ActionReply::Outcome::Failed:
        onFailed(reply);
        break;
    case ActionReply::Outcome::SignedOut:
        // Signed out: nothing more goes out; the row waits for the next sign-in.
        qInfo() << "ActionQueue: signed out, the" << actionName(m_sendingType)
                << "action waits for the next sign-in";
        m_signedOut = true;
        break;
    }
}

void ActionQueue::onAccepted(const ActionReply &reply)
{
    Timer timer;
    if (reply.timer.isValid())
        timer.fromVariantMap(reply.timer);
    if (m_sendingType == ACTION_START) {
        const int created = reply.timer.isValid() ? timer.id() : -1;
        if (created <= 0) {
            qWarning() << "ActionQueue: the start reply holds no timer id";
            retryLater();
            return;
        }
        m_sendingIdTimer = created;
        if (m_idStartAction != -1 && m_idStartAction == m_sendingIdStartAction)
            m_idTimer = created;
        emit timerCreated(&timer);
    } else if (m_sendingType == ACTION_SCREENSHOT && reply.instant) {
        emit instantScreenshotDone(reply.screenId, reply.idOwner);
    }
    removeCurrentAction(m_sendingIdTimer);
    m_retryMs = m_firstRetryMs;
    next();
    if ((m_sendingType == ACTION_NOTE || m_sendingType == ACTION_BUG) && reply.timer.isValid())
        emit timerCreated(&timer);
}

void ActionQueue::onFailed(const ActionReply &reply)
{
    // A body that is not JSON becomes the message: keep the line short.
    qInfo() << "ActionQueue::onError" << reply.status << reply.errorMessage.left(200);
    if (isTransient(reply)) {
        retryLater();
        return;
    }
    const int s = reply.status;
    if ((s == 403 || s == 404 || s == 410) &&
        (m_sendingType == ACTION_SCREENSHOT || m_sendingType == ACTION_ACTIVITY) &&
        reply.errorCode != 1) {
        qInfo() << "user probably deleted logged screenshot while tracking, starting new timer...";
        QList<int> &failed = Globals::instance()->failedTimerIds();
        if (!failed.contains(m_sendingIdTimer))
            failed.append(m_sendingIdTimer);
        if (m_idStartAction != -1 && m_sendingIdStartAction == m_idStartAction)
            emit restartTaskTimer();
    }
    qInfo() << "action just deleted from the queue";
    dropCurrentAction("refused by the service");
}

void ActionQueue::dropCurrentAction(const char *why)
{
    qWarning() << "ActionQueue: dropped the" << actionName(m_sendingType) << "action" << m_sendingId
               << why;
    removeCurrentAction(m_sendingIdTimer);
    m_retryMs = m_firstRetryMs;
    next();
}

void ActionQueue::removeCurrentAction(int idTimer)
{
    const int fill = m_sendingType == ACTION_STOP ? -1 : idTimer;
    // Held actions of the run wait for the same timer as its stored rows.
    if (m_sendingHeld) {
        m_sendingHeld = false;
        if (!m_held.isEmpty() && m_held.first().key == m_sendingId)
            m_held.removeFirst();
        fillHeld(fill, m_sendingIdStartAction);
        return;
    }
    fillHeld(fill, m_sendingIdStartAction);
    if (m_db.removeAction(m_sendingId, fill, m_sendingIdStartAction))
        return;
    // The answer is kept here, and reading goes on after the row: it is not sent
    // again by this process.
    m_unremoved.append({m_sendingId, fill, m_sendingIdStartAction, m_sendingType});
    qWarning() << "ActionQueue: the" << actionName(m_sendingType) << "action" << m_sendingId
               << "is done with but its row could not be removed; only the removal is tried "
                  "again";
    scheduleStoreRetry();
}

void ActionQueue::removeUnremovedActions()
{
    for (int i = 0; i < m_unremoved.size();) {
        const Unremoved u = m_unremoved.at(i);
        if (!m_db.removeAction(u.id, u.fillTimerId, u.idStartAction)) {
            qWarning() << "ActionQueue: the row of the" << actionName(u.type) << "action" << u.id
                       << "still could not be removed";
            return;
        }
        qInfo() << "ActionQueue: the row of the" << actionName(u.type) << "action" << u.id
                << "is removed";
        m_unremoved.removeAt(i);
    }
}

void ActionQueue::retryLater()
{
    qInfo() << "retry later";
    const int delay = m_retryMs;
    m_retryMs = qMin(m_maxRetryMs, qMax(1, m_retryMs) * 2);
    if (m_retryObserver)
        m_retryObserver(delay);
    m_sending = 1;
    m_retryTimer.start(delay);
}

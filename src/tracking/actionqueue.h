#pragma once

#include "tracking/actionqueuestorage.h"
#include "tracking/actionsender.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class Screenshot;
class Timer;

// The persistent outbox of time tracking: every action is stored first, then sent
// oldest first, one at a time, each with its own run's timer id. A row leaves the
// table only when the service took it or refused it for good.
// An action that cannot be stored (full disk, I/O error, read-only file) is held in
// memory behind the stored rows, in order, and still sent; storing it is tried again
// until it succeeds or it has been sent. The user is told once.
class ActionQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int firstRetryDelayMs = 5000;
    static constexpr int maxRetryDelayMs = 300000;

    // Without a sender the service's tracking requests are used.
    explicit ActionQueue(std::unique_ptr<ActionSender> sender = nullptr);
    ~ActionQueue() override;

    // Writers: each answers whether the action was taken: committed, or held in memory
    // when it could not be stored. False only outside a run.
    bool addStartAction(const Timer *timer);
    bool addStopAction(const Timer *timer);
    bool addScreenshotAction(const Screenshot &screenshot);
    bool addActivityAction(const QDateTime &dta, int keyActivity, int mouseActivity, int keyStrokes,
                           int mouseClicks, int cursorDistance, int wheelDistance,
                           int cursorDistanceNorm, int wheelDistanceNorm);
    bool addNoteAction(const QString &note);
    bool addBugAction(bool isBug);

    // Retries wait `firstMs`, doubling up to `maxMs`; the observer hears each delay.
    void setRetryDelays(int firstMs, int maxMs);
    void setRetryObserver(std::function<void(int delayMs)> observer);

    qint64 currentStartAction() const { return m_idStartAction; }
    int currentTimerId() const { return m_idTimer; }
    bool isSending() const { return m_sending != 0; }
    // A request is out and its answer not in yet.
    bool isAwaitingReply() const { return m_inFlight; }
    // Actions not stored yet, and answered rows whose removal did not commit yet.
    int heldCount() const { return m_held.size(); }
    int unremovedCount() const { return m_unremoved.size(); }

signals:
    void dataToSend();
    void queueEmpty();
    void instantScreenshotDone(int idScreen, int idOwner);
    void timerCreated(const Timer *timer);
    void restartTaskTimer();

public slots:
    void checkNextActionInQueue();

private slots:
    void sendToApi();

private:
    bool store(int type, const QVariant &value);
    // Stores the action, or holds it when it cannot be stored; answers the run id.
    qint64 enqueue(int idTimer, qint64 idStartAction, int type, const QVariant &value);
    // Stores the held actions in order, while the first of them is not out.
    void storeHeld();
    void retryStoring();
    void scheduleStoreRetry();
    void fillHeld(int idTimer, qint64 idStartAction);
    int unremovedFill(int idTimer, qint64 idStartAction) const;
    void next();
    void retryLater();
    void onReply(quint64 token, const ActionReply &reply);
    void onAccepted(const ActionReply &reply);
    void onFailed(const ActionReply &reply);
    // The action in hand is done with: its row goes (or is noted for a later removal).
    void removeCurrentAction(int idTimer);
    void removeUnremovedActions();
    void dropCurrentAction(const char *why);

    ActionQueueStorage m_db;
    std::unique_ptr<ActionSender> m_sender;
    qint64 m_idStartAction = -1;
    int m_idTimer = -1;
    qint64 m_sendingId = -1;
    qint64 m_sendingIdStartAction = -1;
    int m_sendingIdTimer = -1;
    int m_sendingType = 0;
    int m_sending = 0;
    bool m_inFlight = false;  // a request is out (m_sending also covers a pending retry)
    bool m_signedOut = false; // a 401 came: nothing more goes out from this object
    quint64 m_token = 0;      // the request in flight; older answers are ignored
    QTimer m_retryTimer;
    int m_firstRetryMs = firstRetryDelayMs;
    int m_maxRetryMs = maxRetryDelayMs;
    int m_retryMs = firstRetryDelayMs;
    std::function<void(int)> m_retryObserver;

    QTimer m_storeRetryTimer;
    int m_storeRetryMs = firstRetryDelayMs;

    // Rows the service took (or that were dropped) whose removal did not commit, in
    // row order: only the removal is tried again, and reading goes on after them, so
    // no row is sent twice and none waits for the disk.
    struct Unremoved
    {
        qint64 id = -1;
        int fillTimerId = -1;
        qint64 idStartAction = -1;
        int type = 0;
    };
    QList<Unremoved> m_unremoved;

    // Actions that could not be stored, in order; every one is newer than every row.
    // Until stored, a held start stands for its run by a key of -2 or below.
    struct Held
    {
        qint64 key = -2;
        qint64 idStartAction = -1;
        int idTimer = -1;
        int type = 0;
        QVariant value;
    };
    QList<Held> m_held;
    qint64 m_nextHeldKey = -2;
    bool m_sendingHeld = false; // the action in hand is the first held one
    bool m_toldNotStored = false;
};

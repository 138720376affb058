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
class ActionQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int firstRetryDelayMs = 5000;
    static constexpr int maxRetryDelayMs = 300000;

    // Without a sender the service's tracking requests are used.
    explicit ActionQueue(std::unique_ptr<ActionSender> sender = nullptr);
    ~ActionQueue() override;

    // Writers: each answers whether its row was committed.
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
    void next();
    void retryLater();
    void onReply(quint64 token, const ActionReply &reply);
    void onAccepted(const ActionReply &reply);
    void onFailed(const ActionReply &reply);
    bool removeCurrentAction(int idTimer);
    bool removeUnremovedAction();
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

    // A row the service took (or refused for good) whose removal did not commit:
    // only the removal is tried again, the row is never sent twice.
    struct Unremoved
    {
        qint64 id = -1;
        int fillTimerId = -1;
        qint64 idStartAction = -1;
        int type = 0;
    };
    Unremoved m_unremoved;
};

#pragma once

#include "api/putapi.h"

#include <QDateTime>

class Timer;

// Sets a timer's end (PUT "%1/timers/change-dta-end?id="); the reply is the
// timer itself.
class TimerChangeEndAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TimerChangeEndAPI(QObject *parent = nullptr);

    void setParams(const QDateTime &dtaEnd, int idTimer);
    Timer *timer() const { return m_timer; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    QDateTime m_dtaEnd;
    int m_idTimer = -1;
    Timer *m_timer;
};

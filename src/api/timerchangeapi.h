#pragma once

#include "api/putapi.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class Timer;

// Changes one property of a timer (PUT "%1/timers/<id>"); each setter makes a
// body of its own key only. Sent with BaseAPI::enqueue after a setter.
class TimerChangeAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TimerChangeAPI(QObject *parent = nullptr);

    void setNote(const QString &note, int idTimer);
    void setBug(bool isBug, int idTimer);
    void setDtaEnd(const QDateTime &dtaEnd, int idTimer);
    Timer *timer() const { return m_timer; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    QJsonObject m_body;
    int m_idTimer = -1;
    Timer *m_timer;
};

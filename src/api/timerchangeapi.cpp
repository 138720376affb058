#include "api/timerchangeapi.h"

#include "api/apiconstants.h"
#include "api/apijson.h"
#include "model/timer.h"

TimerChangeAPI::TimerChangeAPI(QObject *parent) : PutAPI(parent), m_timer(new Timer(this)) {}

void TimerChangeAPI::setNote(const QString &note, int idTimer)
{
    m_idTimer = idTimer;
    m_body = QJsonObject{{QStringLiteral("note"), note}};
}

void TimerChangeAPI::setBug(bool isBug, int idTimer)
{
    m_idTimer = idTimer;
    m_body = QJsonObject{{QStringLiteral("is_bug"), isBug}};
}

void TimerChangeAPI::setDtaEnd(const QDateTime &dtaEnd, int idTimer)
{
    m_idTimer = idTimer;
    m_body = QJsonObject{
        {QStringLiteral("dta_end"), dtaEnd.toString(ApiConstants::serviceDateTimeFormat)}};
}

QNetworkRequest TimerChangeAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/timers/") + QString::number(m_idTimer)));
}

QByteArray TimerChangeAPI::body()
{
    return ApiJson::indented(m_body);
}

void TimerChangeAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply)) {
        m_timer->clear();
        return;
    }
    m_timer->fromJson(reply.value(QLatin1String("timer")).toObject());
}

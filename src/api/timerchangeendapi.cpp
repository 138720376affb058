#include "api/timerchangeendapi.h"

#include "api/apiconstants.h"
#include "api/apijson.h"
#include "model/timer.h"

TimerChangeEndAPI::TimerChangeEndAPI(QObject *parent) : PutAPI(parent), m_timer(new Timer(this)) {}

void TimerChangeEndAPI::setParams(const QDateTime &dtaEnd, int idTimer)
{
    m_dtaEnd = dtaEnd;
    m_idTimer = idTimer;
}

QNetworkRequest TimerChangeEndAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/timers/change-dta-end")),
                           {{QStringLiteral("id"), QString::number(m_idTimer)}}));
}

QByteArray TimerChangeEndAPI::body()
{
    return ApiJson::indented(
        {{QStringLiteral("dta_end"), m_dtaEnd.toString(ApiConstants::serviceDateTimeFormat)}});
}

void TimerChangeEndAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply)) {
        m_timer->clear();
        return;
    }
    m_timer->fromJson(reply);
}

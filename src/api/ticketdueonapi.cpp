#include "api/ticketdueonapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

void TicketDueOnAPI::setParams(int ticketId, const QString &dueOn)
{
    m_ticketId = ticketId;
    m_dueOn = dueOn;
}

QNetworkRequest TicketDueOnAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/issues/due-on")),
                           {{QStringLiteral("id"), QString::number(m_ticketId)}}));
}

QByteArray TicketDueOnAPI::body()
{
    const QJsonValue due = m_dueOn.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(m_dueOn);
    return ApiJson::indented({{QStringLiteral("dta_due_on"), due}});
}

void TicketDueOnAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    const QJsonObject issue = reply.value(QLatin1String("issue")).toObject();
    m_dueOn = JsonRead::stringAt(issue, QLatin1String("dta_due_on"));
}

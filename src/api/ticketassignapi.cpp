#include "api/ticketassignapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

void TicketAssignAPI::setParams(int ticketId, int userId)
{
    m_ticketId = ticketId;
    m_userId = userId;
}

QNetworkRequest TicketAssignAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/issues/assign")),
                           {{QStringLiteral("id"), QString::number(m_ticketId)}}));
}

QByteArray TicketAssignAPI::body()
{
    return ApiJson::indented({{QStringLiteral("id_assigned_user"), m_userId}});
}

void TicketAssignAPI::parseReply(const QByteArray &body)
{
    m_hasIssue = false;
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_hasIssue = reply.value(QLatin1String("issue")).isObject();
    const QJsonObject issue = reply.value(QLatin1String("issue")).toObject();
    m_userId = JsonRead::intAt(issue, QLatin1String("id_assigned_user"), 0);
}

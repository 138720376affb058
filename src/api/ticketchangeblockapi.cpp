#include "api/ticketchangeblockapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

void TicketChangeBlockAPI::setParams(int ticketId, bool block)
{
    m_ticketId = ticketId;
    m_block = block;
}

QNetworkRequest TicketChangeBlockAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/issues/change-block-due-on")),
                           {{QStringLiteral("id"), QString::number(m_ticketId)}}));
}

QByteArray TicketChangeBlockAPI::body()
{
    return ApiJson::indented({{QStringLiteral("is_block_due_on"), m_block}});
}

void TicketChangeBlockAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    const QJsonObject issue = reply.value(QLatin1String("issue")).toObject();
    m_block = JsonRead::boolAt(issue, QLatin1String("is_block_due_on"));
}

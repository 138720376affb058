#include "api/ticketstatusapi.h"

#include "api/apijson.h"
#include "model/ticket.h"

TicketStatusAPI::TicketStatusAPI(QObject *parent) : PutAPI(parent), m_ticket(new Ticket(this)) {}

void TicketStatusAPI::setParams(int ticketId, const QString &status)
{
    m_ticketId = ticketId;
    m_status = status;
}

QNetworkRequest TicketStatusAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/issues/status")),
                           {{QStringLiteral("id"), QString::number(m_ticketId)}}));
}

QByteArray TicketStatusAPI::body()
{
    return ApiJson::indented({{QStringLiteral("status"), m_status}});
}

void TicketStatusAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_ticket->fromJson(reply.value(QLatin1String("issue")).toObject());
    m_status = m_ticket->status();
}

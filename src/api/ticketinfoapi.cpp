#include "api/ticketinfoapi.h"

#include "api/apijson.h"
#include "model/ticket.h"

TicketInfoAPI::TicketInfoAPI(QObject *parent) : GetAPI(parent), m_ticket(new Ticket(this)) {}

void TicketInfoAPI::setParams(int number)
{
    m_number = number;
    m_ticket->clear();
}

QNetworkRequest TicketInfoAPI::createRequest()
{
    return QNetworkRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/issues/view")),
                           {{QStringLiteral("number"), QString::number(m_number)}}));
}

void TicketInfoAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_ticket->fromJson(reply.value(QLatin1String("issue")).toObject());
}

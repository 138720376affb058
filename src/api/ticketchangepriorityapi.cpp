#include "api/ticketchangepriorityapi.h"

#include "api/apijson.h"
#include "app/globals.h"
#include "model/ticket.h"

TicketChangePriorityAPI::TicketChangePriorityAPI(QObject *parent)
    : PutAPI(parent), m_ticket(new Ticket(this))
{
}

void TicketChangePriorityAPI::setParams(int ticketId, int priorityWeight)
{
    m_ticketId = ticketId;
    m_priority = priorityWeight;
}

QNetworkRequest TicketChangePriorityAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/issues/priority")),
                           {{QStringLiteral("id"), QString::number(m_ticketId)}}));
}

QByteArray TicketChangePriorityAPI::body()
{
    return ApiJson::indented({{QStringLiteral("priority_weight"), m_priority}});
}

void TicketChangePriorityAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply)) {
        m_priority = -1;
        return;
    }
    Ticket *held = Globals::instance()->ticketById(m_ticketId);
    QJsonObject issue;
    // Without the changed ticket nothing is rewritten: the held value is the list's
    // priority as it stands.
    if (!ApiJson::objectAt(reply, QLatin1String("issue"), &issue)) {
        m_priority = held ? held->priorityIndex() : -1;
        return;
    }
    if (held)
        held->fromJson(issue);
    m_ticket->fromJson(issue);
    m_priority = held ? held->priorityIndex() : m_ticket->priorityIndex();
}

#include "api/ticketchangestaredapi.h"

#include "api/apijson.h"
#include "app/globals.h"
#include "model/ticket.h"

TicketChangeStaredAPI::TicketChangeStaredAPI(QObject *parent)
    : PutAPI(parent), m_ticket(new Ticket(this))
{
}

void TicketChangeStaredAPI::setParams(int ticketId, bool starred)
{
    m_ticketId = ticketId;
    m_starred = starred;
}

QNetworkRequest TicketChangeStaredAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/issues/starred")),
                           {{QStringLiteral("id"), QString::number(m_ticketId)}}));
}

QByteArray TicketChangeStaredAPI::body()
{
    return ApiJson::indented({{QStringLiteral("is_starred"), m_starred}});
}

// The state shown is the service's, read from the reply's ticket; without it the
// change is taken back.
void TicketChangeStaredAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply)) {
        m_starred = !m_starred;
        return;
    }
    QJsonObject issue;
    // Without the changed ticket the star goes back and the list's ticket stays.
    if (!ApiJson::objectAt(reply, QLatin1String("issue"), &issue)) {
        m_starred = !m_starred;
        return;
    }
    if (Ticket *held = Globals::instance()->ticketById(m_ticketId))
        held->fromJson(issue);
    m_ticket->fromJson(issue);
    const QJsonValue starred = issue.value(QLatin1String("is_starred"));
    m_starred = starred.isBool() ? starred.toBool() : !m_starred;
}

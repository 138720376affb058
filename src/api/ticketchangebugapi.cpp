#include "api/ticketchangebugapi.h"

#include "api/apijson.h"
#include "app/globals.h"
#include "model/ticket.h"

void TicketChangeBugAPI::setParams(int ticketId, bool isBug)
{
    m_ticketId = QString::number(ticketId);
    m_bug = isBug ? 1 : 0;
}

QNetworkRequest TicketChangeBugAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/issues/") + m_ticketId));
}

QByteArray TicketChangeBugAPI::body()
{
    return ApiJson::indented(
        {{QStringLiteral("id"), m_ticketId}, {QStringLiteral("is_bug"), m_bug}});
}

// The mark shown is the service's, read from the reply's ticket; without it the
// change is taken back and the list's ticket stays as it is.
void TicketChangeBugAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply)) {
        m_bug = 1 - m_bug;
        return;
    }
    QJsonObject issue;
    if (!ApiJson::objectAt(reply, QLatin1String("issue"), &issue)) {
        m_bug = 1 - m_bug;
        return;
    }
    if (Ticket *held = Globals::instance()->ticketById(m_ticketId.toInt()))
        held->fromJson(issue);
    const QJsonValue bug = issue.value(QLatin1String("is_bug"));
    m_bug = bug.isBool() ? int(bug.toBool()) : 1 - m_bug;
}

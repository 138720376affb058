#include "api/ticketchangenameapi.h"

#include "api/apijson.h"
#include "app/globals.h"
#include "model/entitycollection.h"
#include "model/ticket.h"

void TicketChangeNameAPI::setParams(int ticketId, const QString &name)
{
    m_ticketId = QString::number(ticketId);
    m_name = name;
    m_set = true;
}

QNetworkRequest TicketChangeNameAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/issues/") + m_ticketId));
}

QByteArray TicketChangeNameAPI::body()
{
    return ApiJson::indented(
        {{QStringLiteral("id"), m_ticketId}, {QStringLiteral("name"), m_name}});
}

void TicketChangeNameAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    QJsonObject issue;
    // Without the changed ticket the list's ticket stays as it is.
    if (!ApiJson::parseObject(body, &reply) ||
        !ApiJson::objectAt(reply, QLatin1String("issue"), &issue))
        return;
    bool ok = false;
    const int id = m_ticketId.toInt(&ok);
    if (!ok || id <= 0)
        return;
    auto *ticket = qobject_cast<Ticket *>(Globals::instance()->tickets()->entityById(id));
    if (!ticket)
        return;
    ticket->fromJson(issue);
    m_set = false;
}

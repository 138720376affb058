#include "api/ticketchangecategoryapi.h"

#include "api/apijson.h"
#include "app/globals.h"
#include "model/entitycollection.h"
#include "model/ticket.h"

void TicketChangeCategoryAPI::setParams(int ticketId, int categoryId)
{
    m_ticketId = QString::number(ticketId);
    m_categoryId = categoryId;
    m_set = true;
}

QNetworkRequest TicketChangeCategoryAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/issues/") + m_ticketId));
}

QByteArray TicketChangeCategoryAPI::body()
{
    return ApiJson::indented(
        {{QStringLiteral("id"), m_ticketId},
         {QStringLiteral("id_category"), m_categoryId == -1 ? 0 : m_categoryId}});
}

void TicketChangeCategoryAPI::parseReply(const QByteArray &body)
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

#include "api/unreadticketcommentsapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"
#include "model/jsonread.h"
#include "model/ticket.h"

#include <QJsonArray>
#include <QUrlQuery>

UnreadTicketCommentsAPI::UnreadTicketCommentsAPI(EntityCollection *tickets, QObject *parent)
    : GetAPI(parent), m_tickets(tickets)
{
}

QNetworkRequest UnreadTicketCommentsAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/issues/with-unread-events"));
    QUrlQuery query;
    addQueryItems(query);
    url.setQuery(query);
    return QNetworkRequest(url);
}

void UnreadTicketCommentsAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    using namespace JsonRead;
    for (const QJsonValue &value : reply.value(QLatin1String("issues")).toArray()) {
        const QJsonObject issue = value.toObject();
        auto *ticket =
            qobject_cast<Ticket *>(m_tickets->entityById(intAt(issue, QLatin1String("id"), -1)));
        if (!ticket)
            continue;
        const int unread = intAt(issue, QLatin1String("unread_events"), 0);
        if (unread != ticket->unreadEvents())
            ticket->setUnreadEvents(unread);
    }
}

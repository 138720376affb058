#include "api/postticketsapi.h"

#include "api/apijson.h"
#include "app/globals.h"
#include "model/entitycollection.h"
#include "model/jsonread.h"
#include "model/ticket.h"

#include <QDebug>

void PostTicketsAPI::setParams(int projectId, const QString &name, const QString &text,
                               int priorityWeight, bool isBug, int categoryId)
{
    m_projectId = projectId;
    m_name = name;
    m_text = text;
    m_priorityWeight = priorityWeight;
    m_isBug = isBug;
    m_categoryId = categoryId;
    m_createdId = -1;
}

QNetworkRequest PostTicketsAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/issues")));
}

QByteArray PostTicketsAPI::body()
{
    QJsonObject json{{QStringLiteral("name"), m_name},
                     {QStringLiteral("id_project"), m_projectId},
                     {QStringLiteral("priority_weight"), m_priorityWeight},
                     {QStringLiteral("is_bug"), m_isBug},
                     {QStringLiteral("comment"), QJsonObject{{QStringLiteral("text"), m_text}}}};
    if (m_categoryId != -1)
        json.insert(QStringLiteral("id_category"), m_categoryId);
    return ApiJson::indented(json);
}

// A reply without a usable ticket id creates nothing: the id stays -1 and no
// empty ticket enters the collection.
void PostTicketsAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    const QJsonObject issue = reply.value(QLatin1String("issue")).toObject();
    const int id = JsonRead::intAt(issue, QLatin1String("id"), 0);
    if (id <= 0) {
        qWarning() << metaObject()->className() << "reply without a ticket id";
        return;
    }
    m_createdId = id;
    m_createdNumber = JsonRead::intAt(issue, QLatin1String("number"), 0);
    Globals *globals = Globals::instance();
    if (globals->ticketById(id))
        return;
    // Added without signals: lookups by id find it before the next list reload.
    auto *ticket = new Ticket;
    ticket->fromJson(issue);
    globals->tickets()->entities().append(ticket);
}

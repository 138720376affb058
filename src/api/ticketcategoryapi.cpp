#include "api/ticketcategoryapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

#include <QJsonArray>
#include <QUrlQuery>

void TicketCategoryAPI::setParams(int projectId, int suggested)
{
    m_projectId = projectId;
    m_suggested = suggested;
    m_names.clear();
    m_ids.clear();
    m_useCounts.clear();
}

// In place of the paging items.
void TicketCategoryAPI::addQueryItems(QUrlQuery &query)
{
    query.addQueryItem(QStringLiteral("filters[id_project]"), QString::number(m_projectId));
    query.addQueryItem(QStringLiteral("filters[is_auto]"), QString::number(m_suggested));
}

QNetworkRequest TicketCategoryAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/categories"));
    QUrlQuery query;
    addQueryItems(query);
    url.setQuery(query);
    return QNetworkRequest(url);
}

void TicketCategoryAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    using namespace JsonRead;
    for (const QJsonValue &value : reply.value(QLatin1String("categories")).toArray()) {
        const QJsonObject category = value.toObject();
        m_names.append(stringAt(category, QLatin1String("name")));
        m_ids.append(intAt(category, QLatin1String("id"), 0));
        m_useCounts.append(intAt(category, QLatin1String("cnt_use"), 0));
    }
}

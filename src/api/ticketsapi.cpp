#include "api/ticketsapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"

#include <QJsonArray>
#include <QUrlQuery>

TicketsAPI::TicketsAPI(EntityCollection *tickets, QObject *parent)
    : GetAPI(parent), m_tickets(tickets)
{
}

void TicketsAPI::setParams(const QMap<QString, QString> &filters, const QStringList &sort)
{
    if (filters != m_filters || sort != m_sort)
        resetPage();
    m_filters = filters;
    m_sort = sort;
}

void TicketsAPI::addQueryItems(QUrlQuery &query)
{
    GetAPI::addQueryItems(query);
    ApiJson::addFilters(query, m_filters);
    ApiJson::addSort(query, m_sort);
}

QNetworkRequest TicketsAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/issues"));
    QUrlQuery query;
    addQueryItems(query);
    url.setQuery(query);
    return QNetworkRequest(url);
}

void TicketsAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_tickets->setFromJson(reply.value(QLatin1String("issues")).toArray());
}

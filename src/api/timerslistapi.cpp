#include "api/timerslistapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"

#include <QJsonArray>
#include <QUrlQuery>

TimersListAPI::TimersListAPI(EntityCollection *timers, QObject *parent)
    : GetAPI(parent), m_timers(timers)
{
}

void TimersListAPI::setParams(const QMap<QString, QString> &filters, const QStringList &sort)
{
    m_filters = filters;
    m_sort = sort;
}

void TimersListAPI::addQueryItems(QUrlQuery &query)
{
    GetAPI::addQueryItems(query);
    ApiJson::addFilters(query, m_filters);
    ApiJson::addSort(query, m_sort, true);
}

QNetworkRequest TimersListAPI::requestFor(const QString &pathTemplate)
{
    QUrl url = apiUrl(pathTemplate);
    QUrlQuery query;
    addQueryItems(query);
    url.setQuery(query);
    return QNetworkRequest(url);
}

QNetworkRequest TimersListAPI::createRequest()
{
    return requestFor(QStringLiteral("%1/timers"));
}

void TimersListAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_timers->setFromJson(reply.value(QLatin1String("timers")).toArray());
}

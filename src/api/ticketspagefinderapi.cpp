#include "api/ticketspagefinderapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

#include <QJsonArray>
#include <QUrlQuery>

TicketsPageFinderAPI::TicketsPageFinderAPI(QObject *parent) : GetAPI(parent)
{
    setPaginated(false);
}

void TicketsPageFinderAPI::setParams(const QMap<QString, QString> &filters, const QStringList &sort,
                                     int ticketId)
{
    m_ticketId = ticketId;
    if (filters != m_filters || sort != m_sort)
        resetPage();
    m_filters = filters;
    m_sort = sort;
}

void TicketsPageFinderAPI::addQueryItems(QUrlQuery &query)
{
    GetAPI::addQueryItems(query);
    ApiJson::addFilters(query, m_filters);
    ApiJson::addSort(query, m_sort);
}

QNetworkRequest TicketsPageFinderAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/issues"));
    QUrlQuery query;
    addQueryItems(query);
    url.setQuery(query);
    return QNetworkRequest(url);
}

// The count goes on across pages, so a ticket at overall position p lands on
// page p / 20 of the list.
void TicketsPageFinderAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (m_found || !ApiJson::parseObject(body, &reply))
        return;
    const QJsonArray issues = reply.value(QLatin1String("issues")).toArray();
    for (const QJsonValue &issue : issues) {
        if (JsonRead::intAt(issue.toObject(), QLatin1String("id"), 0) == m_ticketId) {
            m_found = true;
            m_position /= listPageSize;
            return;
        }
        ++m_position;
    }
}

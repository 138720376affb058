#include "api/timersaggregateapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

#include <QUrlQuery>

QNetworkRequest TimersAggregateAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/timers/aggregate"));
    QUrlQuery query;
    addQueryItems(query);
    ApiJson::addFilters(query, m_filters);
    query.addQueryItem(QStringLiteral("mode"), QStringLiteral("day"));
    url.setQuery(query);
    return QNetworkRequest(url);
}

void TimersAggregateAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_timers = reply.value(QLatin1String("timers")).toArray();
}

// A day whose date does not parse counts as before every date.
qint64 TimersAggregateAPI::sum(const QDateTime &from, QLatin1String key) const
{
    const QDate first = from.date();
    qint64 total = 0;
    for (const QJsonValue &value : m_timers) {
        const QJsonObject day = value.toObject();
        const QJsonValue data = day.value(QLatin1String("data"));
        if (data.isNull() || data.isUndefined())
            continue;
        const QDate date =
            QDate::fromString(JsonRead::stringAt(day, QLatin1String("date")), Qt::ISODate);
        if (!date.isValid() || date < first)
            continue;
        total += JsonRead::intAt(data.toArray().first().toObject(), key, 0);
    }
    return total;
}

qint64 TimersAggregateAPI::spentByDate(const QDateTime &from) const
{
    return sum(from, QLatin1String("spent_sec"));
}

qint64 TimersAggregateAPI::bugSpentByDate(const QDateTime &from) const
{
    return sum(from, QLatin1String("spent_sec_bug"));
}

#include "api/apijson.h"

#include <QJsonParseError>
#include <QUrl>
#include <QUrlQuery>

namespace ApiJson {

QString queryValue(const QString &value)
{
    // Fully encoded, so the text arrives as typed: the service reads a bare "+" as a
    // blank, and one stray "%" would make QUrl re-encode every escape of the value.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool parse(const QByteArray &body, QJsonDocument *doc)
{
    QJsonParseError err;
    const QJsonDocument parsed = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        return false;
    *doc = parsed;
    return true;
}

bool parseObject(const QByteArray &body, QJsonObject *object)
{
    QJsonDocument doc;
    if (!parse(body, &doc))
        return false;
    *object = doc.object();
    return true;
}

bool objectAt(const QJsonObject &reply, QLatin1String key, QJsonObject *object)
{
    const QJsonValue value = reply.value(key);
    if (!value.isObject())
        return false;
    *object = value.toObject();
    return true;
}

QByteArray indented(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QNetworkRequest jsonRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

QUrl withQuery(QUrl url, const QList<QPair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &item : items)
        query.addQueryItem(item.first, item.second);
    url.setQuery(query);
    return url;
}

void addFilters(QUrlQuery &query, const QMap<QString, QString> &filters)
{
    for (auto it = filters.cbegin(); it != filters.cend(); ++it)
        query.addQueryItem(QStringLiteral("filters[%1]").arg(it.key()), queryValue(it.value()));
}

void addSort(QUrlQuery &query, const QStringList &keys, bool always)
{
    if (keys.isEmpty() && !always)
        return;
    query.addQueryItem(QStringLiteral("sort"), keys.join(QLatin1Char(',')));
}

} // namespace ApiJson

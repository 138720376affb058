#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

class QUrlQuery;

// Small shared steps of the request classes: reading a reply, writing a JSON
// body, building the query.
namespace ApiJson {

// The body as a JSON document; false (and `doc` untouched) when it does not parse.
bool parse(const QByteArray &body, QJsonDocument *doc);
// The body's top-level object; false when the body does not parse.
bool parseObject(const QByteArray &body, QJsonObject *object);
// The object a reply holds under `key`; false when the key is missing or holds no object.
bool objectAt(const QJsonObject &reply, QLatin1String key, QJsonObject *object);
// The indented form the service is sent.
QByteArray indented(const QJsonObject &object);

// A request for `url` announcing a JSON body.
QNetworkRequest jsonRequest(const QUrl &url);
// `url` with the given query items, in order.
QUrl withQuery(QUrl url, const QList<QPair<QString, QString>> &items);
// A query value that reaches the service exactly as given ("+", "&", "#", "%" too).
QString queryValue(const QString &value);
// One "filters[key]" item per filter, in ascending key order.
void addFilters(QUrlQuery &query, const QMap<QString, QString> &filters);
// "sort" with the keys joined by ","; none for an empty list unless `always`.
void addSort(QUrlQuery &query, const QStringList &keys, bool always = false);

} // namespace ApiJson

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QSize>
#include <QString>

// The one set of typed readers for the service's JSON. Each takes only its own
// JSON type and gives the caller's default for anything else (missing, null,
// another type, a fraction or a number outside the int range for integers).
namespace JsonRead {

int toInt(const QJsonValue &value, int defaultValue);
bool toBool(const QJsonValue &value);
QString toString(const QJsonValue &value, const QString &defaultValue = QString());
double toDouble(const QJsonValue &value, double defaultValue);

// "yyyy-MM-dd HH:mm:ss" marked as UTC without moving its fields; any other
// shape (also a value that is not a string) gives a null date-time.
QDateTime parseServiceDate(const QString &text);
QDateTime toServiceDate(const QJsonValue &value);

// Width from "w", height from "h", each a whole number or 0.
QSize toSize(const QJsonObject &sizes);

inline int intAt(const QJsonObject &obj, QLatin1String key, int defaultValue)
{
    return toInt(obj.value(key), defaultValue);
}
inline bool boolAt(const QJsonObject &obj, QLatin1String key)
{
    return toBool(obj.value(key));
}
inline QString stringAt(const QJsonObject &obj, QLatin1String key,
                        const QString &defaultValue = QString())
{
    return toString(obj.value(key), defaultValue);
}
inline QDateTime dateAt(const QJsonObject &obj, QLatin1String key)
{
    return toServiceDate(obj.value(key));
}

} // namespace JsonRead

#include "model/jsonread.h"

#include <climits>
#include <cmath>

namespace JsonRead {

int toInt(const QJsonValue &value, int defaultValue)
{
    if (!value.isDouble())
        return defaultValue;
    const double d = value.toDouble();
    // Range first: converting an out-of-range double to int is undefined.
    if (!(d >= double(INT_MIN) && d <= double(INT_MAX)) || std::trunc(d) != d)
        return defaultValue;
    return int(d);
}

bool toBool(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

QString toString(const QJsonValue &value, const QString &defaultValue)
{
    return value.isString() ? value.toString() : defaultValue;
}

double toDouble(const QJsonValue &value, double defaultValue)
{
    return value.isDouble() ? value.toDouble() : defaultValue;
}

QDateTime parseServiceDate(const QString &text)
{
    // Date and time are read apart and joined as UTC: read as local time first, a
    // clock time inside a daylight-saving gap would be moved.
    if (text.size() != 19 || text.at(10) != QLatin1Char(' '))
        return QDateTime();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QDateTime toServiceDate(const QJsonValue &value)
{
    return parseServiceDate(toString(value));
}

QSize toSize(const QJsonObject &sizes)
{
    return QSize(intAt(sizes, QLatin1String("w"), 0), intAt(sizes, QLatin1String("h"), 0));
}

} // namespace JsonRead

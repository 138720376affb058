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
    // Read by position and joined as UTC: no detour through local time (which
    // would move a clock time inside a daylight-saving gap) and no zone lookups,
    // which made the date parser the slowest part of a large reply.
    static const char pattern[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != int(sizeof(pattern)) - 1)
        return QDateTime();
    int fields[6] = {0, 0, 0, 0, 0, 0};
    int field = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (pattern[i] == 'd') {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QDateTime();
            fields[field] = fields[field] * 10 + (c.unicode() - '0');
        } else if (c != QLatin1Char(pattern[i])) {
            return QDateTime();
        } else {
            ++field;
        }
    }
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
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

#include "model/company.h"

#include "model/jsonread.h"

#include <QVariantMap>

namespace {
const QString kId = QStringLiteral("id");
const QString kIdUser = QStringLiteral("idUser");
const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");
const QString kTimezone = QStringLiteral("timezone");
const QString kTimezoneOffset = QStringLiteral("timezone_offset");
const QString kScreensInterval = QStringLiteral("screens_interval");
const QString kScreensQuality = QStringLiteral("screens_quality");
const QString kIsMy = QStringLiteral("is_my");
const int kDefaultQuality = 720;
} // namespace

Company::Company(QObject *parent) : EntityBase(parent) {}

int Company::readScreensQuality(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (text == QLatin1String("fullhd"))
            return 1080;
        if (text == QLatin1String("hd"))
            return 720;
        if (text == QLatin1String("sd"))
            return 480;
        return kDefaultQuality;
    }
    return JsonRead::toInt(value, kDefaultQuality);
}

void Company::fromJson(const QJsonObject &json)
{
    using namespace JsonRead;
    setId(intAt(json, QLatin1String("id"), -1));
    m_idUser = intAt(json, QLatin1String("id_user"), -1);
    m_uid = stringAt(json, QLatin1String("uid"));
    m_name = stringAt(json, QLatin1String("name"));
    m_timezone = stringAt(json, QLatin1String("timezone"));
    m_timezoneOffset = intAt(json, QLatin1String("timezone_offset"), 0);
    m_screensInterval = intAt(json, QLatin1String("screens_interval"), 0);
    m_screensQuality = readScreensQuality(json.value(QLatin1String("screens_quality")));
    m_isMy = boolAt(json, QLatin1String("is_my"));
}

void Company::clear()
{
    setId(-1);
    m_idUser = -1;
    m_uid.clear();
    m_isMy = false;
}

QVariant Company::toVariantMap() const
{
    QVariantMap m;
    m.insert(kId, id());
    m.insert(kIdUser, m_idUser);
    m.insert(kUid, m_uid);
    m.insert(kName, m_name);
    m.insert(kTimezone, m_timezone);
    m.insert(kTimezoneOffset, m_timezoneOffset);
    m.insert(kScreensInterval, m_screensInterval);
    m.insert(kScreensQuality, m_screensQuality);
    m.insert(kIsMy, m_isMy);
    return m;
}

void Company::fromVariantMap(const QVariant &value)
{
    if (!value.isValid())
        return;
    clear();
    const QVariantMap m = value.toMap();
    setId(m.value(kId).toInt());
    m_idUser = m.value(kIdUser).toInt();
    m_uid = m.value(kUid).toString();
    m_name = m.value(kName).toString();
    m_timezone = m.value(kTimezone).toString();
    m_timezoneOffset = m.value(kTimezoneOffset).toInt();
    m_screensInterval = m.value(kScreensInterval).toInt();
    m_screensQuality = m.value(kScreensQuality).toInt();
    m_isMy = m.value(kIsMy).toBool();
}

#include "model/user.h"

#include "model/jsonread.h"

#include <QVariantMap>

namespace {
// 1 is the only value the service uses for "on"; JSON true or the text "1" are not it.
bool flagFromNumber(const QJsonValue &v)
{
    return v.toInt(0) == 1;
}
} // namespace

User::User(QObject *parent) : QObject(parent)
{
    reset();
}

QDateTime User::parseServiceDate(const QString &text)
{
    return JsonRead::parseServiceDate(text);
}

void User::setDtaActivity(const QString &text)
{
    m_dtaActivity = parseServiceDate(text);
}

void User::reset()
{
    clearIdentity();
    m_id = -1;
    m_name.clear();
    m_avatarUrl.clear();
    m_isOnline = false;
    m_dtaActivity = QDateTime();
    m_timezoneOffset = 0;
}

void User::clearIdentity()
{
    m_idCompany = -1;
    m_idIssueWorking = -1;
    m_issueWorking = 0;
    m_isTimerWorking = false;
    m_dtaTimerActivity = QDateTime();
    m_role.clear();
    m_email.clear();
    m_emailSignature.clear();
    m_settingsMd5.clear();
}

void User::fromJson(const QJsonObject &obj)
{
    m_id = obj.value(QLatin1String("id")).toInt(-1);
    m_idCompany = obj.value(QLatin1String("id_company")).toInt(-1);
    m_role = obj.value(QLatin1String("role")).toString();
    m_name = obj.value(QLatin1String("name")).toString();
    m_avatarUrl = obj.value(QLatin1String("avatar_url")).toString();
    m_isOnline = flagFromNumber(obj.value(QLatin1String("is_online")));
    m_dtaActivity = parseServiceDate(obj.value(QLatin1String("dta_activity")).toString());
    m_dtaTimerActivity =
        parseServiceDate(obj.value(QLatin1String("dta_timer_activity")).toString());
    m_isTimerWorking = flagFromNumber(obj.value(QLatin1String("is_timer_online")));
    m_idIssueWorking = obj.value(QLatin1String("id_issue_working")).toInt(-1);
    m_timezoneOffset = obj.value(QLatin1String("timezone_offset")).toInt(0);
    m_issueWorking = obj.value(QLatin1String("issue_working")).toInt(0);
    m_email = obj.value(QLatin1String("email")).toString();
    m_emailSignature = obj.value(QLatin1String("email_signature")).toString();
    m_settingsMd5 = obj.value(QLatin1String("settings_md5")).toString();
    loadAvatar();
    m_loaded = true;
}

QVariant User::toVariantMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("id"), m_id);
    m.insert(QStringLiteral("idCompany"), m_idCompany);
    m.insert(QStringLiteral("role"), m_role);
    m.insert(QStringLiteral("name"), m_name);
    m.insert(QStringLiteral("avatarUrl"), m_avatarUrl);
    m.insert(QStringLiteral("isOnline"), m_isOnline);
    m.insert(QStringLiteral("dtaActivity"), m_dtaActivity);
    m.insert(QStringLiteral("dtaTimerActivity"), m_dtaTimerActivity);
    m.insert(QStringLiteral("isTimerWorking"), m_isTimerWorking);
    m.insert(QStringLiteral("idIssueWorking"), m_idIssueWorking);
    m.insert(QStringLiteral("timeZone"), m_timezoneOffset);
    m.insert(QStringLiteral("issueWorking"), m_issueWorking);
    m.insert(QStringLiteral("email"), m_email);
    m.insert(QStringLiteral("emailSignature"), m_emailSignature);
    m.insert(QStringLiteral("settingsMd5"), m_settingsMd5);
    m.insert(QStringLiteral("userSettings"), m_settings.toVariantMap());
    m.insert(QStringLiteral("authItems"), m_authItems.toVariantMap());
    return m;
}

void User::fromVariantMap(const QVariant &v)
{
    if (!v.isValid())
        return;
    const QVariantMap m = v.toMap();
    m_id = m.value(QStringLiteral("id")).toInt();
    m_idCompany = m.value(QStringLiteral("idCompany")).toInt();
    m_role = m.value(QStringLiteral("role")).toString();
    m_name = m.value(QStringLiteral("name")).toString();
    m_avatarUrl = m.value(QStringLiteral("avatarUrl")).toString();
    m_isOnline = m.value(QStringLiteral("isOnline")).toBool();
    m_dtaActivity = m.value(QStringLiteral("dtaActivity")).toDateTime();
    m_dtaTimerActivity = m.value(QStringLiteral("dtaTimerActivity")).toDateTime();
    m_isTimerWorking = m.value(QStringLiteral("isTimerWorking")).toBool();
    m_idIssueWorking = m.value(QStringLiteral("idIssueWorking")).toInt();
    m_timezoneOffset = m.value(QStringLiteral("timeZone")).toInt();
    m_issueWorking = m.value(QStringLiteral("issueWorking")).toInt();
    m_email = m.value(QStringLiteral("email")).toString();
    m_emailSignature = m.value(QStringLiteral("emailSignature")).toString();
    m_settingsMd5 = m.value(QStringLiteral("settingsMd5")).toString();
    m_settings.fromVariantMap(m.value(QStringLiteral("userSettings")));
    m_authItems.fromVariantMap(m.value(QStringLiteral("authItems")));
    m_loaded = false;
    loadAvatar();
    m_loaded = true;
}

// The picture of avatarUrl. Without an address there is no picture, and a loaded user
// announces the change at once; pictures by address come from the image cache.
void User::loadAvatar()
{
    if (m_avatarUrl.isEmpty() && m_loaded)
        emit updated();
}

#include "model/usersettings.h"

#include "model/jsonread.h"

#include <QVariantMap>

namespace {
const QString kDefaultLang = QStringLiteral("en-US");
const QString kHideInactiveUsers = QStringLiteral("isHideInactiveUsers");
const QString kHideInactiveProjects = QStringLiteral("isHideInactiveProjects");
const QString kSubmitKey = QStringLiteral("submitKey");
const QString kEmailSignature = QStringLiteral("emailSignature");
const QString kLang = QStringLiteral("lang");
const QString kIssuesThumb = QStringLiteral("issuesThumb");
const QString kTasksWithEventOnTop = QStringLiteral("isTasksWithEventOnTop");
const QString kPreviewInNotification = QStringLiteral("isPreviewInNotification");
const QString kSoundOnNotification = QStringLiteral("isSoundOnNotification");
const QString kShowHiddenChats = QStringLiteral("isShowHiddenCharts"); // sic: stored key
const QString kMuteUntilPeriod = QStringLiteral("muteUntilPeriod");
} // namespace

UserSettings::UserSettings()
{
    clear();
}

void UserSettings::clear()
{
    m_isHideInactiveUsers = false;
    m_isHideInactiveProjects = false;
    m_submitKey.clear();
    m_emailSignature.clear();
    m_lang = kDefaultLang;
    m_issuesThumb.clear();
    m_isTasksWithEventOnTop = false;
    m_isPreviewInNotification = false;
    m_isSoundOnNotification = false;
    m_isShowHiddenChats = false;
    m_muteUntilPeriod = 0;
}

void UserSettings::fromJson(const QJsonObject &obj)
{
    using namespace JsonRead;
    m_isHideInactiveUsers = boolAt(obj, QLatin1String("hide_inactive_users"));
    m_isHideInactiveProjects = boolAt(obj, QLatin1String("hide_inactive_projects"));
    m_submitKey = stringAt(obj, QLatin1String("submit_key"));
    m_emailSignature = stringAt(obj, QLatin1String("email_signature"));
    m_lang = stringAt(obj, QLatin1String("lang"), kDefaultLang);
    m_issuesThumb = stringAt(obj, QLatin1String("issues_thumb"));
    m_isTasksWithEventOnTop = boolAt(obj, QLatin1String("tasks_with_event_on_top"));
    m_isPreviewInNotification = boolAt(obj, QLatin1String("is_preview_in_notification"));
    m_isSoundOnNotification = boolAt(obj, QLatin1String("is_sound_on_notification"));
    m_isShowHiddenChats = boolAt(obj, QLatin1String("is_show_hidden_chats"));
    m_muteUntilPeriod = intAt(obj, QLatin1String("mute_until_period"), 0);
}

QVariant UserSettings::toVariantMap() const
{
    QVariantMap m;
    m.insert(kHideInactiveUsers, m_isHideInactiveUsers);
    m.insert(kHideInactiveProjects, m_isHideInactiveProjects);
    m.insert(kSubmitKey, m_submitKey);
    m.insert(kEmailSignature, m_emailSignature);
    m.insert(kLang, m_lang);
    m.insert(kIssuesThumb, m_issuesThumb);
    m.insert(kTasksWithEventOnTop, m_isTasksWithEventOnTop);
    m.insert(kPreviewInNotification, m_isPreviewInNotification);
    m.insert(kSoundOnNotification, m_isSoundOnNotification);
    m.insert(kShowHiddenChats, m_isShowHiddenChats);
    m.insert(kMuteUntilPeriod, m_muteUntilPeriod);
    return m;
}

void UserSettings::fromVariantMap(const QVariant &v)
{
    clear();
    if (!v.isValid())
        return;
    const QVariantMap m = v.toMap();
    m_isHideInactiveUsers = m.value(kHideInactiveUsers).toBool();
    m_isHideInactiveProjects = m.value(kHideInactiveProjects).toBool();
    m_submitKey = m.value(kSubmitKey).toString();
    m_emailSignature = m.value(kEmailSignature).toString();
    m_lang = m.value(kLang).toString();
    m_issuesThumb = m.value(kIssuesThumb).toString();
    m_isTasksWithEventOnTop = m.value(kTasksWithEventOnTop).toBool();
    m_isPreviewInNotification = m.value(kPreviewInNotification).toBool();
    m_isSoundOnNotification = m.value(kSoundOnNotification).toBool();
    m_isShowHiddenChats = m.value(kShowHiddenChats).toBool();
    m_muteUntilPeriod = m.value(kMuteUntilPeriod).toInt();
}

bool UserSettings::operator==(const UserSettings &o) const
{
    return m_isHideInactiveUsers == o.m_isHideInactiveUsers &&
           m_isHideInactiveProjects == o.m_isHideInactiveProjects && m_submitKey == o.m_submitKey &&
           m_emailSignature == o.m_emailSignature && m_lang == o.m_lang &&
           m_issuesThumb == o.m_issuesThumb &&
           m_isTasksWithEventOnTop == o.m_isTasksWithEventOnTop &&
           m_isPreviewInNotification == o.m_isPreviewInNotification &&
           m_isSoundOnNotification == o.m_isSoundOnNotification &&
           m_isShowHiddenChats == o.m_isShowHiddenChats && m_muteUntilPeriod == o.m_muteUntilPeriod;
}

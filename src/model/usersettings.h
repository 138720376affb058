#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

// The member's preferences as the service keeps them for the account.
class UserSettings
{
public:
    UserSettings();

    void clear();
    void fromJson(const QJsonObject &obj);
    QVariant toVariantMap() const;
    // Always clears first; an invalid value leaves the cleared record.
    void fromVariantMap(const QVariant &v);

    bool isHideInactiveUsers() const { return m_isHideInactiveUsers; }
    bool isHideInactiveProjects() const { return m_isHideInactiveProjects; }
    QString submitKey() const { return m_submitKey; }
    QString emailSignature() const { return m_emailSignature; }
    QString lang() const { return m_lang; }
    QString issuesThumb() const { return m_issuesThumb; }
    bool isTasksWithEventOnTop() const { return m_isTasksWithEventOnTop; }
    bool isPreviewInNotification() const { return m_isPreviewInNotification; }
    bool isSoundOnNotification() const { return m_isSoundOnNotification; }
    bool isShowHiddenChats() const { return m_isShowHiddenChats; }
    int muteUntilPeriod() const { return m_muteUntilPeriod; }

    bool operator==(const UserSettings &o) const;
    bool operator!=(const UserSettings &o) const { return !(*this == o); }

private:
    bool m_isHideInactiveUsers = false;
    bool m_isHideInactiveProjects = false;
    QString m_submitKey;
    QString m_emailSignature;
    QString m_lang;
    QString m_issuesThumb;
    bool m_isTasksWithEventOnTop = false;
    bool m_isPreviewInNotification = false;
    bool m_isSoundOnNotification = false;
    bool m_isShowHiddenChats = false;
    int m_muteUntilPeriod = 0;
};

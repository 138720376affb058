#pragma once

#include "model/authitems.h"
#include "model/usersettings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>

class UserAPI;
class UserForeignAPI;

// One member of the service: the signed-in user or another member shown in a window.
class User : public QObject
{
    Q_OBJECT
public:
    explicit User(QObject *parent = nullptr);

    int id() const { return m_id; }
    int idCompany() const { return m_idCompany; }
    int idIssueWorking() const { return m_idIssueWorking; }
    int timezoneOffset() const { return m_timezoneOffset; }
    int issueWorking() const { return m_issueWorking; }
    bool isOnline() const { return m_isOnline; }
    bool isTimerWorking() const { return m_isTimerWorking; }
    QString role() const { return m_role; }
    QString name() const { return m_name; }
    QString avatarUrl() const { return m_avatarUrl; }
    QString email() const { return m_email; }
    QString emailSignature() const { return m_emailSignature; }
    QString settingsMd5() const { return m_settingsMd5; }
    QDateTime dtaActivity() const { return m_dtaActivity; }
    QDateTime dtaTimerActivity() const { return m_dtaTimerActivity; }
    QString currentCompanyUid() const { return m_currentCompanyUid; }
    bool isOwner() const { return m_role == QLatin1String("owner"); }
    bool isLoaded() const { return m_loaded; }
    UserSettings settings() const { return m_settings; }
    AuthItems authItems() const { return m_authItems; }
    QPixmap avatar() const { return m_avatar; }

    void setId(int id) { m_id = id; }
    void setOnline(bool online) { m_isOnline = online; }
    void setTimerWorking(bool working) { m_isTimerWorking = working; }
    void setDtaActivity(const QString &text);
    void setCurrentCompanyUid(const QString &uid) { m_currentCompanyUid = uid; }
    void setSettings(const UserSettings &settings) { m_settings = settings; }
    void setAuthItems(const AuthItems &items) { m_authItems = items; }

    void fromJson(const QJsonObject &obj);
    QVariant toVariantMap() const;
    void fromVariantMap(const QVariant &v);

    void reset();
    void clearIdentity();

    // Loads the picture at `url` into `target` through the image cache; a loaded
    // user announces the change (at once for an empty address, else on arrival).
    void setPixmap(const QString &url, QPixmap *target);

    // Asks the service for this member; a member unknown there (404) is asked for
    // among the users of other companies. Each request object sends one call at a
    // time and queues the rest.
    void requestUpdate();
    void requestForeignUser();

    // Service date text "yyyy-MM-dd HH:mm:ss" as UTC; any other shape gives a null date-time.
    static QDateTime parseServiceDate(const QString &text);

signals:
    void updated();

private:
    void copyFrom(User *source);

    int m_id = -1;
    int m_idCompany = -1;
    int m_idIssueWorking = -1;
    int m_timezoneOffset = 0;
    int m_issueWorking = 0;
    bool m_isOnline = false;
    bool m_isTimerWorking = false;
    QString m_role;
    QString m_name;
    QString m_avatarUrl;
    QString m_email;
    QString m_emailSignature;
    QString m_settingsMd5;
    QDateTime m_dtaActivity;
    QDateTime m_dtaTimerActivity;
    QString m_currentCompanyUid;
    UserSettings m_settings;
    AuthItems m_authItems;
    QPixmap m_avatar;
    UserAPI *m_userApi = nullptr;
    UserForeignAPI *m_userForeignApi = nullptr;
    quint64 m_pixmapLoads = 0;
    bool m_loaded = false;
};

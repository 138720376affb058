#pragma once

#include "api/accesstoken.h"
#include "model/user.h"

#include <QObject>
#include <QString>

// The session record: the token, the signed-in user and the current company's values.
// Only the token outlives the run (through AccessToken).
class Options : public QObject
{
    Q_OBJECT
public:
    explicit Options(QObject *parent = nullptr);

    AccessToken &token() { return m_token; }
    const AccessToken &token() const { return m_token; }

    User *user() { return &m_user; }
    const User *user() const { return &m_user; }

    QString companyUid() const { return m_companyUid; }
    void setCompanyUid(const QString &uid) { m_companyUid = uid; }

    int timezoneOffset() const { return m_timezoneOffset; }
    int timezoneOffsetSeconds() const { return m_timezoneOffsetSeconds; }
    void setTimezoneOffset(int minutes);

    // Server clock minus local UTC clock, in seconds.
    int serverTimeDifference() const { return m_serverTimeDifference; }
    void setServerTimeDifference(int seconds) { m_serverTimeDifference = seconds; }

    qint64 companyUpdated() const { return m_companyUpdated; }
    // Keeps the newest stamp; a newer one announces that the company must be reloaded.
    void setCompanyUpdated(qint64 stamp);

    int screensInterval() const { return m_screensInterval; }
    void setScreensInterval(int seconds) { m_screensInterval = seconds; }

    int screenshotHeight() const { return m_screenshotHeight; }
    void setScreenshotHeight(int pixels) { m_screenshotHeight = pixels; }

signals:
    void companyHasToBeUpdated();

private:
    AccessToken m_token;
    User m_user;
    QString m_companyUid;
    int m_timezoneOffset = 0;
    int m_timezoneOffsetSeconds = 0;
    int m_serverTimeDifference = 0;
    qint64 m_companyUpdated = 0;
    int m_screensInterval = 60;
    int m_screenshotHeight = 480;
};

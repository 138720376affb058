#pragma once

#include "model/entitybase.h"

#include <QString>

// One company the signed-in user belongs to, with the screenshot settings it prescribes.
class Company : public EntityBase
{
    Q_OBJECT
public:
    explicit Company(QObject *parent = nullptr);

    int idUser() const { return m_idUser; }
    QString uid() const { return m_uid; }
    QString name() const { return m_name; }
    QString timezone() const { return m_timezone; }
    int timezoneOffset() const { return m_timezoneOffset; }
    int screensInterval() const { return m_screensInterval; }
    int screensQuality() const { return m_screensQuality; }
    bool isMy() const { return m_isMy; }

    // "fullhd", "hd", "sd" as heights; a whole number as itself; else 720.
    static int readScreensQuality(const QJsonValue &value);

public slots:
    void fromJson(const QJsonObject &json) override;
    void clear() override;
    QVariant toVariantMap() const override;
    void fromVariantMap(const QVariant &value) override;

private:
    int m_idUser = -1;
    QString m_uid;
    QString m_name;
    QString m_timezone;
    int m_timezoneOffset = 0;
    int m_screensInterval = 0;
    int m_screensQuality = 0;
    bool m_isMy = false;
};

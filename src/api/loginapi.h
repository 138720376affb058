#pragma once

#include "api/postapi.h"

#include <QJsonObject>

// Signs in with an e-mail address and a password (POST "%1/auth/login"). The
// reply's token becomes the stored access token and its "app_init" object is kept.
class LoginAPI : public PostAPI
{
    Q_OBJECT
public:
    explicit LoginAPI(QObject *parent = nullptr) : PostAPI(parent)
    {
        keepSessionOnAuthenticationError();
    }

    void setParams(const QString &email, const QString &password);
    QJsonObject appInit() const { return m_appInit; }
    // Whether the last reply carried a token (a reply without one signs nobody in).
    bool tokenReceived() const { return m_tokenReceived; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    QString m_email;
    QString m_password;
    QJsonObject m_appInit;
    bool m_tokenReceived = false;
};

#pragma once

#include "api/postapi.h"

// Asks the service to mail a password-reset link (POST "%1/forgot-password").
class ForgotPasswordAPI : public PostAPI
{
    Q_OBJECT
public:
    explicit ForgotPasswordAPI(QObject *parent = nullptr) : PostAPI(parent) {}

    void setParams(const QString &email) { m_email = email; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

private:
    QString m_email;
};

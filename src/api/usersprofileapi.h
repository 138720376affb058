#pragma once

#include "api/getapi.h"
#include "model/user.h"

// The signed-in user's profile (GET "%1/users/profile"); callers mostly want the
// server clock that every reply carries.
class UsersProfileAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit UsersProfileAPI(QObject *parent = nullptr) : GetAPI(parent) {}

    User *user() { return &m_user; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

private:
    User m_user;
};

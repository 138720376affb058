#pragma once

#include "api/getapi.h"
#include "model/user.h"

// One member of the company by id (GET "%1/users/<id>").
class UserAPI : public GetAPI
{
    Q_OBJECT
public:
    UserAPI(int userId, QObject *parent = nullptr) : GetAPI(parent), m_userId(userId) {}

    int userId() const { return m_userId; }
    User *user() { return &m_user; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

protected:
    User m_user;

private:
    const int m_userId;
};

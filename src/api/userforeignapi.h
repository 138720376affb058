#pragma once

#include "api/userapi.h"

// A member of another company by id (GET "%1/users/foreign?ids=<id>").
class UserForeignAPI : public UserAPI
{
    Q_OBJECT
public:
    UserForeignAPI(int userId, QObject *parent = nullptr) : UserAPI(userId, parent) {}

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;
};

#pragma once

#include "api/getapi.h"

#include <QJsonArray>

// The users of one project, or of the whole company (GET "%1/users/by-project").
class UsersByProjectAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit UsersByProjectAPI(QObject *parent = nullptr) : GetAPI(parent) {}

    void setParams(int projectId = -1) { m_projectId = projectId; }
    int projectId() const { return m_projectId; }
    QJsonArray users() const { return m_users; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_projectId = -1;
    QJsonArray m_users;
};

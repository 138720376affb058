#pragma once

#include "api/postapi.h"

#include <QString>

// Creates a category in a project (POST "%1/categories").
class TicketCategoryPostAPI : public PostAPI
{
    Q_OBJECT
public:
    explicit TicketCategoryPostAPI(QObject *parent = nullptr) : PostAPI(parent) {}

    void setParams(int projectId, const QString &name, int useCount = 0);
    // The name as the service stored it, once the reply is in.
    QString name() const { return m_name; }
    int categoryId() const { return m_categoryId; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_projectId = -1;
    QString m_name;
    int m_useCount = 0;
    int m_categoryId = -1;
};

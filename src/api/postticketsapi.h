#pragma once

#include "api/postapi.h"

#include <QString>

// Creates a ticket with its first comment (POST "%1/issues"). A created ticket
// the ticket collection does not hold yet is added to it at once.
class PostTicketsAPI : public PostAPI
{
    Q_OBJECT
public:
    static constexpr int defaultPriorityWeight = 24;

    explicit PostTicketsAPI(QObject *parent = nullptr) : PostAPI(parent) {}

    void setParams(int projectId, const QString &name, const QString &text, int priorityWeight,
                   bool isBug, int categoryId);

    int createdId() const { return m_createdId; }
    int createdNumber() const { return m_createdNumber; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_projectId = -1;
    QString m_name;
    QString m_text;
    int m_categoryId = -1;
    int m_priorityWeight = defaultPriorityWeight;
    bool m_isBug = false;
    int m_createdId = -1;
    int m_createdNumber = -1;
};

#pragma once

#include "api/putapi.h"

// Assigns a ticket to a user (PUT "%1/issues/assign?id=").
class TicketAssignAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketAssignAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int ticketId, int userId);
    int assignedUserId() const { return m_userId; }
    // The last reply carried the ticket.
    bool hasIssue() const { return m_hasIssue; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_ticketId = -1;
    int m_userId = 0;
    bool m_hasIssue = false;
};

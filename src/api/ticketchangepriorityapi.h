#pragma once

#include "api/putapi.h"

class Ticket;

// Changes a ticket's priority (PUT "%1/issues/priority?id="). The held value
// is the weight sent until the reply, then the priority index read back (-1
// for a reply that is not JSON; the listed ticket's own for a reply without
// the ticket).
class TicketChangePriorityAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketChangePriorityAPI(QObject *parent = nullptr);

    void setParams(int ticketId, int priorityWeight);
    int priority() const { return m_priority; }
    Ticket *ticket() const { return m_ticket; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_ticketId = -1;
    int m_priority = -1;
    Ticket *m_ticket;
};

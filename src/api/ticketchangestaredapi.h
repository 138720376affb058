#pragma once

#include "api/putapi.h"

class Ticket;

// Stars or unstars a ticket (PUT "%1/issues/starred?id="). The held value is
// the one wanted until the reply tells the service's state.
class TicketChangeStaredAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketChangeStaredAPI(QObject *parent = nullptr);

    void setParams(int ticketId, bool starred);
    bool isStarred() const { return m_starred; }
    Ticket *ticket() const { return m_ticket; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_ticketId = -1;
    bool m_starred = false;
    Ticket *m_ticket;
};

#pragma once

#include "api/getapi.h"

class Ticket;

// One ticket by its number (GET "%1/issues/view"), kept in a ticket of its own.
class TicketInfoAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit TicketInfoAPI(QObject *parent = nullptr);

    // Empties the held ticket, so a stale one never outlives a new request.
    void setParams(int number);
    int number() const { return m_number; }
    Ticket *ticket() const { return m_ticket; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_number = -1;
    Ticket *m_ticket;
};

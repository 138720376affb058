#pragma once

#include "api/putapi.h"

#include <QString>

class Ticket;

// Changes a ticket's status (PUT "%1/issues/status?id=").
class TicketStatusAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketStatusAPI(QObject *parent = nullptr);

    void setParams(int ticketId, const QString &status);
    QString status() const { return m_status; }
    Ticket *ticket() const { return m_ticket; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_ticketId = -1;
    QString m_status;
    Ticket *m_ticket;
};

#pragma once

#include "api/getapi.h"

class EntityCollection;

// The unread events per ticket (GET "%1/issues/with-unread-events"), written
// into the tickets of a ticket collection it does not own.
class UnreadTicketCommentsAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit UnreadTicketCommentsAPI(EntityCollection *tickets, QObject *parent = nullptr);

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

private:
    EntityCollection *m_tickets;
};

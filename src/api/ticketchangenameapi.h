#pragma once

#include "api/putapi.h"

#include <QString>

// Renames a ticket (PUT "%1/issues/<id>"). The set flag stays true until
// a reply has been written into the ticket of the ticket collection.
class TicketChangeNameAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketChangeNameAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int ticketId, const QString &name);
    bool isSet() const { return m_set; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    QString m_ticketId;
    QString m_name;
    bool m_set = false;
};

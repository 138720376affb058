#pragma once

#include "api/putapi.h"

#include <QString>

// Sets (or with -1 removes) a ticket's tag (PUT "%1/issues/<id>"). The set flag stays true until
// a reply has been written into the ticket of the ticket collection.
class TicketChangeCategoryAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketChangeCategoryAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int ticketId, int categoryId);
    bool isSet() const { return m_set; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    QString m_ticketId;
    int m_categoryId = -1;
    bool m_set = false;
};

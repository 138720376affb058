#pragma once

#include "api/putapi.h"

#include <QString>

// Sets or clears a ticket's bug mark (PUT "%1/issues/<id>").
class TicketChangeBugAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketChangeBugAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int ticketId, bool isBug);
    bool isBug() const { return m_bug != 0; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    QString m_ticketId;
    int m_bug = 0;
};

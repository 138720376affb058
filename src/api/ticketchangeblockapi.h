#pragma once

#include "api/putapi.h"

// Locks or unlocks a ticket's due date (PUT "%1/issues/change-block-due-on?id=").
class TicketChangeBlockAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketChangeBlockAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int ticketId, bool block);
    bool isBlockDueOn() const { return m_block; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_ticketId = -1;
    bool m_block = false;
};

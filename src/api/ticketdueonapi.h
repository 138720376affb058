#pragma once

#include "api/putapi.h"

#include <QString>

// Sets or removes (empty text) a ticket's due date (PUT "%1/issues/due-on?id=").
class TicketDueOnAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketDueOnAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int ticketId, const QString &dueOn);
    QString dueOn() const { return m_dueOn; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_ticketId = -1;
    QString m_dueOn;
};

#pragma once

#include "api/putapi.h"

#include <QList>

// Changes who is excluded from a ticket's watchers (PUT "%1/issues/watchers?id=").
class TicketWatchersAPI : public PutAPI
{
    Q_OBJECT
public:
    explicit TicketWatchersAPI(QObject *parent = nullptr) : PutAPI(parent) {}

    void setParams(int ticketId, const QList<int> &excludeAdd, const QList<int> &excludeDel);
    QList<int> watchersExclude() const { return m_watchersExclude; }
    // The last reply carried the ticket.
    bool hasIssue() const { return m_hasIssue; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_ticketId = -1;
    QList<int> m_excludeAdd;
    QList<int> m_excludeDel;
    QList<int> m_watchersExclude;
    bool m_hasIssue = false;
};

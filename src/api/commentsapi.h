#pragma once

#include "api/getapi.h"

#include <QString>

class EntityCollection;

// The comments of a ticket (GET "%1/comments/index?number=") or of a shared
// ticket (GET "%1/comments/shared?hash="), filling a comment collection it does
// not own. A share hash serves one reply.
class CommentsAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit CommentsAPI(EntityCollection *comments, QObject *parent = nullptr);

    // The ticket number; clears the share hash.
    void setParams(int ticketNumber);
    void setParams(const QString &shareHash);
    int ticketNumber() const { return m_ticketNumber; }
    QString shareHash() const { return m_shareHash; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

signals:
    // The number of comment sections in the reply, before the collection changes.
    void countCommentsStar(int count);

private:
    EntityCollection *m_comments;
    int m_ticketNumber = 0;
    QString m_shareHash;
};

#pragma once

#include "api/getapi.h"

class EntityCollection;

// One comment by id (GET "%1/comments/<id>"), put into a comment collection it
// does not own: it replaces the entry with its id, or is appended.
class CommentGetAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit CommentGetAPI(EntityCollection *comments, QObject *parent = nullptr);

    void setParams(int commentId) { m_commentId = commentId; }
    int commentId() const { return m_commentId; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

private:
    EntityCollection *m_comments;
    int m_commentId = 0;
};

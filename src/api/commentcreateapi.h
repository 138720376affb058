#pragma once

#include "api/postapi.h"

#include <QString>

// Adds a comment to a ticket (POST "%1/comments/create?id_issue=").
class CommentCreateAPI : public PostAPI
{
    Q_OBJECT
public:
    explicit CommentCreateAPI(QObject *parent = nullptr) : PostAPI(parent) {}

    void setParams(int issueId, const QString &text);
    int issueId() const { return m_issueId; }
    // The new comment's id once the reply is in, else -1.
    int commentId() const { return m_commentId; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &body) override;

private:
    int m_issueId = -1;
    QString m_text;
    int m_commentId = -1;
};

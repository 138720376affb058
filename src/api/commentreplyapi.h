#pragma once

#include "api/postapi.h"

#include <QString>

// Answers a comment, or one section of it (POST "%1/comments/reply").
class CommentReplyAPI : public PostAPI
{
    Q_OBJECT
public:
    explicit CommentReplyAPI(QObject *parent = nullptr) : PostAPI(parent) {}

    void setParams(int issueId, int parentCommentId, const QString &sectionUid,
                   const QString &text);
    int issueId() const { return m_issueId; }
    // The comment answered.
    int commentId() const { return m_parentId; }

    QNetworkRequest createRequest() override;
    QByteArray body() override;
    void parseReply(const QByteArray &) override {}

private:
    int m_issueId = 0;
    int m_parentId = -1;
    QString m_sectionUid;
    QString m_text;
};

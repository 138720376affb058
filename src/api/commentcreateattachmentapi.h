#pragma once

#include "api/postmultipartapi.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Uploads a file for a comment (multipart POST "%1/comments/create-attachments"):
// a file from disk, or pasted picture bytes sent as "screenshot.png".
class CommentCreateAttachmentAPI : public PostMultiPartAPI
{
    Q_OBJECT
public:
    explicit CommentCreateAttachmentAPI(QObject *parent = nullptr) : PostMultiPartAPI(parent) {}

    void setParams(const QString &path, const QByteArray &bytes = QByteArray());
    // The uploaded file's data, the first of "comment_files".
    QJsonObject replyObject() const { return m_reply; }

    QNetworkRequest createRequest() override;
    QHttpMultiPart *multiPart() override;
    void parseReply(const QByteArray &body) override;

private:
    QString m_path;
    QByteArray m_bytes;
    QJsonObject m_reply;
};

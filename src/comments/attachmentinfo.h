#pragma once

#include <QJsonObject>
#include <QString>

class CommentCreateAttachmentAPI;

// One attachment under upload or uploaded, as the comment body templates read it.
struct AttachmentInfo
{
    AttachmentInfo() = default;
    // `name` keeps only the file-name part of a path.
    AttachmentInfo(const QString &nameOrPath, CommentCreateAttachmentAPI *request);

    // Fills the record from the upload reply's first "comment_files" element.
    void readReply(const QJsonObject &reply);

    CommentCreateAttachmentAPI *request = nullptr;
    QString name;
    QString caption;
    QString fileUrl;
    QString mediumUrl;
    QString mimeType;
    int id = -1;
    int fileWidth = 0;
    int fileHeight = 0;
    int mediumWidth = 0;
    int mediumHeight = 0;
    bool isVideo = false;
    bool isImage = false;
};

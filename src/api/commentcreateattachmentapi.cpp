#include "api/commentcreateattachmentapi.h"

#include "api/apijson.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QMimeDatabase>

void CommentCreateAttachmentAPI::setParams(const QString &path, const QByteArray &bytes)
{
    m_path = path;
    m_bytes = bytes;
    m_reply = QJsonObject();
}

QNetworkRequest CommentCreateAttachmentAPI::createRequest()
{
    return QNetworkRequest(apiUrl(QStringLiteral("%1/comments/create-attachments")));
}

// A file that cannot be read goes as an empty part, which the service refuses.
QHttpMultiPart *CommentCreateAttachmentAPI::multiPart()
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    const QString field = QStringLiteral("files[]");
    if (m_bytes.isNull()) {
        part.setHeader(QNetworkRequest::ContentTypeHeader,
                       QMimeDatabase().mimeTypeForFile(m_path).name());
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       fileDisposition(field, QFileInfo(m_path).fileName()));
        auto *file = new QFile(m_path, multi);
        if (file->open(QIODevice::ReadOnly))
            part.setBodyDevice(file);
        else
            qWarning() << "CommentCreateAttachmentAPI: cannot read the file" << file->errorString();
    } else {
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       fileDisposition(field, QStringLiteral("screenshot.png")));
        part.setBody(m_bytes);
    }
    multi->append(part);
    return multi;
}

void CommentCreateAttachmentAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    const QJsonArray files = reply.value(QLatin1String("comment_files")).toArray();
    if (!files.isEmpty())
        m_reply = files.first().toObject();
}

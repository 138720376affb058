#include "api/sharevideoapi.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>

void ShareVideoAPI::setParams(const QString &path, bool shared)
{
    m_path = path;
    m_upload.shared = shared;
    m_upload.id = -1;
}

QNetworkRequest ShareVideoAPI::createRequest()
{
    return QNetworkRequest(apiUrl(QStringLiteral("%1/draw-screens/create")));
}

// The file streams from disk and closes with the multipart. A file that cannot
// be read goes as an empty part, which the service refuses.
QHttpMultiPart *ShareVideoAPI::multiPart()
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart img;
    img.setHeader(QNetworkRequest::ContentTypeHeader,
                  QMimeDatabase().mimeTypeForFile(m_path).name());
    img.setHeader(QNetworkRequest::ContentDispositionHeader,
                  fileDisposition(QStringLiteral("img"), QFileInfo(m_path).fileName()));
    auto *file = new QFile(m_path, multi);
    if (file->open(QIODevice::ReadOnly))
        img.setBodyDevice(file);
    else
        qWarning() << "ShareVideoAPI: cannot read the video file" << file->errorString();
    multi->append(img);
    multi->append(m_upload.sharedPart());
    return multi;
}

void ShareVideoAPI::parseReply(const QByteArray &body)
{
    m_upload.read(body);
}

void ShareVideoAPI::parseError(const QByteArray &body)
{
    QString message;
    if (SharedUpload::uploadError(body, &message))
        emit shareVideoError(message);
}

#include "api/shareimageapi.h"

#include "app/jpegexif.h"

#include <QBuffer>
#include <QHttpMultiPart>

void ShareImageAPI::setParams(const QString &fileName, const QPixmap &picture, bool shared)
{
    m_fileName = fileName;
    m_picture = picture;
    m_upload.shared = shared;
    m_upload.id = -1;
}

QByteArray ShareImageAPI::jpegBytes(const QPixmap &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 80);
    buffer.close();
    stampJpegExif(&buffer);
    return bytes;
}

QNetworkRequest ShareImageAPI::createRequest()
{
    return QNetworkRequest(apiUrl(QStringLiteral("%1/draw-screens/create")));
}

QHttpMultiPart *ShareImageAPI::multiPart()
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart img;
    img.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
    img.setHeader(QNetworkRequest::ContentDispositionHeader,
                  fileDisposition(QStringLiteral("img"), m_fileName));
    img.setBody(jpegBytes(m_picture));
    multi->append(img);
    multi->append(m_upload.sharedPart());
    return multi;
}

void ShareImageAPI::parseReply(const QByteArray &body)
{
    m_upload.read(body);
}

// The service's text for a refused upload; the framework's error fields stay as
// the failure handling set them.
void ShareImageAPI::parseError(const QByteArray &body)
{
    QString message;
    if (SharedUpload::uploadError(body, &message))
        emit shareImageError(message);
}

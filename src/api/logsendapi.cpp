#include "api/logsendapi.h"

#include "app/privatefiles.h"

#include <QHttpMultiPart>

void LogSendAPI::setParams(const QByteArray &zip, const QString &baseName)
{
    m_zip = zip;
    m_baseName = baseName;
}

QString LogSendAPI::archiveName(const QString &baseName)
{
    return QStringLiteral("logs-%1.zip").arg(PrivateFiles::fileNamePart(baseName));
}

QNetworkRequest LogSendAPI::createRequest()
{
    return QNetworkRequest(apiUrl(QStringLiteral("%1/tech/log-tracker")));
}

QHttpMultiPart *LogSendAPI::multiPart()
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/zip"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   fileDisposition(QStringLiteral("base_name"), archiveName(m_baseName)));
    part.setBody(m_zip);
    multi->append(part);
    return multi;
}

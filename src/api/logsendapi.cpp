#include "api/logsendapi.h"

#include <QHttpMultiPart>

void LogSendAPI::setParams(const QByteArray &zip, const QString &baseName)
{
    m_zip = zip;
    m_baseName = baseName;
}

QString LogSendAPI::archiveName(const QString &baseName)
{
    // Everything but ASCII letters, digits and "@._+-" is encoded; "~" too.
    QString safe = QString::fromLatin1(QUrl::toPercentEncoding(baseName, "@+", "~"));
    if (safe.startsWith(QLatin1Char('.')))
        safe.replace(0, 1, QStringLiteral("%2E"));
    return QStringLiteral("logs-%1.zip").arg(safe);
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
                   QStringLiteral("form-data; name=\"base_name\"; filename=\"%1\"")
                       .arg(archiveName(m_baseName)));
    part.setBody(m_zip);
    multi->append(part);
    return multi;
}

#include "api/postmultipartapi.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>

QNetworkReply *PostMultiPartAPI::sendNetworkRequest()
{
    QNetworkRequest request = createRequest();
    setHeaders(request);
    QHttpMultiPart *parts = multiPart();
    QNetworkReply *reply = networkManager()->post(request, parts);
    if (parts)
        parts->setParent(reply);
    return reply;
}

QString PostMultiPartAPI::fileDisposition(const QString &field, const QString &fileName)
{
    QString quoted;
    quoted.reserve(fileName.size());
    for (const QChar c : fileName) {
        switch (c.unicode()) {
        case '\\':
            quoted += QLatin1String("\\\\");
            break;
        case '"':
            quoted += QLatin1String("%22");
            break;
        case '\r':
            quoted += QLatin1String("%0D");
            break;
        case '\n':
            quoted += QLatin1String("%0A");
            break;
        default:
            quoted += c;
        }
    }
    return QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(field, quoted);
}

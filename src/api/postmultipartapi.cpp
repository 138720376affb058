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

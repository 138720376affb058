#include "api/putapi.h"

#include "api/logredaction.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

QNetworkReply *PutAPI::sendNetworkRequest()
{
    QNetworkRequest request = createRequest();
    setHeaders(request);
    const QByteArray data = body();
    if (holdsPassword(data))
        qInfo() << "PutAPI url:" << loggableUrl(request.url());
    else
        qInfo() << "PutAPI url:" << loggableUrl(request.url())
                << ", data: " << LogRedaction::redacted(data);
    return networkManager()->put(request, data);
}

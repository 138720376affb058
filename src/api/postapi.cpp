#include "api/postapi.h"

#include "api/logredaction.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

QNetworkReply *PostAPI::sendNetworkRequest()
{
    QNetworkRequest request = createRequest();
    setHeaders(request);
    const QByteArray data = body();
    const char *name = metaObject()->className();
    qInfo() << name << loggableUrl(request.url());
    if (!holdsPassword(data))
        qInfo() << name << "data: " << LogRedaction::redacted(data);
    return networkManager()->post(request, data);
}

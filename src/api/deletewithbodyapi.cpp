#include "api/deletewithbodyapi.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

QNetworkReply *DeleteWithBodyAPI::sendNetworkRequest()
{
    QNetworkRequest request = createRequest();
    setHeaders(request);
    const QByteArray data = body();
    qInfo() << "DeleteWithBodyAPI url:" << loggableUrl(request.url());
    return networkManager()->sendCustomRequest(request, "DELETE", data);
}

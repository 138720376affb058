#include "api/activatelinkapi.h"

#include "api/apijson.h"

#include <QHttpMultiPart>

QNetworkRequest ActivateLinkAPI::createRequest()
{
    return QNetworkRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/draw-screens/activate")),
                           {{QStringLiteral("hash"), ApiJson::queryValue(m_hash)}}));
}

QHttpMultiPart *ActivateLinkAPI::multiPart()
{
    return new QHttpMultiPart(QHttpMultiPart::FormDataType);
}

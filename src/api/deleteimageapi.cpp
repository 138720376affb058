#include "api/deleteimageapi.h"

#include "api/apijson.h"

#include <QJsonArray>

QNetworkRequest DeleteImageAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/draw-screens/delete")));
}

QByteArray DeleteImageAPI::body()
{
    return ApiJson::indented({{QStringLiteral("ids"), QJsonArray::fromStringList(m_ids)}});
}

#include "api/categorieslivenupputapi.h"

#include "api/apijson.h"

#include <QJsonArray>

QNetworkRequest CategoriesLivenUpPutAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/categories/liven-up")));
}

QByteArray CategoriesLivenUpPutAPI::body()
{
    return ApiJson::indented({{QStringLiteral("ids"), QJsonArray::fromStringList(m_ids)}});
}

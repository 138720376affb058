#include "api/categoriesdeleteputapi.h"

#include "api/apijson.h"

#include <QJsonArray>

QNetworkRequest CategoriesDeletePutAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/categories/delete")));
}

QByteArray CategoriesDeletePutAPI::body()
{
    return ApiJson::indented({{QStringLiteral("ids"), QJsonArray::fromStringList(m_ids)}});
}

#include "api/categoriesputapi.h"

#include "api/apijson.h"

void CategoriesPutAPI::setParams(int categoryId, const QString &name, int useCount)
{
    m_categoryId = categoryId;
    m_name = name;
    m_useCount = useCount;
}

QNetworkRequest CategoriesPutAPI::createRequest()
{
    return ApiJson::jsonRequest(
        apiUrl(QStringLiteral("%1/categories/") + QString::number(m_categoryId)));
}

QByteArray CategoriesPutAPI::body()
{
    return ApiJson::indented(
        {{QStringLiteral("name"), m_name}, {QStringLiteral("cnt_use"), m_useCount}});
}

#include "api/ticketcategorypostapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

void TicketCategoryPostAPI::setParams(int projectId, const QString &name, int useCount)
{
    m_projectId = projectId;
    m_name = name;
    m_useCount = useCount;
    m_categoryId = -1;
}

QNetworkRequest TicketCategoryPostAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/categories")));
}

QByteArray TicketCategoryPostAPI::body()
{
    return ApiJson::indented({{QStringLiteral("id_project"), m_projectId},
                              {QStringLiteral("name"), m_name},
                              {QStringLiteral("cnt_use"), m_useCount}});
}

void TicketCategoryPostAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    const QJsonObject category = reply.value(QLatin1String("category")).toObject();
    m_name = JsonRead::stringAt(category, QLatin1String("name"));
    m_categoryId = JsonRead::intAt(category, QLatin1String("id"), -1);
}

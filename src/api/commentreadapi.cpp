#include "api/commentreadapi.h"

#include "api/apijson.h"

void CommentReadAPI::setParams(int commentId)
{
    m_body = QJsonObject{{QStringLiteral("id_comment"), QString::number(commentId)}};
}

QNetworkRequest CommentReadAPI::createRequest()
{
    return ApiJson::jsonRequest(apiUrl(QStringLiteral("%1/events/read-by-comment")));
}

QByteArray CommentReadAPI::body()
{
    return ApiJson::indented(m_body);
}

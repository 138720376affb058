#include "api/commentcreateapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

void CommentCreateAPI::setParams(int issueId, const QString &text)
{
    m_issueId = issueId;
    m_text = text;
}

QNetworkRequest CommentCreateAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/comments/create")),
                           {{QStringLiteral("id_issue"), QString::number(m_issueId)}}));
}

QByteArray CommentCreateAPI::body()
{
    return ApiJson::indented({{QStringLiteral("text"), m_text}});
}

void CommentCreateAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_commentId =
        JsonRead::intAt(reply.value(QLatin1String("comment")).toObject(), QLatin1String("id"), 0);
}

#include "api/commentreplyapi.h"

#include "api/apijson.h"

#include <QUrlQuery>

void CommentReplyAPI::setParams(int issueId, int parentCommentId, const QString &sectionUid,
                                const QString &text)
{
    m_issueId = issueId;
    m_parentId = parentCommentId;
    m_sectionUid = sectionUid;
    m_text = text;
}

QNetworkRequest CommentReplyAPI::createRequest()
{
    QList<QPair<QString, QString>> items{
        {QStringLiteral("id_comment"), QString::number(m_parentId)}};
    if (!m_sectionUid.isEmpty())
        items.append({QStringLiteral("uid_section"), ApiJson::queryValue(m_sectionUid)});
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/comments/reply")), items));
}

QByteArray CommentReplyAPI::body()
{
    return ApiJson::indented({{QStringLiteral("text"), m_text}});
}

#include "api/ticketchangestaredcommentapi.h"

#include "api/apijson.h"

void TicketChangeStaredCommentAPI::setParams(int commentId, const QString &sectionUid, bool starred)
{
    m_commentId = commentId;
    m_sectionUid = sectionUid;
    m_starred = starred;
}

QNetworkRequest TicketChangeStaredCommentAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/comments/starred-section")),
                           {{QStringLiteral("id"), QString::number(m_commentId)}}));
}

QByteArray TicketChangeStaredCommentAPI::body()
{
    return ApiJson::indented(
        {{QStringLiteral("is_starred"), m_starred}, {QStringLiteral("uid_section"), m_sectionUid}});
}

void TicketChangeStaredCommentAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        m_starred = !m_starred; // the change is taken back
}

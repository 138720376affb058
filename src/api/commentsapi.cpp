#include "api/commentsapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"

#include <QJsonArray>
#include <QUrlQuery>

CommentsAPI::CommentsAPI(EntityCollection *comments, QObject *parent)
    : GetAPI(parent), m_comments(comments)
{
}

void CommentsAPI::setParams(int ticketNumber)
{
    m_ticketNumber = ticketNumber;
    m_shareHash.clear();
}

void CommentsAPI::setParams(const QString &shareHash)
{
    m_shareHash = shareHash;
}

QNetworkRequest CommentsAPI::createRequest()
{
    const bool shared = !m_shareHash.isEmpty();
    QUrl url =
        apiUrl(shared ? QStringLiteral("%1/comments/shared") : QStringLiteral("%1/comments/index"));
    QUrlQuery query;
    addQueryItems(query);
    if (shared)
        query.addQueryItem(QStringLiteral("hash"), ApiJson::queryValue(m_shareHash));
    else
        query.addQueryItem(QStringLiteral("number"), QString::number(m_ticketNumber));
    url.setQuery(query);
    return QNetworkRequest(url);
}

void CommentsAPI::parseReply(const QByteArray &body)
{
    m_shareHash.clear();
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply)) {
        emit countCommentsStar(0);
        return;
    }
    const QJsonArray comments = reply.value(QLatin1String("comments")).toArray();
    int count = 0;
    for (const QJsonValue &comment : comments)
        count += comment.toObject().value(QLatin1String("sections")).toArray().size();
    emit countCommentsStar(count);
    if (currentPage() == 1)
        m_comments->setFromJson(comments);
    else
        m_comments->appendFromJson(comments);
}

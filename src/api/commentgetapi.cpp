#include "api/commentgetapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"

#include <QUrlQuery>

CommentGetAPI::CommentGetAPI(EntityCollection *comments, QObject *parent)
    : GetAPI(parent), m_comments(comments)
{
}

QNetworkRequest CommentGetAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/comments/") + QString::number(m_commentId));
    QUrlQuery query;
    addQueryItems(query);
    url.setQuery(query);
    return QNetworkRequest(url);
}

// A comment the collection already holds is rewritten in place, so a repeated
// socket event never shows it twice.
void CommentGetAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_comments->updateOrAppendFromJson(reply.value(QLatin1String("comment")).toObject());
}

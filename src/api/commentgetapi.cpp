#include "api/commentgetapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"
#include "model/jsonread.h"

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
    const QJsonObject comment = reply.value(QLatin1String("comment")).toObject();
    const int id = JsonRead::intAt(comment, QLatin1String("id"), 0);
    const int row = comment.isEmpty() ? -1 : m_comments->indexOf(id);
    if (row < 0) {
        m_comments->appendOneFromJson(comment);
        return;
    }
    EntityBase *held = m_comments->at(row);
    held->fromJson(comment);
    emit held->dataUpdated();
}

#include "api/ticketwatchersapi.h"

#include "api/apijson.h"
#include "model/jsonread.h"

#include <QJsonArray>

namespace {
QJsonArray numbers(const QList<int> &ids)
{
    QJsonArray array;
    for (int id : ids)
        array.append(id);
    return array;
}
} // namespace

void TicketWatchersAPI::setParams(int ticketId, const QList<int> &excludeAdd,
                                  const QList<int> &excludeDel)
{
    m_ticketId = ticketId;
    m_excludeAdd = excludeAdd;
    m_excludeDel = excludeDel;
}

QNetworkRequest TicketWatchersAPI::createRequest()
{
    return ApiJson::jsonRequest(
        ApiJson::withQuery(apiUrl(QStringLiteral("%1/issues/watchers")),
                           {{QStringLiteral("id"), QString::number(m_ticketId)}}));
}

QByteArray TicketWatchersAPI::body()
{
    QJsonObject json;
    if (!m_excludeAdd.isEmpty())
        json.insert(QStringLiteral("id_watchers_exclude_add"), numbers(m_excludeAdd));
    if (!m_excludeDel.isEmpty())
        json.insert(QStringLiteral("id_watchers_exclude_del"), numbers(m_excludeDel));
    return ApiJson::indented(json);
}

void TicketWatchersAPI::parseReply(const QByteArray &body)
{
    m_hasIssue = false;
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    m_hasIssue = reply.value(QLatin1String("issue")).isObject();
    const QJsonObject issue = reply.value(QLatin1String("issue")).toObject();
    m_watchersExclude.clear();
    for (const QJsonValue &w : issue.value(QLatin1String("watchersExclude")).toArray()) {
        const int id = JsonRead::intAt(w.toObject(), QLatin1String("id_user"), -1);
        if (id != -1)
            m_watchersExclude.append(id);
    }
}

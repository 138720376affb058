#include "api/usersbyprojectapi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

QNetworkRequest UsersByProjectAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/users/by-project"));
    QUrlQuery query;
    addQueryItems(query);
    if (m_projectId != -1)
        query.addQueryItem(QStringLiteral("id"), QString::number(m_projectId));
    url.setQuery(query);
    return QNetworkRequest(url);
}

void UsersByProjectAPI::parseReply(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        return;
    m_users = doc.object().value(QLatin1String("users")).toArray();
}

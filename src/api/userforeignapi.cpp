#include "api/userforeignapi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

QNetworkRequest UserForeignAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/users/foreign"));
    QUrlQuery query;
    addQueryItems(query);
    query.addQueryItem(QStringLiteral("ids"), QString::number(userId()));
    url.setQuery(query);
    return QNetworkRequest(url);
}

void UserForeignAPI::parseReply(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        return;
    const QJsonArray users = doc.object().value(QLatin1String("users")).toArray();
    m_user.fromJson(users.isEmpty() ? QJsonObject() : users.first().toObject());
}

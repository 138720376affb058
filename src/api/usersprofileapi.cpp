#include "api/usersprofileapi.h"

#include <QJsonDocument>
#include <QJsonObject>

QNetworkRequest UsersProfileAPI::createRequest()
{
    return QNetworkRequest(apiUrl(QStringLiteral("%1/users/profile")));
}

void UsersProfileAPI::parseReply(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        return;
    m_user.fromJson(doc.object().value(QLatin1String("user")).toObject());
}

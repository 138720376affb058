#include "api/userapi.h"

#include "api/apiconstants.h"

#include <QJsonDocument>
#include <QJsonObject>

QNetworkRequest UserAPI::createRequest()
{
    return QNetworkRequest(
        QUrl(QStringLiteral("%1/users/%2").arg(ApiConstants::apiUrl(), QString::number(m_userId))));
}

void UserAPI::parseReply(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        return;
    m_user.fromJson(doc.object().value(QLatin1String("user")).toObject());
}

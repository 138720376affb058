#include "api/loginapi.h"

#include "app/globals.h"
#include "settings/options.h"

#include <QJsonDocument>

void LoginAPI::setParams(const QString &email, const QString &password)
{
    m_email = email;
    m_password = password;
}

QNetworkRequest LoginAPI::createRequest()
{
    QNetworkRequest request(apiUrl(QStringLiteral("%1/auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

QByteArray LoginAPI::body()
{
    const QJsonObject o{{QStringLiteral("email"), m_email},
                        {QStringLiteral("password"), m_password}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

void LoginAPI::parseReply(const QByteArray &body)
{
    m_tokenReceived = false;
    m_appInit = QJsonObject();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        return;
    const QJsonObject o = doc.object();
    const QString token = o.value(QLatin1String("token")).toString();
    m_tokenReceived = !token.isEmpty();
    Options *options = Globals::instance()->options();
    options->token().set(token);
    m_appInit = o.value(QLatin1String("app_init")).toObject();
    options->user()->fromJson(m_appInit.value(QLatin1String("user")).toObject());
}

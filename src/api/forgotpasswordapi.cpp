#include "api/forgotpasswordapi.h"

#include <QJsonDocument>
#include <QJsonObject>

QNetworkRequest ForgotPasswordAPI::createRequest()
{
    QNetworkRequest request(apiUrl(QStringLiteral("%1/forgot-password")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

QByteArray ForgotPasswordAPI::body()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("email"), m_email}})
        .toJson(QJsonDocument::Indented);
}

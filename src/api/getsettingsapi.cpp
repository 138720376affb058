#include "api/getsettingsapi.h"

#include "api/logredaction.h"

#include <QDebug>

QNetworkRequest GetSettingsAPI::createRequest()
{
    return QNetworkRequest(apiUrl(QStringLiteral("%1/settings-global")));
}

void GetSettingsAPI::parseReply(const QByteArray &body)
{
    qInfo() << "GetSettingsAPI:" << LogRedaction::redacted(body);
}

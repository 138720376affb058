#include "api/apiconstants.h"

#include "api/logredaction.h"
#include "app/appconfig.h"

#include <QDebug>
#include <QHostAddress>

namespace ApiConstants {

const QString serviceDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString fileNameDateTimeFormat = QStringLiteral("yyyy_MM_dd-HH_mm_ss");
const QString defaultLanguageCode = QStringLiteral("en-US");

namespace {
QString &currentApiUrl()
{
    static QString url = builtInApiUrl();
    return url;
}

QString &currentSocketUrl()
{
    static QString url = builtInSocketUrl();
    return url;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QString withoutTrailingSlash(const QString &value)
{
    QString out = value.trimmed();
    if (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

// An address without a scheme names a host (and port).
QUrl parsedAddress(const QString &address)
{
    QString text = address;
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    return QUrl(text, QUrl::StrictMode);
}
} // namespace

QString serviceDomain()
{
    return QStringLiteral("tavo.example");
}

QString webName()
{
    return QStringLiteral("www.%1").arg(serviceDomain());
}

QString webSiteUrl()
{
    return QStringLiteral("https://%1").arg(serviceDomain());
}

QString builtInApiUrl()
{
    return QStringLiteral("https://api.%1/v2").arg(serviceDomain());
}

QString apiUrl()
{
    return currentApiUrl();
}

bool isSecureOrLoopback(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool isAllowedApiUrl(const QUrl &url)
{
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    return isSecureOrLoopback(url);
}

bool setApiUrl(const QString &url)
{
    const QString value = withoutTrailingSlash(url);
    if (!isAllowedApiUrl(QUrl(value, QUrl::StrictMode)))
        return false;
    currentApiUrl() = value;
    return true;
}

QString builtInSocketUrl()
{
    return QStringLiteral("https://socket.%1").arg(serviceDomain());
}

QString socketUrl()
{
    return currentSocketUrl();
}

bool setSocketUrl(const QString &url)
{
    const QString value = withoutTrailingSlash(url);
    const QUrl parsed = parsedAddress(value);
    if (value.isEmpty() || !parsed.isValid() || parsed.host().isEmpty())
        return false;
    currentSocketUrl() = value;
    return true;
}

QUrl socketOrigin(const QString &address)
{
    const QUrl server = parsedAddress(address);
    const bool plain = server.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
                       isLoopbackHost(server.host());
    QUrl origin;
    origin.setScheme(plain ? QStringLiteral("ws") : QStringLiteral("wss"));
    origin.setHost(server.host());
    origin.setPort(server.port());
    return origin;
}

bool readLocalConfig()
{
    bool replaced = false;
    const QString api = AppConfig::value(QStringLiteral("api_url")).toString().trimmed();
    if (!api.isEmpty()) {
        if (setApiUrl(api)) {
            qInfo() << "readLocalConfig: using another API url: " << apiUrl();
            replaced = true;
        } else {
            qWarning() << "readLocalConfig: ignoring api_url that is neither https nor http to a "
                          "loopback host";
        }
    }
    const QString socket = AppConfig::value(QStringLiteral("socket_url")).toString().trimmed();
    if (!socket.isEmpty()) {
        if (setSocketUrl(socket)) {
            // Only host and port are used; whatever else the value holds stays out.
            qInfo() << "readLocalConfig: using another SOCKET url: "
                    << LogRedaction::redacted(socketUrl());
            replaced = true;
        } else {
            qWarning() << "readLocalConfig: ignoring socket_url that names no host";
        }
    }
    return replaced;
}

} // namespace ApiConstants

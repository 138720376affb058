#include "api/apiconstants.h"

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

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}
} // namespace

QString builtInApiUrl()
{
    return QStringLiteral("https://api.tavo.app/v2");
}

QString apiUrl()
{
    return currentApiUrl();
}

bool isAllowedApiUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool setApiUrl(const QString &url)
{
    QString value = url.trimmed();
    if (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    if (!isAllowedApiUrl(QUrl(value, QUrl::StrictMode)))
        return false;
    currentApiUrl() = value;
    return true;
}

bool readLocalConfig()
{
    const QString value = AppConfig::value(QStringLiteral("api_url")).toString().trimmed();
    if (value.isEmpty())
        return false;
    if (!setApiUrl(value)) {
        qWarning() << "readLocalConfig: ignoring api_url that is neither https nor http to a "
                      "loopback host";
        return false;
    }
    qInfo() << "readLocalConfig: using another API url: " << apiUrl();
    return true;
}

} // namespace ApiConstants

#include "api/appinitapi.h"

#include "app/globals.h"
#include "model/user.h"
#include "settings/options.h"
#include "settings/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QVariantMap>

QNetworkRequest AppInitAPI::createRequest()
{
    return QNetworkRequest(apiUrl(QStringLiteral("%1/auth/init")));
}

void AppInitAPI::parseReply(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        return;
    parseAppInit(doc.object());
}

void AppInitAPI::parseAppInit(const QJsonObject &appInit)
{
    Globals *globals = Globals::instance();
    User *user = globals->options()->user();

    user->fromJson(appInit.value(QLatin1String("user")).toObject());
    const QVariant snapshot = user->toVariantMap();

    emit beforeReturningFinished();

    const QJsonObject global = appInit.value(QLatin1String("user_settings_global")).toObject();
    globals->settings()->applyServerSettings(global.value(QLatin1String("client_settings")).toArray());

    // Whatever the handlers changed in the user's own data is undone.
    user->fromVariantMap(snapshot);

    QVector<int> &hidden = globals->hiddenProjects();
    hidden.clear();
    for (const QJsonValue &v : appInit.value(QLatin1String("hidden_projects")).toArray())
        hidden.append(v.toInt());
}

QList<int> AppInitAPI::newCompanyIds(const QList<int> &knownIds, const QList<int> &replyIds)
{
    if (knownIds.isEmpty() || replyIds.size() < knownIds.size())
        return {};
    QList<int> remaining = replyIds;
    for (int id : knownIds)
        remaining.removeOne(id);
    remaining.removeOne(-1);
    return remaining;
}

void AppInitAPI::rememberNewCompanies(const QString &email, const QList<int> &companyIds)
{
    if (companyIds.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(email);
    QVariantMap map = settings.value(QStringLiteral("CompanyProjects")).toMap();
    for (int id : companyIds) {
        const QString key = QString::number(id);
        map.insert(key, map.value(key).toList());
    }
    settings.setValue(QStringLiteral("CompanyProjects"), map);
    settings.endGroup();
}

#include "api/appinitapi.h"

#include "app/constants.h"
#include "app/globals.h"
#include "model/authitems.h"
#include "model/company.h"
#include "model/entitycollection.h"
#include "model/jsonread.h"
#include "model/user.h"
#include "model/usersettings.h"
#include "settings/options.h"
#include "settings/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QVariantMap>

AppInitAPI::AppInitAPI(QObject *parent) : GetAPI(parent), m_company(new Company(this)) {}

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

    UserSettings userSettings;
    userSettings.fromJson(appInit.value(QLatin1String("user_settings")).toObject());
    user->setSettings(userSettings);
    AuthItems authItems;
    authItems.fromJson(appInit.value(QLatin1String("auth_items")).toObject());
    user->setAuthItems(authItems);

    user->fromJson(appInit.value(QLatin1String("user")).toObject());
    const QVariant snapshot = user->toVariantMap();

    emit beforeReturningFinished();

    const QJsonObject global = appInit.value(QLatin1String("user_settings_global")).toObject();
    globals->settings()->applyServerSettings(
        global.value(QLatin1String("client_settings")).toArray());

    // Whatever the handlers changed in the user's own data is undone; the rights
    // record keeps its current value.
    const AuthItems keptRights = user->authItems();
    user->fromVariantMap(snapshot);
    user->setAuthItems(keptRights);

    applyCompanies(appInit.value(QLatin1String("companies")).toArray(), *user);

    QVector<int> &hidden = globals->hiddenProjects();
    hidden.clear();
    for (const QJsonValue &v : appInit.value(QLatin1String("hidden_projects")).toArray())
        hidden.append(JsonRead::toInt(v, 0));
}

void AppInitAPI::applyCompanies(const QJsonArray &companies, const User &user)
{
    EntityCollection *collection = Globals::instance()->companies();
    QList<int> knownIds;
    for (const EntityBase *e : collection->entities())
        knownIds.append(e ? e->id() : -1);
    QList<int> replyIds;
    for (const QJsonValue &v : companies)
        replyIds.append(JsonRead::intAt(v.toObject(), QLatin1String("id"), 0));

    const QList<int> added = newCompanyIds(knownIds, replyIds);
    m_hasNewCompany = !added.isEmpty();

    for (const QJsonValue &v : companies) {
        const QJsonObject obj = v.toObject();
        if (JsonRead::intAt(obj, QLatin1String("id"), 0) == user.idCompany()) {
            m_company->fromJson(obj);
            break;
        }
    }

    collection->setFromJson(companies);

    if (m_hasNewCompany) {
        collection->setCurrentId(added.first());
        rememberNewCompanies(user.email(), added);
    }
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
    QVariantMap map = settings.value(companyProjectsKey).toMap();
    for (int id : companyIds) {
        const QString key = QString::number(id);
        map.insert(key, map.value(key).toList());
    }
    settings.setValue(companyProjectsKey, map);
    settings.endGroup();
}

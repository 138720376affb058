#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// App-init replies in the service's shape, for tests that sign a user in.
namespace AppInitJson {

inline QJsonObject company(int id, const QString &uid, const QString &name,
                           int screensInterval = 600)
{
    return QJsonObject{{"id", id},
                       {"id_user", 1},
                       {"uid", uid},
                       {"name", name},
                       {"timezone", "UTC"},
                       {"timezone_offset", 0},
                       {"screens_interval", screensInterval},
                       {"screens_quality", "hd"},
                       {"is_my", 1}};
}

// User 1 of company 1 ("User 1", user1@example.test) with the given role.
inline QJsonObject reply(const QJsonArray &companies, const QString &role = "user",
                         const QString &email = "user1@example.test")
{
    const QJsonObject user{{"id", 1},          {"id_company", 1},     {"role", role},
                           {"name", "User 1"}, {"avatar_url", ""},    {"email", email},
                           {"is_online", 1},   {"timezone_offset", 0}};
    const bool owner = role == QLatin1String("owner");
    return QJsonObject{{"user", user},
                       {"user_settings", QJsonObject()},
                       {"auth_items", QJsonObject{{"owner", owner}, {"coder", true}}},
                       {"user_settings_global", QJsonObject{{"client_settings", QJsonArray()}}},
                       {"companies", companies},
                       {"hidden_projects", QJsonArray()}};
}

} // namespace AppInitJson

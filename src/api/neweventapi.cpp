#include "api/neweventapi.h"

#include "api/apijson.h"
#include "app/globals.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"

#include <QJsonArray>

namespace {
// The service sends the numbers as decimal strings; anything else reads 0.
int decimalText(const QJsonValue &value)
{
    return value.isString() ? value.toString().toInt() : 0;
}
} // namespace

QNetworkRequest NewEventAPI::createRequest()
{
    return QNetworkRequest(apiUrl(QStringLiteral("%1/events/counts-by-project-unread")));
}

void NewEventAPI::parseReply(const QByteArray &body)
{
    Globals *globals = Globals::instance();
    for (EntityBase *entity : globals->projects()->entities())
        if (auto *project = qobject_cast<Project *>(entity))
            project->setUnreadCount(0);
    int total = 0;
    QJsonObject reply;
    if (ApiJson::parseObject(body, &reply)) {
        for (const QJsonValue &value : reply.value(QLatin1String("counts_by_project")).toArray()) {
            const QJsonObject entry = value.toObject();
            const int count = decimalText(entry.value(QLatin1String("count")));
            Project *project =
                globals->projectById(decimalText(entry.value(QLatin1String("id_project"))));
            if (!project)
                continue;
            total += count;
            project->setUnreadCount(count);
        }
    }
    emit countChanged(total);
}

#include "standinservice.h"

#include <QJsonObject>

// Control calls of the socket half of the stand-in.

bool StandInService::socketConfig(int pingIntervalMs, int pingTimeoutMs)
{
    return control("POST", "/__control/socket/config",
                   QJsonObject{{"pingInterval", pingIntervalMs}, {"pingTimeout", pingTimeoutMs}}) ==
           200;
}

bool StandInService::socketEmit(const QString &event, const QJsonValue &data, const QString &toUid)
{
    QJsonObject body{{"event", event}};
    if (!data.isUndefined())
        body.insert("data", data);
    if (!toUid.isEmpty())
        body.insert("to", toUid);
    return control("POST", "/__control/socket/emit", body) == 200;
}

bool StandInService::socketRaw(const QString &text, const QString &toUid)
{
    QJsonObject body{{"text", text}};
    if (!toUid.isEmpty())
        body.insert("to", toUid);
    return control("POST", "/__control/socket/raw", body) == 200;
}

bool StandInService::socketDrop()
{
    return control("POST", "/__control/socket/drop", QJsonObject{}) == 200;
}

bool StandInService::socketSilence(bool on)
{
    return control("POST", "/__control/socket/silence", QJsonObject{{"on", on}}) == 200;
}

QJsonObject StandInService::socketLog()
{
    QJsonValue reply;
    if (control("GET", "/__control/socket/log", QJsonValue(), &reply) != 200)
        return QJsonObject();
    return reply.toObject();
}

#include "standinservice.h"

// Control calls of the tracking half of the stand-in.

bool StandInService::trackingConfig(const QJsonObject &config)
{
    return control("POST", "/__control/tracking/config", config) == 200;
}

QJsonArray StandInService::trackingLedger(QJsonObject *counts)
{
    QJsonValue reply;
    control("GET", "/__control/tracking/ledger", QJsonValue(), &reply);
    if (counts)
        *counts = reply.toObject();
    return reply.toObject().value("ledger").toArray();
}

QStringList StandInService::kindsOf(const QJsonArray &entries)
{
    QStringList out;
    for (const QJsonValue &e : entries)
        out << e.toObject().value("kind").toString();
    return out;
}

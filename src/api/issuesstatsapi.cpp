#include "api/issuesstatsapi.h"

void IssuesStatsAPI::setParams(const QMap<QString, QString> &filters)
{
    TimersListAPI::setParams(filters, {});
}

QNetworkRequest IssuesStatsAPI::createRequest()
{
    return requestFor(QStringLiteral("%1/timers/issues-stats"));
}

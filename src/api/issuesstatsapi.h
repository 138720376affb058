#pragma once

#include "api/timerslistapi.h"

// The tracked totals of one task (GET "%1/timers/issues-stats"), read like the
// timer list; it sends no sort keys.
class IssuesStatsAPI : public TimersListAPI
{
    Q_OBJECT
public:
    explicit IssuesStatsAPI(EntityCollection *timers, QObject *parent = nullptr)
        : TimersListAPI(timers, parent)
    {
    }

    void setParams(const QMap<QString, QString> &filters);

    QNetworkRequest createRequest() override;
};

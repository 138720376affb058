#pragma once

#include "api/getapi.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QString>

// The tracked time day by day (GET "%1/timers/aggregate?mode=day").
class TimersAggregateAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit TimersAggregateAPI(QObject *parent = nullptr) : GetAPI(parent) {}

    void setParams(const QMap<QString, QString> &filters) { m_filters = filters; }

    // Seconds tracked on the date of `from` and later; bug time apart.
    qint64 spentByDate(const QDateTime &from) const;
    qint64 bugSpentByDate(const QDateTime &from) const;
    QJsonArray timers() const { return m_timers; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;

private:
    qint64 sum(const QDateTime &from, QLatin1String key) const;

    QMap<QString, QString> m_filters;
    QJsonArray m_timers;
};

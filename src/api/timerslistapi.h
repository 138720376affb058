#pragma once

#include "api/getapi.h"

#include <QMap>
#include <QString>
#include <QStringList>

class EntityCollection;

// The user's timers (GET "%1/timers"), replacing a timer collection the caller
// owns. "sort" is always sent, empty when there are no keys.
class TimersListAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit TimersListAPI(EntityCollection *timers, QObject *parent = nullptr);

    void setParams(const QMap<QString, QString> &filters, const QStringList &sort);

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;
    void addQueryItems(QUrlQuery &query) override;

protected:
    QNetworkRequest requestFor(const QString &pathTemplate);

    EntityCollection *m_timers;
    QMap<QString, QString> m_filters;
    QStringList m_sort;
};

#pragma once

#include "api/getapi.h"

#include <QMap>
#include <QString>
#include <QStringList>

class EntityCollection;

// One page of the tickets that match the filters (GET "%1/issues"); every page
// replaces the ticket collection, which it does not own.
class TicketsAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit TicketsAPI(EntityCollection *tickets, QObject *parent = nullptr);

    // New filters or sort keys send the next request back to page 1.
    void setParams(const QMap<QString, QString> &filters, const QStringList &sort);
    QMap<QString, QString> filters() const { return m_filters; }
    QStringList sort() const { return m_sort; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;
    void addQueryItems(QUrlQuery &query) override;

private:
    EntityCollection *m_tickets;
    QMap<QString, QString> m_filters;
    QStringList m_sort;
};

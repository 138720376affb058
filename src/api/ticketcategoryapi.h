#pragma once

#include "api/getapi.h"

#include <QList>
#include <QStringList>

// A project's ordinary or suggested categories (tags), GET "%1/categories".
// The three result lists run in parallel, in the order of the reply.
class TicketCategoryAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit TicketCategoryAPI(QObject *parent = nullptr) : GetAPI(parent) {}

    // `suggested` 1 asks for the ones the service made itself. Empties the lists.
    void setParams(int projectId, int suggested);

    QStringList names() const { return m_names; }
    QList<int> ids() const { return m_ids; }
    QList<int> useCounts() const { return m_useCounts; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;
    void addQueryItems(QUrlQuery &query) override;

private:
    int m_projectId = -1;
    int m_suggested = 0;
    QStringList m_names;
    QList<int> m_ids;
    QList<int> m_useCounts;
};

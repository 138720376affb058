#pragma once

#include "api/getapi.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Finds the page of the ticket list (20 a page) that shows one ticket, walking
// the same list in pages of 1000. One object serves one search.
class TicketsPageFinderAPI : public GetAPI
{
    Q_OBJECT
public:
    static constexpr int listPageSize = 20;

    explicit TicketsPageFinderAPI(QObject *parent = nullptr);

    void setParams(const QMap<QString, QString> &filters, const QStringList &sort, int ticketId);

    bool isFound() const { return m_found; }
    // 0-based page of the list; meaningful once found.
    int foundPage() const { return m_position; }
    int ticketId() const { return m_ticketId; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;
    void addQueryItems(QUrlQuery &query) override;

private:
    QMap<QString, QString> m_filters;
    QStringList m_sort;
    int m_ticketId = -1;
    int m_position = 0;
    bool m_found = false;
};

#pragma once

#include "api/baseapi.h"

class QUrlQuery;

// Base of the GET requests, with paging ("per-page" and "page" query items and
// the "X-Pagination-" reply headers).
class GetAPI : public BaseAPI
{
    Q_OBJECT
public:
    explicit GetAPI(QObject *parent = nullptr);

    void parseHeaders(QNetworkReply *reply) override;
    QNetworkReply *sendNetworkRequest() override;
    // Sends the current page again (page 1 while none is loaded).
    void sendRequest() override;

    // Sends the next page while there is one; otherwise does nothing.
    virtual void requestNextPage();
    virtual void addQueryItems(QUrlQuery &query);
    void requestPreviousPage();
    void requestFirstPage();

    void setPaginated(bool paginated);
    bool isPaginated() const { return m_paginated; }
    int perPage() const { return m_perPage; }
    void setPerPage(int perPage) { m_perPage = perPage; }
    int currentPage() const { return m_currentPage == 0 ? 1 : m_currentPage; }
    void setCurrentPage(int page) { m_currentPage = page; }
    void resetPage() { m_currentPage = 0; }
    // Back to no page read: no current page, no further pages, no counts.
    void resetPaging();
    int pageCount() const { return m_pageCount; }
    int totalCount() const { return m_totalCount; }
    bool hasMore() const { return m_hasMore; }

private:
    void sendPage(int page);

    bool m_paginated = false;
    bool m_hasMore = false;
    int m_totalCount = 0;
    int m_pageCount = 0;
    int m_currentPage = 0;
    int m_perPage = 1000;
};

#include "api/getapi.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

GetAPI::GetAPI(QObject *parent) : BaseAPI(parent)
{
    setPaginated(false);
}

void GetAPI::setPaginated(bool paginated)
{
    m_paginated = paginated;
    m_perPage = paginated ? 20 : 1000;
}

void GetAPI::resetPaging()
{
    m_currentPage = 0;
    m_hasMore = false;
    m_totalCount = 0;
    m_pageCount = 0;
}

void GetAPI::addQueryItems(QUrlQuery &query)
{
    query.addQueryItem(QStringLiteral("per-page"), QString::number(m_perPage));
    query.addQueryItem(QStringLiteral("page"), QString::number(m_currentPage + 1));
}

QNetworkReply *GetAPI::sendNetworkRequest()
{
    QNetworkRequest request = createRequest();
    setHeaders(request);
    qInfo() << metaObject()->className() << "getRequest:" << loggableUrl(request.url());
    return networkManager()->get(request);
}

// The page sent is `page`: the current page is moved for the moment of the send
// (the query is built from it) and put back before any reply arrives.
void GetAPI::sendPage(int page)
{
    const int saved = m_currentPage;
    m_currentPage = page - 1;
    BaseAPI::sendRequest();
    m_currentPage = saved;
}

void GetAPI::sendRequest()
{
    sendPage(qMax(m_currentPage, 1));
}

void GetAPI::requestNextPage()
{
    if (!m_hasMore)
        return;
    sendPage(m_currentPage + 1);
}

void GetAPI::requestPreviousPage()
{
    sendPage(qMax(m_currentPage - 1, 1));
}

void GetAPI::requestFirstPage()
{
    sendPage(1);
}

void GetAPI::parseHeaders(QNetworkReply *reply)
{
    BaseAPI::parseHeaders(reply);
    if (!reply->hasRawHeader("X-Pagination-Page-Count"))
        return;
    auto number = [reply](const char *name) { return reply->rawHeader(name).trimmed().toInt(); };
    m_totalCount = number("X-Pagination-Total-Count");
    m_pageCount = number("X-Pagination-Page-Count");
    m_currentPage = number("X-Pagination-Current-Page");
    const int perPage = number("X-Pagination-Per-Page");
    if (perPage > 0) // a page size of 0 would ask for empty pages
        m_perPage = perPage;
    m_hasMore = m_currentPage < m_pageCount;
}

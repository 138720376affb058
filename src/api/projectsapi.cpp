#include "api/projectsapi.h"

#include "api/apijson.h"
#include "model/entitycollection.h"

#include <QJsonArray>
#include <QUrlQuery>

ProjectsAPI::ProjectsAPI(EntityCollection *projects, QObject *parent)
    : GetAPI(parent), m_projects(projects)
{
}

void ProjectsAPI::setParams(const QMap<QString, QString> &filters)
{
    if (filters != m_filters)
        resetPage();
    m_filters = filters;
}

void ProjectsAPI::addQueryItems(QUrlQuery &query)
{
    GetAPI::addQueryItems(query);
    ApiJson::addFilters(query, m_filters);
}

QNetworkRequest ProjectsAPI::createRequest()
{
    QUrl url = apiUrl(QStringLiteral("%1/projects"));
    QUrlQuery query;
    addQueryItems(query);
    url.setQuery(query);
    return QNetworkRequest(url);
}

void ProjectsAPI::parseReply(const QByteArray &body)
{
    QJsonObject reply;
    if (!ApiJson::parseObject(body, &reply))
        return;
    const QJsonArray projects = reply.value(QLatin1String("projects")).toArray();
    if (currentPage() == 1)
        m_projects->setFromJson(projects);
    else
        m_projects->appendFromJson(projects);
}

#pragma once

#include "api/getapi.h"

#include <QMap>
#include <QString>

class EntityCollection;

// The projects of the current company (GET "%1/projects"), filling a project
// collection it does not own: page 1 replaces it, later pages append.
class ProjectsAPI : public GetAPI
{
    Q_OBJECT
public:
    explicit ProjectsAPI(EntityCollection *projects, QObject *parent = nullptr);

    // New filters send the next request back to page 1.
    void setParams(const QMap<QString, QString> &filters);
    QMap<QString, QString> filters() const { return m_filters; }

    QNetworkRequest createRequest() override;
    void parseReply(const QByteArray &body) override;
    void addQueryItems(QUrlQuery &query) override;

private:
    EntityCollection *m_projects;
    QMap<QString, QString> m_filters;
};

#pragma once

#include <QSortFilterProxyModel>

class ProjectsModel;

// Drops the folded projects and orders the rest by position: "All projects"
// first, the visible projects, then the group row or the hidden projects.
class ProjectsModelProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ProjectsModelProxy(ProjectsModel *model, QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    ProjectsModel *m_model;
};

#include "browser/projectsmodelproxy.h"

#include "browser/projectsmodel.h"
#include "model/project.h"

ProjectsModelProxy::ProjectsModelProxy(ProjectsModel *model, QObject *parent)
    : QSortFilterProxyModel(parent), m_model(model)
{
    setSortRole(Qt::DisplayRole);
}

bool ProjectsModelProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex source = m_model->index(sourceRow, 0, sourceParent);
    const bool hidden = source.data(ProjectsModel::HiddenRole).toBool();
    return m_model->showsAllProjects() || !hidden;
}

bool ProjectsModelProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (left.data(ProjectsModel::HiddenRole).toBool())
        return false;
    if (right.data(ProjectsModel::HiddenRole).toBool())
        return true;
    auto *a = left.data(ProjectsModel::ProjectRole).value<Project *>();
    auto *b = right.data(ProjectsModel::ProjectRole).value<Project *>();
    if (!a)
        return false;
    if (!b)
        return true;
    return a->position() < b->position();
}

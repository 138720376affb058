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

// Rows that compare equal keep the collection's order: the proxy's stable sort alone
// would keep whatever order rows were admitted in.
bool ProjectsModelProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftHidden = left.data(ProjectsModel::HiddenRole).toBool();
    const bool rightHidden = right.data(ProjectsModel::HiddenRole).toBool();
    if (leftHidden != rightHidden)
        return rightHidden;
    if (leftHidden)
        return left.row() < right.row();
    auto *a = left.data(ProjectsModel::ProjectRole).value<Project *>();
    auto *b = right.data(ProjectsModel::ProjectRole).value<Project *>();
    if (!a != !b)
        return a != nullptr;
    if (!a)
        return left.row() < right.row();
    if (a->position() != b->position())
        return a->position() < b->position();
    return left.row() < right.row();
}

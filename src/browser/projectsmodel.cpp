#include "browser/projectsmodel.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"
#include "widgets/pixmaputils.h"

#include <climits>

ProjectsModel::ProjectsModel(EntityCollectionWithAll *projects, QObject *parent)
    : QAbstractListModel(parent), m_projects(projects)
{
    connect(m_projects, &EntityCollection::beforeAllUpdated, this, [this] { beginResetModel(); });
    connect(m_projects, &EntityCollection::allUpdated, this, [this] { endResetModel(); });
    connect(m_projects, &EntityCollection::entityUpdated, this,
            [this](int row) { emit dataChanged(index(row), index(row)); });
    connect(m_projects, &EntityCollection::appendNewDataBegin, this,
            [this](int begin, int end) { beginInsertRows(QModelIndex(), begin, end); });
    connect(m_projects, &EntityCollection::appendNewDataEnd, this, [this] { endInsertRows(); });
    updateHiddenCountIcon();
}

int ProjectsModel::iconSide()
{
    return uiMetric(33);
}

int ProjectsModel::cellSide()
{
    const int icon = iconSide();
    int side = qRound(qRound(3.0 * icon) * 0.5);
    if ((side - icon) % 2 != 0)
        ++side;
    return side;
}

int ProjectsModel::columnWidth()
{
    return cellSide() + uiMetric(18);
}

int ProjectsModel::rowHeight()
{
    return cellSide() + uiMetric(2);
}

int ProjectsModel::rowCount(const QModelIndex &) const
{
    return m_projects->count();
}

bool ProjectsModel::isHidden(int row) const
{
    auto *project = qobject_cast<Project *>(m_projects->at(row));
    return project && project->id() != -1 &&
           Globals::instance()->hiddenProjects().contains(project->id());
}

int ProjectsModel::hiddenCount() const
{
    int count = 0;
    for (int row = 0; row < m_projects->count(); ++row)
        count += isHidden(row) ? 1 : 0;
    return count;
}

bool ProjectsModel::showsAllProjects() const
{
    return m_expanded || hiddenCount() == 0;
}

// The first hidden project with the smallest position stands for all of them; a
// visible project at the same position stays a project.
int ProjectsModel::groupRow() const
{
    if (showsAllProjects())
        return -1;
    int found = -1;
    int smallest = INT_MAX;
    for (int row = 0; row < m_projects->count(); ++row) {
        if (!isHidden(row))
            continue;
        const int position = static_cast<Project *>(m_projects->at(row))->position();
        if (found < 0 || position < smallest) {
            smallest = position;
            found = row;
        }
    }
    return found;
}

bool ProjectsModel::isHiddenGroupRow(const QModelIndex &index) const
{
    return index.isValid() && index.row() == groupRow();
}

QVariant ProjectsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= rowCount())
        return QVariant();
    if (index.row() == groupRow()) {
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("+%1").arg(hiddenCount());
        case Qt::DecorationRole:
            return m_countIcon;
        case Qt::ToolTipRole:
            return QStringLiteral("Show hidden projects");
        case CursorRole:
            return int(Qt::PointingHandCursor);
        case UnreadCountRole: {
            // Every folded project adds its events; a negative count adds nothing.
            int sum = 0;
            for (int row = 0; row < m_projects->count(); ++row) {
                if (isHidden(row))
                    sum += qMax(0, static_cast<Project *>(m_projects->at(row))->unreadCount());
            }
            return sum;
        }
        case HiddenRole:
            return false;
        default:
            return QVariant();
        }
    }
    auto *project = qobject_cast<Project *>(m_projects->at(index.row()));
    if (!project)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return project->id() == -1 ? tr("All projects") : project->name();
    case Qt::DecorationRole:
        if (index.row() == 0)
            return QPixmap(QStringLiteral(":/assets/images/pad.svg"));
        return project->logo();
    case ProjectRole:
        return QVariant::fromValue(project);
    case CursorRole:
        return int(Qt::PointingHandCursor);
    case UnreadCountRole:
        return project->unreadCount();
    case HiddenRole:
        return isHidden(index.row());
    default:
        return QVariant();
    }
}

void ProjectsModel::updateHiddenCountIcon()
{
    const QSize side(iconSide(), iconSide());
    const QPixmap logo =
        PixmapUtils::textLogo(QStringLiteral("+%1").arg(hiddenCount()), Qt::black, Qt::transparent,
                              side, false, 0, 5, QStringLiteral("Sans Serif"));
    m_countIcon = logo.isNull() ? QPixmap()
                                : logo.scaled(side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void ProjectsModel::setShowHidden(bool show)
{
    m_expanded = show;
    updateHiddenCountIcon();
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

#include "taskbar/tasksmodel.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/project.h"
#include "tracking/task.h"
#include "widgets/pixmaputils.h"

#include <QFont>
#include <QGuiApplication>
#include <QPixmap>
#include <cmath>

namespace {

const QColor kAvatarBackground(0xed, 0x87, 0x4f);

} // namespace

TasksModel::TasksModel(QObject *parent) : QAbstractListModel(parent) {}

int TasksModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_tasks.size();
}

QVariant TasksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tasks.size())
        return QVariant();
    const Task *task = m_tasks.at(index.row());
    if (!task)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return task->label();
    case Qt::DecorationRole: {
        const Project *project = Globals::instance()->projectById(task->projectId());
        if (project && !project->logo().isNull())
            return project->logo();
        const int side = int(std::lround(uiMetric(32) * qApp->devicePixelRatio()));
        const QSize size(side, side);
        // Recent tasks are expected to have their project loaded; a missing one is
        // marked rather than guessed.
        if (!project)
            return PixmapUtils::textLogo(QStringLiteral("?"), Qt::white, kAvatarBackground, size,
                                         false, 0, 0, QStringLiteral("Sans Serif"));
        return PixmapUtils::initialsLogo(project->name(), Qt::white, kAvatarBackground, size, false,
                                         0, 0, QStringLiteral("Sans Serif"));
    }
    case Qt::FontRole:
        return QFont();
    default:
        return QVariant();
    }
}

void TasksModel::setTasks(const QList<Task *> &tasks)
{
    beginResetModel();
    m_tasks = tasks;
    endResetModel();
}

#pragma once

#include <QAbstractListModel>
#include <QList>

class Task;

// The rows of the recent-task drop-down. The tasks belong to their TaskManager.
class TasksModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TasksModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setTasks(const QList<Task *> &tasks);
    QList<Task *> tasks() const { return m_tasks; }

private:
    QList<Task *> m_tasks;
};

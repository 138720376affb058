#pragma once

#include <QAbstractListModel>
#include <QList>

// The assignee rows of a project: one per user id, the id 0 being the row "Nobody".
class ComboBoxAssignModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ComboBoxAssignModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setUsers(const QList<int> &ids);
    QList<int> users() const { return m_users; }
    void setIconSize(int size) { m_iconSize = size; }
    int iconSize() const { return m_iconSize; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    // The user id of a row; -1 for an invalid index or a row beyond the model.
    int idAt(const QModelIndex &index) const;

    QList<int> m_users;
    int m_iconSize = 0;
};

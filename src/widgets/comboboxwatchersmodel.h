#pragma once

#include "widgets/comboboxassignmodel.h"

// The watcher rows: the id 0 heads the list ("Watchers"); every other row is checked
// unless its user is excluded. A toggle only asks (usersAdd / usersDel); the excluded
// ids change when the service has answered.
class ComboBoxWatchersModel : public ComboBoxAssignModel
{
    Q_OBJECT
public:
    explicit ComboBoxWatchersModel(QObject *parent = nullptr) : ComboBoxAssignModel(parent) {}

    void setExcludedUsers(const QList<int> &ids) { m_excluded = ids; }
    QList<int> excludedUsers() const { return m_excluded; }
    void toggleUser(int row);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // The user starts watching.
    void usersDel(int id);
    // The user stops watching.
    void usersAdd(int id);

private:
    QList<int> m_excluded;
};

#include "editors/managecategoriesmodel.h"

ManageCategoriesModel::ManageCategoriesModel(QObject *parent) : QAbstractTableModel(parent) {}

int ManageCategoriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_entries.size() + 1) / 2;
}

int ManageCategoriesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

int ManageCategoriesModel::positionOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const int position = index.row() + index.column() * rowCount();
    return position < m_entries.size() ? position : -1;
}

QVariant ManageCategoriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int position = positionOf(index);
    if (position < 0)
        return role == PositionRole ? QVariant(-1) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_entries.at(position).first;
    case WeightRole:
        return m_entries.at(position).second;
    case PositionRole:
        return position;
    case Qt::CheckStateRole:
        return m_checked.contains(index) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool ManageCategoriesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The empty cell holds no tag and is never checked.
    if (role != Qt::CheckStateRole || positionOf(index) < 0)
        return false;
    if (value.toInt() == Qt::Checked)
        m_checked.insert(index);
    else
        m_checked.remove(index);
    emit checked(!m_checked.isEmpty());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ManageCategoriesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    if (positionOf(index) < 0)
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsUserCheckable;
}

void ManageCategoriesModel::setCategories(const QList<Entry> &entries)
{
    beginResetModel();
    m_checked.clear();
    m_entries = entries;
    endResetModel();
}

void ManageCategoriesModel::setAllChecked(bool check)
{
    m_checked.clear();
    if (check) {
        const int rows = rowCount();
        for (int position = 0; position < m_entries.size(); ++position)
            m_checked.insert(index(position % rows, position / rows));
    }
    emit layoutChanged();
}

QList<int> ManageCategoriesModel::checkedPositions() const
{
    QList<int> positions;
    for (const QPersistentModelIndex &cell : m_checked) {
        const int position = positionOf(cell);
        if (position >= 0)
            positions.append(position);
    }
    return positions;
}

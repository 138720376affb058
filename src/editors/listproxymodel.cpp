#include "editors/listproxymodel.h"

namespace {

// More names than this fill a third column.
constexpr int twoColumnLimit = 10;

} // namespace

ListProxyModel::ListProxyModel(QObject *parent, int rowLimit)
    : QAbstractItemModel(parent), m_rowLimit(qMax(1, rowLimit))
{
}

void ListProxyModel::setSourceModel(QAbstractItemModel *source)
{
    if (source == m_sourceModel)
        return;
    if (m_sourceModel)
        disconnect(m_sourceModel, nullptr, this, nullptr);
    m_sourceModel = source;
    if (!source)
        return;
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this] { emit layoutAboutToBeChanged(); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    for (auto signal :
         {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved,
          &QAbstractItemModel::columnsAboutToBeInserted,
          &QAbstractItemModel::columnsAboutToBeRemoved})
        connect(source, signal, this, [this] { beginResetModel(); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(source, signal, this, [this] { endResetModel(); });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(source, &QAbstractItemModel::dataChanged, this, &ListProxyModel::sourceDataChanged);
}

int ListProxyModel::sourceRows() const
{
    return m_sourceModel ? m_sourceModel->rowCount() : 0;
}

QModelIndex ListProxyModel::mapToSource(const QModelIndex &index) const
{
    if (!index.isValid() || !m_sourceModel)
        return QModelIndex();
    const int sourceRow = index.row() + index.column() * m_rowLimit;
    if (sourceRow >= sourceRows())
        return QModelIndex();
    return m_sourceModel->index(sourceRow, 0);
}

QModelIndex ListProxyModel::mapFromSource(const QModelIndex &source) const
{
    if (!source.isValid())
        return QModelIndex();
    return index(source.row() % m_rowLimit, source.row() / m_rowLimit);
}

QModelIndex ListProxyModel::index(int row, int column, const QModelIndex &) const
{
    return createIndex(row, column);
}

QModelIndex ListProxyModel::parent(const QModelIndex &child) const
{
    const QModelIndex source = mapToSource(child);
    if (!source.isValid())
        return QModelIndex();
    return mapFromSource(m_sourceModel->parent(source));
}

int ListProxyModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return qMin(sourceRows(), m_rowLimit);
}

int ListProxyModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int rows = sourceRows();
    if (rows <= m_rowLimit)
        return 1;
    return rows <= twoColumnLimit ? 2 : 3;
}

bool ListProxyModel::hasChildren(const QModelIndex &index) const
{
    const QModelIndex source = mapToSource(index);
    return source.isValid() && m_sourceModel->hasChildren(source);
}

QVariant ListProxyModel::data(const QModelIndex &index, int role) const
{
    const QModelIndex source = mapToSource(index);
    return source.isValid() ? m_sourceModel->data(source, role) : QVariant();
}

Qt::ItemFlags ListProxyModel::flags(const QModelIndex &index) const
{
    const QModelIndex source = mapToSource(index);
    return source.isValid() ? m_sourceModel->flags(source) : Qt::NoItemFlags;
}

void ListProxyModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QVector<int> &roles)
{
    emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
}

#pragma once

#include <QAbstractItemModel>
#include <QPointer>

// Lays a list out as a grid: the list's first rows down the first column, the next ones
// down the second, and so on; at most three columns. Any change of the list's rows or
// columns resets the whole grid.
class ListProxyModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit ListProxyModel(QObject *parent = nullptr, int rowLimit = 5);

    void setSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *sourceModel() const { return m_sourceModel; }
    int rowLimit() const { return m_rowLimit; }

    QModelIndex mapToSource(const QModelIndex &index) const;
    QModelIndex mapFromSource(const QModelIndex &source) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &index = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QVector<int> &roles);
    int sourceRows() const;

    int m_rowLimit;
    // Not owned; the list may go before the grid when their common parent is destroyed.
    QPointer<QAbstractItemModel> m_sourceModel;
};

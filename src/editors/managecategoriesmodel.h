#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>

// The tags of the management panel in two columns: the first half of the list runs
// down the left column, the rest down the right one. Each cell that shows a tag can
// be checked.
class ManageCategoriesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // A tag's name and its weight as text.
    using Entry = QPair<QString, QString>;
    static constexpr int WeightRole = Qt::UserRole + 1;
    // The entry's position in the list; -1 on the empty cell.
    static constexpr int PositionRole = Qt::UserRole + 2;

    explicit ManageCategoriesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setCategories(const QList<Entry> &entries);
    void setAllChecked(bool check);
    // The positions of the checked cells, in no fixed order.
    QList<int> checkedPositions() const;
    int checkedCount() const { return m_checked.size(); }

signals:
    void checked(bool check);

private:
    // The entry a cell shows, or -1.
    int positionOf(const QModelIndex &index) const;

    QList<Entry> m_entries;
    QSet<QPersistentModelIndex> m_checked;
};

#pragma once

#include <QAbstractListModel>

// The eight priorities, highest first: row r stands for priority 8 - r ("ALT+8" first).
class ComboBoxTicketProperty : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int priorityCount = 8;

    explicit ComboBoxTicketProperty(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

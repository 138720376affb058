#pragma once

#include <QAbstractListModel>
#include <QStringList>

// Icon rows loaded from image paths; the rows carry no text.
class ComboBoxIconModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ComboBoxIconModel(QObject *parent = nullptr);

    void setItems(const QStringList &paths);
    // Logical pixels; the next data() uses it, the views are not told.
    void setIconHeight(int pixels) { m_iconHeight = pixels; }
    int iconHeight() const { return m_iconHeight; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_paths;
    int m_iconHeight;
};

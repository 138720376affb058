#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// The backgrounds of the gallery in three columns: plain colours ("rgb(r,g,b)", three
// digits each) and pictures by path. An incomplete last row is not shown.
class ImageGalleryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ImageGalleryModel(QObject *parent = nullptr);

    static const QStringList &backgroundColors();
    // The colours, then the pictures of the background folder, brightest first.
    static QStringList backgroundList();
    static QStringList backgroundList(const QString &folder);
    // Brightness plus lightness, descending, then by path; unreadable pictures last.
    static QStringList sortedByBrightness(const QStringList &paths);

    void setImages(const QStringList &images);
    QStringList images() const { return m_images; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_columns = 3;
    QStringList m_images;
};

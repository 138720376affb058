#include "widgets/imagegallerymodel.h"

#include <QDirIterator>
#include <QImageReader>
#include <QPixmap>
#include <QtMath>

#include <algorithm>
#include <limits>
#include <vector>

static const QString pictureFolder = QStringLiteral(":/assets/images/chat_bg/");

ImageGalleryModel::ImageGalleryModel(QObject *parent) : QAbstractTableModel(parent) {}

const QStringList &ImageGalleryModel::backgroundColors()
{
    static const QStringList colors{
        "rgb(255,255,255)", "rgb(253,239,239)", "rgb(235,187,182)", "rgb(248,193,187)",
        "rgb(243,239,238)", "rgb(244,231,227)", "rgb(244,217,208)", "rgb(214,205,200)",
        "rgb(244,239,236)", "rgb(235,213,199)", "rgb(240,196,163)", "rgb(243,235,228)",
        "rgb(246,211,176)", "rgb(207,199,189)", "rgb(253,240,221)", "rgb(244,227,201)",
        "rgb(252,221,171)", "rgb(244,223,182)", "rgb(238,224,195)", "rgb(250,236,168)",
        "rgb(255,252,221)", "rgb(251,248,206)", "rgb(246,248,219)", "rgb(215,223,173)",
        "rgb(215,224,177)", "rgb(226,236,210)", "rgb(237,245,237)", "rgb(180,229,200)",
        "rgb(182,238,205)", "rgb(249,251,250)", "rgb(214,232,228)", "rgb(173,232,220)",
        "rgb(173,223,214)", "rgb(192,217,213)", "rgb(233,243,242)", "rgb(211,217,217)",
        "rgb(220,226,226)", "rgb(239,240,240)", "rgb(181,220,225)", "rgb(184,220,243)",
        "rgb(180,212,233)", "rgb(234,245,254)", "rgb(207,222,235)", "rgb(189,211,232)",
        "rgb(181,188,195)", "rgb(234,235,236)", "rgb(235,243,252)", "rgb(185,192,200)",
        "rgb(207,218,240)", "rgb(208,213,227)", "rgb(221,198,232)", "rgb(218,190,227)",
        "rgb(246,238,244)", "rgb(230,199,214)", "rgb(244,224,233)", "rgb(254,240,246)",
        "rgb(238,221,224)"};
    return colors;
}

QStringList ImageGalleryModel::backgroundList()
{
    return backgroundList(pictureFolder);
}

QStringList ImageGalleryModel::backgroundList(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, {QStringLiteral("*.png")}, QDir::Files);
    while (it.hasNext())
        paths << it.next();
    return backgroundColors() + sortedByBrightness(paths);
}

// Average brightness plus average lightness over every pixel; -1 for no pixels.
static double brightnessScore(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels <= 0)
        return -1.0;
    double brightness = 0;
    double lightness = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            brightness += std::sqrt(0.241 * c.redF() + 0.691 * c.greenF() + 0.068 * c.blueF());
            lightness += c.lightnessF();
        }
    }
    return (brightness + lightness) / double(pixels);
}

QStringList ImageGalleryModel::sortedByBrightness(const QStringList &paths)
{
    std::vector<std::pair<double, QString>> scored;
    scored.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        scored.emplace_back(brightnessScore(path), path);
    std::sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second < b.second;
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const auto &entry : scored)
        sorted << entry.second;
    return sorted;
}

void ImageGalleryModel::setImages(const QStringList &images)
{
    beginResetModel();
    m_images = images;
    endResetModel();
}

int ImageGalleryModel::columnCount(const QModelIndex &) const
{
    return m_columns;
}

int ImageGalleryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_images.size() / m_columns;
}

QVariant ImageGalleryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int i = index.row() * m_columns + index.column();
    if (i < 0 || i >= m_images.size())
        return QVariant();
    if (role == Qt::DecorationRole)
        return m_images.at(i);
    if (role == Qt::DisplayRole) {
        // Colour identifiers are not files; they read as a null picture.
        if (m_images.at(i).startsWith(QLatin1String("rgb(")))
            return QPixmap();
        QImageReader reader(m_images.at(i));
        return QPixmap::fromImage(reader.read());
    }
    return QVariant();
}

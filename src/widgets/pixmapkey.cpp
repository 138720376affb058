#include "widgets/pixmapkey.h"

#include "api/imagedownloader.h"

#include <QLocale>

#include <cmath>

namespace PixmapUtils {
namespace Detail {

QString field(const QString &text)
{
    return text;
}

QString field(QChar c)
{
    return QString(c);
}

QString field(int value)
{
    return QString::number(value);
}

QString field(uint value)
{
    return QString::number(value);
}

QString field(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

QString field(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString field(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

QString field(const QPixmap &source)
{
    return QString::number(source.cacheKey());
}

bool lookUp(const QString &key, QPixmap *out)
{
    return ImageDownloader::cachedPixmap(key, out);
}

void store(const QString &key, const QPixmap &pixmap)
{
    ImageDownloader::cachePixmap(key, pixmap);
}

QRect centred(const QSize &size, const QRect &area)
{
    const int left = (area.left() + area.right()) / 2 - (size.width() - 1) / 2;
    const int top = (area.top() + area.bottom()) / 2 - (size.height() - 1) / 2;
    return QRect(QPoint(left, top), size);
}

QPixmap pixmapOfCanvas(const QImage &canvas)
{
    return QPixmap::fromImage(canvas.copy());
}

QImage transparentCanvas(const QSize &pixels)
{
    if (pixels.width() <= 0 || pixels.height() <= 0)
        return QImage();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool usableRatio(double ratio)
{
    return ratio > 0 && std::isfinite(ratio);
}

QSize logicalSize(const QSize &pixels, double ratio)
{
    return QSize(int(std::floor(pixels.width() / ratio + 0.5)),
                 int(std::floor(pixels.height() / ratio + 0.5)));
}

} // namespace Detail
} // namespace PixmapUtils

#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <utility>

// What the picture builders share: the field forms of their cache keys, the
// look-up-draw-store protocol and the integer placement rules.
namespace PixmapUtils {
namespace Detail {

QString field(const QString &text);
QString field(QChar c);
QString field(int value);
QString field(uint value);
QString field(bool flag);
// A ratio or an angle: the shortest decimal form (1, 1.25, 2).
QString field(double value);
// Always with alpha: #aarrggbb.
QString field(const QColor &colour);
// A source picture stands in by its cacheKey.
QString field(const QPixmap &source);

// Fills every placeholder of the template in one step, so a "%2" inside a field (a
// file path, a text) stays as it is.
template <typename... Fields> QString makeKey(const char *keyTemplate, const Fields &...fields)
{
    return QString::fromLatin1(keyTemplate).arg(field(fields)...);
}

bool lookUp(const QString &key, QPixmap *out);
void store(const QString &key, const QPixmap &pixmap);

// The protocol: a stored picture is returned without drawing; otherwise draw() runs and
// a non-null result is stored unless dontCache is set.
template <typename Draw> QPixmap cached(const QString &key, int dontCache, Draw draw)
{
    QPixmap stored;
    if (lookUp(key, &stored))
        return stored;
    QPixmap drawn = draw();
    if (dontCache == 0 && !drawn.isNull())
        store(key, drawn);
    return drawn;
}
// Integer centring of a w x h rectangle in the pixels from (x1, y1) to (x2, y2).
QRect centred(const QSize &size, const QRect &area);
// A transparent ARGB32 premultiplied canvas; null for an empty size.
QImage transparentCanvas(const QSize &pixels);
// The pixmap of a canvas that was painted on, without the canvas's paint engine (a
// few KB that a pixmap sharing the canvas would keep alive in the cache).
QPixmap pixmapOfCanvas(const QImage &canvas);
// A ratio that can scale a size: positive and finite.
bool usableRatio(double ratio);
// Pixels / ratio, each side rounded half up.
QSize logicalSize(const QSize &pixels, double ratio);

} // namespace Detail
} // namespace PixmapUtils

// Pictures put into rounded rectangles: fitted pictures, gallery thumbnails and comment
// pictures. Logical sizes, drawn at the device pixel ratio.
#include "widgets/pixmaputils.h"

#include "app/uimetrics.h"
#include "widgets/pixmapkey.h"

#include <QPainter>

#include <cmath>

using namespace PixmapUtils::Detail;

namespace {

const char *const playIconPath = ":/assets/images/playIcon.svg";
const char *const videoFramePath = ":/assets/images/videoFrame.png";
const QColor selectionColour(0x386ab3);
const QColor checkerColour(0xdfdfdf);

// A canvas of the given pixels that paints in logical coordinates.
QImage canvasAtRatio(const QSize &pixels, double ratio)
{
    QImage canvas = transparentCanvas(pixels);
    if (!canvas.isNull())
        canvas.setDevicePixelRatio(ratio);
    return canvas;
}

QPixmap finish(QPainter &painter, QImage &canvas, double ratio)
{
    painter.end();
    QPixmap result = pixmapOfCanvas(canvas);
    result.setDevicePixelRatio(ratio);
    return result;
}

enum class Fit
{
    Whole,
    Cropped
};
enum class Overlay
{
    None,
    PlayIcon,
    VideoFrame
};

// The cropped fit: the source scaled so its shorter side fills the box plus the
// zoom, of which only the middle `pixels` show. Only that middle is cut from the
// source and scaled, so no picture larger than the box is made.
QPixmap croppedToBox(const QPixmap &source, const QSize &size, double ratio, const QSize &zoom,
                     const QSize &pixels)
{
    const double w = source.width();
    const double h = source.height();
    const double scale = source.width() < source.height()
                             ? int(size.width() * ratio + zoom.width()) / w
                             : int(size.height() * ratio + zoom.height()) / h;
    const QSize shown(qMax(1, qMin(pixels.width(), int(std::lround(w * scale)))),
                      qMax(1, qMin(pixels.height(), int(std::lround(h * scale)))));
    if (scale <= 0)
        return QPixmap();
    const double cutW = qMin(w, shown.width() / scale);
    const double cutH = qMin(h, shown.height() / scale);
    const QRectF cut((w - cutW) / 2, (h - cutH) / 2, cutW, cutH);
    const QRect cutPixels = cut.toAlignedRect() & source.rect();
    return source.copy(cutPixels).scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The three gallery thumbnails: the picture fitted (or cropped) into a rounded shape on
// the background, an optional video overlay, and the blue outline when selected.
QPixmap drawThumbnail(const QPixmap &source, const QSize &size, int radius, bool selected,
                      const QColor &background, double ratio, Fit fit, Overlay overlay)
{
    if (!usableRatio(ratio))
        return QPixmap();
    const QSize pixels = PixmapUtils::scaledSize(size, ratio);
    QImage canvas = canvasAtRatio(pixels, ratio);
    if (canvas.isNull())
        return QPixmap();
    const int zoomSide = uiMetric(10);
    const QSize zoom =
        selected ? PixmapUtils::scaledSize(QSize(zoomSide, zoomSide), ratio) : QSize(0, 0);

    QPixmap picture;
    if (!source.isNull()) {
        if (fit == Fit::Whole)
            picture = source.scaled(pixels + zoom, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else
            picture = croppedToBox(source, size, ratio, zoom, pixels);
        picture.setDevicePixelRatio(ratio);
    }

    const QSize logical = logicalSize(pixels, ratio);
    const QRect area(QPoint(0, 0), logical);
    QPainterPath path;
    path.addRoundedRect(QRectF(area), radius, radius);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(path);
    painter.fillRect(area, background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    if (!picture.isNull())
        painter.drawPixmap(centred(logicalSize(picture.size(), ratio), area).topLeft(), picture);

    if (overlay == Overlay::PlayIcon) {
        const QSize iconSize(int(std::floor(logical.width() * 0.25 + 0.5)),
                             int(std::floor(logical.height() * 0.25 + 0.5)));
        const QPixmap icon = QPixmap(QLatin1String(playIconPath));
        if (!icon.isNull() && !iconSize.isEmpty())
            painter.drawPixmap(centred(iconSize, area),
                               icon.scaledToHeight(iconSize.height(), Qt::SmoothTransformation));
    } else if (overlay == Overlay::VideoFrame) {
        const QPixmap frame = QPixmap(QLatin1String(videoFramePath));
        if (!frame.isNull())
            painter.drawPixmap(area, frame);
    }

    if (selected) {
        painter.setPen(
            QPen(selectionColour, uiMetric(4), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The clip keeps only the inner half of the outline.
        painter.drawPath(path);
    }
    return finish(painter, canvas, ratio);
}

} // namespace

namespace PixmapUtils {

QSize scaledSize(const QSize &size, double factor)
{
    return QSize(int(std::floor(size.width() * factor + 0.5)),
                 int(std::floor(size.height() * factor + 0.5)));
}

FittedSize fitSize(const QSize &sourceSize, const QSize &minimum, const QSize &maximum)
{
    const QSize scaled = scaledSize(sourceSize, imageScale);
    const bool tooLarge = scaled.width() > maximum.width() || scaled.height() > maximum.height();
    const QSize fitted = tooLarge ? scaled.scaled(maximum, Qt::KeepAspectRatio) : scaled;
    const QSize box(qMin(maximum.width(), qMax(minimum.width(), fitted.width())),
                    qMin(maximum.height(), qMax(minimum.height(), fitted.height())));
    QSize picture = scaled;
    if (scaled.width() > box.width() || scaled.height() > box.height())
        picture = scaled.scaled(box, Qt::KeepAspectRatio);
    return {picture, box};
}

QPainterPath roundedPath(const QRect &rect, int radius, int corners)
{
    QPainterPath path;
    const QRectF r(rect);
    if (corners == 0) {
        path.addRect(r);
        return path;
    }
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(r, radius, radius);
    const QSizeF square(radius, radius);
    if (!(corners & 1))
        path.addRect(QRectF(r.topLeft(), square));
    if (!(corners & 2))
        path.addRect(QRectF(QPointF(r.right() - radius, r.top()), square));
    if (!(corners & 4))
        path.addRect(QRectF(QPointF(r.left(), r.bottom() - radius), square));
    if (!(corners & 8))
        path.addRect(QRectF(QPointF(r.right() - radius, r.bottom() - radius), square));
    return path.simplified();
}

QPixmap roundedRectPixmap(const QPixmap &source, const QSize &size, int radius,
                          const QColor &background, int dontCache, double ratio)
{
    const QString key = makeKey("rcpix|%1|%2x%3|%4|%5|%6", source, size.width(), size.height(),
                                ratio, radius, background);
    return cached(key, dontCache, [&] {
        if (source.isNull() || !usableRatio(ratio))
            return QPixmap();
        const QSize pixels = scaledSize(size, ratio);
        if (pixels.isEmpty())
            return QPixmap();
        QPixmap picture = source.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        QImage canvas = canvasAtRatio(picture.size(), ratio);
        if (canvas.isNull())
            return QPixmap();
        canvas.fill(background);
        const QRect area(QPoint(0, 0), logicalSize(canvas.size(), ratio));
        QPainterPath clip;
        clip.addRoundedRect(QRectF(area), radius, radius);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(clip);
        painter.drawPixmap(centred(logicalSize(picture.size(), ratio), area).topLeft(), picture);
        return finish(painter, canvas, ratio);
    });
}

QPixmap roundedThumbnail(const QPixmap &source, const QSize &size, int radius, bool selected,
                         const QColor &background, double ratio, int dontCache)
{
    const QString key = makeKey("rcrpix|%1|%2x%3|%4|%5|%6|%7", source, size.width(), size.height(),
                                ratio, radius, background, selected);
    return cached(key, dontCache, [&] {
        return drawThumbnail(source, size, radius, selected, background, ratio, Fit::Whole,
                             Overlay::None);
    });
}

QPixmap roundedCroppedThumbnail(const QPixmap &source, const QSize &size, int radius, bool selected,
                                const QColor &background, double ratio, int dontCache)
{
    const QString key = makeKey("rcrpixnm|%1|%2x%3|%4|%5|%6|%7", source, size.width(),
                                size.height(), ratio, radius, background, selected);
    return cached(key, dontCache, [&] {
        return drawThumbnail(source, size, radius, selected, background, ratio, Fit::Cropped,
                             Overlay::None);
    });
}

QPixmap roundedVideoThumbnail(const QPixmap &source, const QSize &size, int radius, bool selected,
                              bool playIcon, double ratio, const QColor &background, int dontCache)
{
    const QString key = makeKey("rcrpixt|%1|%2x%3|%4|%5|%6|%7|%8", source, size.width(),
                                size.height(), ratio, radius, background, selected, playIcon);
    return cached(key, dontCache, [&] {
        return drawThumbnail(source, size, radius, selected, background, ratio, Fit::Cropped,
                             playIcon ? Overlay::PlayIcon : Overlay::VideoFrame);
    });
}

QPixmap commentPicture(const QPixmap &source, const QSize &minimum, const QSize &maximum,
                       int radius, int corners, double ratio, const QColor &background,
                       int dontCache)
{
    const QString key =
        makeKey("rcpoc|%1|%2x%3|%4x%5|%6|%7|%8|%9", source, minimum.width(), minimum.height(),
                maximum.width(), maximum.height(), ratio, radius, background, corners);
    return cached(key, dontCache, [&] {
        if (!usableRatio(ratio))
            return QPixmap();
        const FittedSize fitted = fitSize(source.size(), minimum, maximum);
        const int m2 = uiMetric(2);
        const int m6 = uiMetric(6);
        const QSize boxPixels = scaledSize(fitted.box, ratio);
        QImage canvas = canvasAtRatio(QSize(boxPixels.width() - m2, boxPixels.height()), ratio);
        if (canvas.isNull())
            return QPixmap();

        const QRect area(0, 0, fitted.box.width() - m2, fitted.box.height());
        const QRect pictureRect = centred(fitted.picture, area);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(roundedPath(area, radius, corners));
        painter.fillRect(area, background);

        const QSize picturePixels = scaledSize(fitted.picture, ratio);
        const QSize tilePixels = scaledSize(QSize(m6, m6), 2 * ratio);
        if (!source.isNull() && !picturePixels.isEmpty() && !tilePixels.isEmpty()) {
            QPixmap picture =
                source.scaled(picturePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            picture.setDevicePixelRatio(ratio);
            // Transparent parts of the picture show a checkerboard.
            QPixmap tile(tilePixels);
            tile.setDevicePixelRatio(ratio);
            tile.fill(Qt::white);
            {
                QPainter tilePainter(&tile);
                tilePainter.fillRect(QRect(0, 0, m6, m6), checkerColour);
                tilePainter.fillRect(QRect(m6, m6, m6, m6), checkerColour);
            }
            painter.fillRect(pictureRect, QBrush(tile));
            painter.drawPixmap(pictureRect, picture);
        }
        return finish(painter, canvas, ratio);
    });
}

} // namespace PixmapUtils

// Small drawn pictures: turned pictures, spinner frames, icon-font and SVG icons, the
// pager, trim handles and the wave bars of voice messages.
#include "widgets/pixmaputils.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "kits/qtawesome.h"
#include "widgets/pixmapkey.h"

#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

using namespace PixmapUtils::Detail;

namespace {

const int bugGlyph = 0xF188;
const double sqrt2 = 1.4142135623730951;

QPixmap finish(QPainter &painter, QImage &canvas, double ratio)
{
    painter.end();
    QPixmap result = pixmapOfCanvas(canvas);
    result.setDevicePixelRatio(ratio);
    return result;
}

int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

} // namespace

namespace PixmapUtils {

QPixmap rotatedPixmap(const QPixmap &source, bool smooth, int dontCache, double angle)
{
    const qreal sourceRatio = source.devicePixelRatio();
    const QString key = makeKey("rotpix|%1|%2|%3|%4", source, angle, sourceRatio, smooth);
    return cached(key, dontCache, [&] {
        QImage canvas = transparentCanvas(source.size());
        if (canvas.isNull() || !std::isfinite(angle))
            return QPixmap();
        canvas.setDevicePixelRatio(sourceRatio);
        const double w = source.width() / sourceRatio;
        const double h = source.height() / sourceRatio;
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.translate(w / 2, h / 2);
        painter.rotate(angle);
        painter.drawPixmap(QPoint(int(-w / 2), int(-h / 2)), source);
        return finish(painter, canvas, sourceRatio);
    });
}

QPixmap spinnerArc(const QSize &size, int startAngle, int dontCache, double ratio)
{
    const QString key = makeKey("spin|%1x%2|%3|%4", size.width(), size.height(), startAngle, ratio);
    return cached(key, dontCache, [&] {
        if (!usableRatio(ratio))
            return QPixmap();
        QImage canvas = transparentCanvas(scaledSize(size, ratio));
        if (canvas.isNull())
            return QPixmap();
        canvas.setDevicePixelRatio(ratio);
        const double penWidth = size.width() / 7.0;
        const int m = int(std::ceil(penWidth / 2));
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Qt counts angles counter-clockwise from three o'clock, in 1/16 degree.
        painter.drawArc(QRectF(m, m, size.width() - 2 * m, size.height() - 2 * m), -startAngle * 16,
                        300 * 16);
        return finish(painter, canvas, ratio);
    });
}

QPixmap awesomeIcon(int glyph, int size, const QColor &colour, const QMargins &margins,
                    int dontCache, double ratio)
{
    const QString key =
        makeKey("awicon-%1|%2x%3|%4|%5|%6|%7|%8|%9", glyph, size, size, colour, ratio,
                margins.left(), margins.top(), margins.right(), margins.bottom());
    return cached(key, dontCache, [&] {
        if (size <= 0 || !usableRatio(ratio))
            return QPixmap();
        const QSize canvasPixels(roundHalfUp((margins.left() + size + margins.right()) * ratio),
                                 roundHalfUp((margins.top() + size + margins.bottom()) * ratio));
        QImage canvas = transparentCanvas(canvasPixels);
        const QSize glyphPixels = scaledSize(QSize(size, size), ratio);
        if (canvas.isNull() || glyphPixels.isEmpty())
            return QPixmap();
        // Painted by the icon's engine at exactly these pixels, whatever the application's
        // own ratio says about icon pixmaps.
        const QIcon icon = Globals::instance()->awesome()->icon(
            glyph, QVariantMap{{QStringLiteral("color"), colour}});
        QPixmap glyphPixmap(glyphPixels);
        glyphPixmap.fill(Qt::transparent);
        {
            QPainter glyphPainter(&glyphPixmap);
            icon.paint(&glyphPainter, glyphPixmap.rect(), Qt::AlignCenter, QIcon::Normal,
                       QIcon::Off);
        }
        QPainter painter(&canvas);
        painter.drawPixmap(QPoint(int(margins.left() * ratio), int(margins.top() * ratio)),
                           glyphPixmap);
        return finish(painter, canvas, ratio);
    });
}

QPixmap rotatedBugIcon(QChar tag, const QSize &size, const QColor &colour, int angle, int dontCache,
                       double ratio)
{
    const QString key = makeKey("rotatePix|%1|%2x%3|%4|%5|%6", tag, size.width(), size.height(),
                                ratio, angle, colour);
    return cached(key, dontCache, [&] {
        const double designPixel = baseFontPixelSize / 15.0;
        const int m2 = uiMetric(2);
        const QMargins margins(m2, m2, int(m2 + designPixel), int(m2 + 1.25 * designPixel));
        const QPixmap icon = awesomeIcon(bugGlyph, size.width(), colour, margins, 0, ratio);
        return rotatedPixmap(icon, false, 0, angle);
    });
}

QPixmap trimHandleIcon(const QSize &size, bool leftHandle, const QColor &colour, int dontCache)
{
    const QString key =
        makeKey("trimicon|%1x%2|%3|%4", size.width(), size.height(), colour, leftHandle);
    return cached(key, dontCache, [&] {
        QImage canvas = transparentCanvas(size);
        if (canvas.isNull())
            return QPixmap();
        const QRect rect = canvas.rect();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = size.height() / 6.2;
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect), radius, radius);
        painter.setClipPath(clip);
        painter.fillRect(rect, colour);
        painter.setClipping(false);

        const int hw = int(size.width() * 0.5);
        const int hh = int(size.height() * 0.5);
        const int g = qMax(1, int(hw / 5.0));
        // Fill over the inner side so only the outer corners stay round.
        const int shift = hw + uiMetric(1);
        painter.fillRect(rect.translated(leftHandle ? shift : -shift, 0), colour);

        const QColor grip(0x303030);
        painter.setPen(grip);
        painter.setBrush(grip);
        painter.drawRoundedRect(QRect(hw - g, (size.height() - hh) / 2, 2 * g, hh), g, g);
        painter.end();
        return pixmapOfCanvas(canvas);
    });
}

QPixmap pagerButtons(bool previousHot, bool nextHot, int disabledSide, int dontCache, double ratio)
{
    const QString key = makeKey("nextPrev|%1|%2|%3|%4", previousHot, nextHot, ratio, disabledSide);
    return cached(key, dontCache, [&] {
        if (!usableRatio(ratio))
            return QPixmap();
        const int width = uiMetric(200);
        const int height = uiMetric(40);
        const int half = uiMetric(100);
        QImage canvas = transparentCanvas(scaledSize(QSize(width, height), ratio));
        if (canvas.isNull())
            return QPixmap();
        canvas.setDevicePixelRatio(ratio);

        const QColor disabled(0xf9f9f9);
        const QColor hot(0xe0e0e0);
        const QRect left(0, 0, half, height);
        const QRect right(half, 0, half, height);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.fillRect(left, disabledSide == 1 ? disabled : previousHot ? hot : Qt::white);
        painter.fillRect(right, disabledSide == 2 ? disabled : nextHot ? hot : Qt::white);

        const int radius = uiMetric(3) + uiMetric(1);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, width, height), radius, radius);
        painter.setPen(Qt::darkGray);
        painter.setBrush(Qt::NoBrush);
        painter.setClipPath(outline);
        painter.drawPath(outline);
        painter.drawLine(QPointF(half + 0.5, 0), QPointF(half + 0.5, height));

        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(qMax(1, uiMetric(20)));
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        const QColor arrow(0x656565);
        const QColor greyedArrow(0xacacac);
        painter.setPen(disabledSide == 1 ? greyedArrow : arrow);
        painter.drawText(left, Qt::AlignCenter, QStringLiteral("<"));
        painter.setPen(disabledSide == 2 ? greyedArrow : arrow);
        painter.drawText(right, Qt::AlignCenter, QStringLiteral(">"));
        return finish(painter, canvas, ratio);
    });
}

QPixmap svgIcon(const QString &path, const QSize &size, int dontCache, double ratio)
{
    const QString key = makeKey("icon-%1|%2x%3|%4", path, size.width(), size.height(), ratio);
    return cached(key, dontCache, [&] {
        if (!usableRatio(ratio))
            return QPixmap();
        QSvgRenderer renderer(path);
        const QRectF viewBox = renderer.viewBoxF();
        int width = size.width();
        int height = size.height();
        // A -1 side follows the view box; an empty view box gives no size.
        if (width == -1) {
            if (!(viewBox.height() > 0))
                return QPixmap();
            width = roundHalfUp(viewBox.width() * height / viewBox.height());
        } else if (height == -1) {
            if (!(viewBox.width() > 0))
                return QPixmap();
            height = roundHalfUp(viewBox.height() * width / viewBox.width());
        }
        QImage canvas =
            transparentCanvas(QSize(roundHalfUp(width * ratio), roundHalfUp(height * ratio)));
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        if (renderer.isValid())
            renderer.render(&painter,
                            QRectF(0, 0, canvas.width() - ratio, canvas.height() - ratio));
        return finish(painter, canvas, ratio);
    });
}

QPixmap svgPixmap(const QString &path, const QSize &size, int margin, int dontCache, double ratio)
{
    if (margin > size.width() || margin > size.height())
        margin = 0;
    const QString key =
        makeKey("svgpix|%1|%2x%3|%4|%5", path, size.width(), size.height(), margin, ratio);
    return cached(key, dontCache, [&] {
        if (!usableRatio(ratio))
            return QPixmap();
        QImage canvas = transparentCanvas(
            QSize(roundHalfUp(size.width() * ratio), roundHalfUp(size.height() * ratio)));
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            const double w = canvas.width() - margin;
            const double h = canvas.height() - margin;
            const QRectF target((canvas.width() - 1) / 2 - w / 2, (canvas.height() - 1) / 2 - h / 2,
                                w, h);
            renderer.render(&painter, target);
        }
        return finish(painter, canvas, ratio);
    });
}

QPixmap svgLogo(const QString &path, const QSize &size, int dontCache, double ratio)
{
    const QString key = makeKey("svglpix|%1|%2x%3|%4", path, size.width(), size.height(), ratio);
    return cached(key, dontCache, [&] {
        if (!usableRatio(ratio))
            return QPixmap();
        // Drawn at twice the size and reduced, for smooth edges.
        QImage canvas = transparentCanvas(QSize(2 * size.width(), 2 * size.height()));
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        const int diameter = int(qMin(canvas.width(), canvas.height()) * 0.5 * sqrt2 - 1);
        const QRect circle = centred(QSize(diameter, diameter), canvas.rect());
        painter.drawEllipse(circle);

        QSvgRenderer renderer(path);
        const int side = int((diameter / 2) * sqrt2);
        const QSize picture = renderer.defaultSize().scaled(side, side, Qt::KeepAspectRatio);
        if (renderer.isValid() && !picture.isEmpty())
            renderer.render(&painter, QRectF(centred(picture, circle)));
        painter.end();

        QPixmap doubled = pixmapOfCanvas(canvas);
        doubled.setDevicePixelRatio(ratio);
        QPixmap result = doubled.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        result.setDevicePixelRatio(ratio);
        return result;
    });
}

QPixmap audioWavePixmap(const QVector<int> &values, const QSize &size, const QColor &colour,
                        int played)
{
    const int n = values.size();
    const int m1 = uiMetric(1);
    const int m3 = uiMetric(3);
    const int height = size.height() + (size.height() % 2 != 0 ? 1 : 0);
    QImage canvas = transparentCanvas(QSize(m3 * (n / 2), height));
    if (canvas.isNull())
        return QPixmap();
    QPainter painter(&canvas);
    painter.setPen(QPen(colour, m1));
    const int middle = height / 2;
    for (int i = 0; i < n - 1; i += 2) {
        painter.setOpacity(i < played ? 1.0 : 0.4);
        // 128 spans the whole height; larger values would only be cut off.
        const int value = qBound(-128, values.at(i + 1), 128);
        const double halfLength = height * 0.5 * value / 128;
        const int x = (i / 2) * m3;
        for (const int column : {x, x + m1})
            painter.drawLine(QPointF(column, middle - halfLength),
                             QPointF(column, middle + halfLength));
    }
    painter.end();
    return pixmapOfCanvas(canvas);
}

} // namespace PixmapUtils

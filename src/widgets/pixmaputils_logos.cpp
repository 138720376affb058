// Round pictures for people, projects and companies: cut-out avatars, initials and
// glyph logos, icons on a shape, badges and status dots. All in device pixels.
#include "widgets/pixmaputils.h"

#include "app/uimetrics.h"
#include "widgets/pixmapkey.h"

#include <QDebug>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

using namespace PixmapUtils::Detail;

namespace {

const char *const iconFontFamily = "fontello";

// The first character of text from pos on, with its low surrogate when it has one.
QString characterAt(const QString &text, int pos)
{
    if (text.at(pos).isHighSurrogate() && pos + 1 < text.size() &&
        text.at(pos + 1).isLowSurrogate())
        return text.mid(pos, 2);
    return text.mid(pos, 1);
}

QPixmap toPixmap(QPainter &painter, QImage &canvas)
{
    painter.end();
    return pixmapOfCanvas(canvas);
}

} // namespace

namespace PixmapUtils {

QString initials(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QString text = name;
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    text = text.simplified();
    if (text.isEmpty())
        return QString();
    QString letters = characterAt(text, 0);
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0 && blank + 1 < text.size())
        letters += characterAt(text, blank + 1);
    return letters.toUpper();
}

QSize innerCircleSize(const QSize &size)
{
    int width = int(std::floor(size.width() * 0.95 + 0.5));
    int height = int(std::floor(size.height() * 0.95 + 0.5));
    // An even margin splits equally on both sides.
    if ((size.width() - width) % 2 != 0) {
        width += 1;
        height += 1;
    }
    return QSize(width, height);
}

QPixmap roundedLogo(const QPixmap &source, const QSize &size, bool ring, int dontCache)
{
    const QString key = makeKey("rlogo|%1|%2x%3|%4", source, size.width(), size.height(), ring);
    return cached(key, dontCache, [&] {
        QImage canvas = transparentCanvas(size);
        if (canvas.isNull())
            return QPixmap();
        const QSize inner = ring ? innerCircleSize(size) : size;
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        if (ring) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(canvas.rect());
        }
        if (!source.isNull() && !inner.isEmpty()) {
            const QPixmap scaled =
                source.scaled(inner, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const QRect target = centred(inner, canvas.rect());
            QPainterPath clip;
            clip.addEllipse(QRectF(target));
            painter.setClipPath(clip);
            painter.drawPixmap(target, scaled);
        }
        return toPixmap(painter, canvas);
    });
}

QPixmap roundedLogoNoScale(const QPixmap &source, const QSize &size, bool ring, int dontCache)
{
    const QString key = makeKey("rlogons|%1|%2x%3|%4", source, size.width(), size.height(), ring);
    return cached(key, dontCache, [&] {
        QImage canvas = transparentCanvas(size);
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        if (ring) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(canvas.rect());
        }
        if (!source.isNull()) {
            const QRect target = centred(source.size(), canvas.rect());
            QPainterPath clip;
            clip.addEllipse(QRectF(target));
            painter.setClipPath(clip);
            painter.drawPixmap(target, source);
        }
        return toPixmap(painter, canvas);
    });
}

QPixmap textLogo(const QString &text, const QColor &textColour, const QColor &background,
                 const QSize &size, bool ring, int dontCache, int fontAdjust, const QString &family)
{
    const QString key = makeKey("ilogo|%1|%2|%3|%4x%5|%6|%7|%8", text, textColour, background,
                                size.width(), size.height(), ring, fontAdjust, family);
    return cached(key, dontCache, [&] {
        QImage canvas = transparentCanvas(size);
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QSize inner = size;
        if (ring) {
            inner = innerCircleSize(size);
            painter.setBrush(Qt::white);
            painter.drawEllipse(canvas.rect());
        }
        const QRect circle = centred(inner, canvas.rect());
        painter.setBrush(background);
        painter.drawEllipse(circle);

        const int pixelSize = int((inner.height() + fontAdjust) * 0.4);
        if (pixelSize > 0 && !text.isEmpty()) {
            QFont font(family);
            font.setPixelSize(pixelSize);
            painter.setFont(font);
            painter.setPen(textColour);
            painter.drawText(circle, Qt::AlignCenter, text);
        }
        return toPixmap(painter, canvas);
    });
}

QPixmap initialsLogo(const QString &name, const QColor &textColour, const QColor &background,
                     const QSize &size, bool ring, int dontCache, int fontAdjust,
                     const QString &family)
{
    return textLogo(initials(name), textColour, background, size, ring, dontCache, fontAdjust,
                    family);
}

QPixmap glyphLogo(uint glyph, const QColor &textColour, bool ring, const QColor &background,
                  int fontAdjust)
{
    const int side = uiMetric(52);
    return initialsLogo(QString(QChar(ushort(glyph & 0xFFFF))), textColour, background,
                        QSize(side, side), ring, 0, fontAdjust, QLatin1String(iconFontFamily));
}

QPixmap defaultGlyphLogo()
{
    const int side = uiMetric(52);
    return initialsLogo(QString(QChar(0xF097)), Qt::white, QColor(0x47a9e9), QSize(side, side),
                        true, 0, uiMetric(15), QLatin1String(iconFontFamily));
}

void dumpGlyphLogos()
{
    const uint glyphs[] = {0xF10C, 0xF192, 0xF096, 0xE80F, 0xE807, 0xE845, 0xE837, 0xE836};
    for (int i = 1; i <= 8; ++i)
        glyphLogo(glyphs[i - 1], Qt::black, false, Qt::transparent, 100)
            .save(QStringLiteral("%1.png").arg(i));
}

QPixmap iconOnCircle(const QPixmap &icon, const QSize &size, const QColor &colour, int dontCache)
{
    const QString key = makeKey("hlogo|%1|%2x%3|%4", icon, size.width(), size.height(), colour);
    return cached(key, dontCache, [&] {
        QImage canvas = transparentCanvas(size);
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(canvas.rect());
        if (!icon.isNull())
            painter.drawPixmap(centred(icon.size(), canvas.rect()), icon);
        return toPixmap(painter, canvas);
    });
}

QPixmap iconOnPill(const QPixmap &icon, const QSize &size, const QColor &colour, const QSize &radii,
                   int dontCache)
{
    const QString key = makeKey("hpill|%1|%2x%3|%4|%5x%6", icon, size.width(), size.height(),
                                colour, radii.width(), radii.height());
    return cached(key, dontCache, [&] {
        QImage canvas = transparentCanvas(size);
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The left half squares the left-hand corners of the rounded shape.
        painter.drawRect(QRect(QPoint(0, 0), QPoint(size.width() / 2 - 1, size.height() - 1)));
        painter.drawRoundedRect(canvas.rect(), radii.width(), radii.height(), Qt::AbsoluteSize);
        if (!icon.isNull())
            painter.drawPixmap(centred(icon.size(), canvas.rect()), icon);
        return toPixmap(painter, canvas);
    });
}

QPixmap notificationLogo(const QPixmap &avatar, const QSize &size, const QString &text,
                         const QSize &badgeSize, const QColor &textColour,
                         const QColor &badgeColour, const QColor &ringColour, int dontCache)
{
    const QString key =
        makeKey("nlogo|%1|%2x%3|%4|%5|%6|%7x%8|%9", avatar, size.width(), size.height(), text,
                badgeColour, textColour, badgeSize.width(), badgeSize.height(), ringColour);
    return cached(key, dontCache, [&] {
        if (size.isEmpty())
            return QPixmap();
        // From the avatar's centre to the point of its circle at 45 degrees, per axis.
        const int e = int(size.height() / 2.828427124);
        const QRect avatarRect(QPoint(0, 0), size);
        const QRect badge(QPoint((size.width() - 1) / 2 - (badgeSize.width() - 1) / 2,
                                 (size.height() - 1) / 2 - (badgeSize.height() - 1) / 2),
                          badgeSize);
        const QRect bounds =
            avatarRect.united(badge.translated(-e, e)).united(badge.translated(e, -e));
        QImage canvas = transparentCanvas(bounds.size());
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!avatar.isNull()) {
            const QPixmap scaled =
                avatar.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawPixmap(centred(size, canvas.rect()), scaled);
        }
        if (badgeSize.isEmpty())
            return toPixmap(painter, canvas);

        const int m1 = uiMetric(1);
        const int m2 = uiMetric(2);
        QRect b = badge;
        b.moveBottomRight(QPoint(canvas.width() - 1 - m2, canvas.height() - 1 - m2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ringColour);
        painter.drawEllipse(b.adjusted(-m1, -m1, m1, m1));
        painter.setBrush(badgeColour);
        painter.drawEllipse(b);

        const int pixelSize = badgeSize.height() * 7 / 10;
        if (pixelSize <= 0 || text.isEmpty())
            return toPixmap(painter, canvas);
        QFont font = painter.font();
        font.setStyleStrategy(QFont::PreferAntialias);
        font.setPixelSize(pixelSize);
        font.setWeight(QFont::Black);
        qDebug() << "PixmapUtils::notificationLogo font" << font;
        painter.setFont(font);
        const QRect textBounds = QFontMetrics(font).boundingRect(text);
        const double tw = textBounds.width();
        const double th = textBounds.height();
        QRectF textRect(b.left() + b.width() / 2.0 - tw / 2, b.top() + b.height() / 2.0 - th / 2,
                        tw, th);
        if (text.size() > 1)
            textRect.translate(0, -m1);
        painter.setPen(textColour);
        painter.drawText(textRect, Qt::AlignCenter, text);
        return toPixmap(painter, canvas);
    });
}

QPixmap onlineLogo(const QPixmap &avatar, const QSize &size, const QColor &colour, int dontCache)
{
    const QString key =
        makeKey("onlineLogo|%1|%2x%3|%4", avatar, size.width(), size.height(), colour);
    return cached(key, dontCache, [&] {
        QImage canvas = transparentCanvas(size);
        if (canvas.isNull())
            return QPixmap();
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!avatar.isNull())
            painter.drawPixmap(canvas.rect(),
                               avatar.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        const int w = size.width();
        const int h = size.height();
        const int g = uiMetric(12);
        painter.setBrush(colour);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawEllipse(QRect(QPoint(w - g - 1, h - g - 1), QPoint(w - 2, h - 2)));
        return toPixmap(painter, canvas);
    });
}

QPixmap storeAvatar(const QString &name, uint number, const QPixmap &picture)
{
    const QString key = makeKey("avtcst|%1|%2", name, number);
    QPixmap stored;
    if (lookUp(key, &stored))
        return stored;
    if (!picture.isNull())
        store(key, picture);
    return QPixmap();
}

QPixmap findAvatar(const QString &name, uint number)
{
    QPixmap stored;
    lookUp(makeKey("avtcst|%1|%2", name, number), &stored);
    return stored;
}

} // namespace PixmapUtils

#include "comments/commentcard.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentcomposer.h"
#include "comments/relativetime.h"
#include "model/comment.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/blurimage.h"
#include "widgets/pixmaputils.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CommentCard {

namespace {
const QColor shadowColour(0, 0, 0, 60);
const QColor composerLine(0xde, 0xde, 0xde);
// Shadows blurred so far.
int blurs = 0;
// Whether tall and wide slices take the shortcuts below (tests compare them with the
// whole blur).
bool shortcuts = true;

QImage transparentImage(const QSize &pixels, double ratio)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0);
    return image;
}

int composerOffset(bool *typing)
{
    CommentComposer *composer = CommentComposer::current();
    *typing = composer && composer->typingRowVisible();
    if (!*typing)
        return 0;
    return composer->textAreaHeight() - (baseFontPixelSize == 17 ? uiMetric(2) : uiMetric(4));
}

// The bottom of the card, with rounded lower corners, below a composer of height e.
void drawLastSlice(QPainter &p, const QRect &k, double r, bool typing, int e)
{
    const double bottom = k.top() + e - 1 + 2 * r;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(k.left(), k.top());
    path.lineTo(k.left(), k.top() + e - 1 + r);
    path.quadTo(k.left(), bottom, k.left() + r, bottom);
    path.lineTo(k.right() - r, bottom);
    path.quadTo(k.right(), bottom, k.right(), bottom - r);
    path.lineTo(k.right(), k.top());
    p.setBrush(Qt::white);
    p.setPen(Qt::white);
    p.save();
    p.translate(0.5, -0.5);
    p.drawPath(path);
    p.restore();
    if (typing) {
        p.setPen(QPen(QBrush(composerLine), 0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        const double y = k.top() + uiMetric(10) - 0.5;
        p.drawLine(QPointF(k.left() + uiMetric(40) + 0.5, y),
                   QPointF(k.right() - uiMetric(40) + 0.5, y));
    }
}

// The top of the card, with rounded upper corners.
void drawFirstSlice(QPainter &p, const QRect &k, double r)
{
    p.setRenderHint(QPainter::Antialiasing);
    const double bottom = k.bottom() + uiMetric(2);
    QPainterPath path;
    path.moveTo(k.left(), bottom);
    path.lineTo(k.left(), k.top() + r);
    path.quadTo(k.left(), k.top(), k.left() + r, k.top());
    path.lineTo(k.right() - r, k.top());
    path.quadTo(k.right(), k.top(), k.right(), k.top() + r);
    path.lineTo(k.right(), bottom);
    p.setBrush(Qt::white);
    p.save();
    p.translate(0.5, uiMetric(10) + 0.5);
    p.drawPath(path);
    p.restore();
}

// Everything a slice's shadow and white card depend on.
struct SliceKey
{
    QSize pixels;
    QRect card; // relative to the band
    bool first;
    bool last;
    bool typing;
    int composerOffset;
    int radius;
    double ratio;
    int scale;
    QRgb pen;
    double penWidth;
    int penStyle;
    bool shortcuts;

    bool operator==(const SliceKey &o) const
    {
        return shortcuts == o.shortcuts && pixels == o.pixels && card == o.card && first == o.first && last == o.last &&
               typing == o.typing && composerOffset == o.composerOffset && radius == o.radius &&
               qFuzzyCompare(ratio, o.ratio) && scale == o.scale && pen == o.pen &&
               qFuzzyCompare(penWidth + 1, o.penWidth + 1) && penStyle == o.penStyle;
    }
};

uint qHash(const SliceKey &k, uint seed = 0)
{
    return ::qHash(k.pixels.width(), seed) ^ ::qHash(k.pixels.height() << 8, seed) ^
           ::qHash(k.card.left() + (k.card.width() << 12), seed) ^
           ::qHash(k.card.top() + (k.card.height() << 12), seed) ^
           ::qHash(int(k.first) | int(k.last) << 1 | int(k.typing) << 2 | k.radius << 3, seed) ^
           ::qHash(k.composerOffset, seed) ^ ::qHash(k.pen, seed);
}

struct CardShadow
{
    QImage blurred;
    QImage card;
};

// The shadow of a slice image: its blurred alpha in the shadow colour, size pixels.
QImage blurredShadow(QImage source, const QSize &pixels, double ratio)
{
    ++blurs;
    QImage blurred = transparentImage(pixels, ratio);
    QPainter p(&blurred);
    qt_blurImage(&p, source, uiMetric(9), false, true);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(0, 0), blurred.size() / ratio), shadowColour);
    return blurred;
}

// The same shadow with the middle of the slice left out of the blur: between both edges
// of the card (a stretch of it beside each kept) every column of the slice is the same.
// The blur runs along each line and then each column, and after that stretch it is the
// same as after the whole card, so the edges come out as the whole slice would give
// them. The middle is left empty for a middle slice, whose white card covers it, and
// filled with the column at the cut for the first and last slices, whose shadow shows
// above or below the card. Only at a device pixel ratio of 1: at others the blurred
// half-size picture is drawn back at a scale that depends on its width. Null when not
// made.
QImage narrowShadow(const QImage &source, const QRect &card, const QSize &pixels, double ratio,
                    bool fillMiddle)
{
    // Device pixels of plain card kept beside each edge (the blur runs at half size), and
    // the part of it next to the cut that is not taken. Even, as the half-size steps are.
    constexpr int beside = 128;
    constexpr int guard = beside / 2;
    const int width = source.width();
    const int cardLeft = int(std::lround(card.left() * ratio));
    const int cardRight = int(std::lround((card.right() + 1) * ratio));
    const int left = (cardLeft + beside + 1) / 2 * 2;
    const int right = (cardRight - beside) / 2 * 2;
    const int cut = right - left;
    if (ratio != 1.0 || source.devicePixelRatio() != 1.0 ||
        source.format() != QImage::Format_ARGB32_Premultiplied || cardLeft < 0 ||
        cut < 2 * beside || right >= width)
        return QImage();
    const int bytes = 4; // premultiplied ARGB
    QImage narrow(width - cut, source.height(), QImage::Format_ARGB32_Premultiplied);
    narrow.setDevicePixelRatio(source.devicePixelRatio());
    for (int y = 0; y < source.height(); ++y) {
        const uchar *from = source.constScanLine(y);
        uchar *to = narrow.scanLine(y);
        memcpy(to, from, size_t(left) * bytes);
        memcpy(to + left * bytes, from + right * bytes, size_t(width - right) * bytes);
    }
    const QImage edges = blurredShadow(narrow, QSize(pixels.width() - cut, pixels.height()), ratio);
    QImage blurred = transparentImage(pixels, ratio);
    const int height = qMin(edges.height(), blurred.height());
    for (int y = 0; y < height; ++y) {
        const uchar *from = edges.constScanLine(y);
        uchar *to = blurred.scanLine(y);
        memcpy(to, from, size_t(left - guard) * bytes);
        const int tail = pixels.width() - (right + guard);
        if (tail > 0)
            memcpy(to + (right + guard) * bytes, from + (left + guard) * bytes,
                   size_t(tail) * bytes);
        if (fillMiddle) {
            const QRgb seam = reinterpret_cast<const QRgb *>(from)[left];
            QRgb *middle = reinterpret_cast<QRgb *>(to);
            std::fill(middle + (left - guard), middle + qMin(pixels.width(), right + guard), seam);
        }
    }
    return blurred;
}

// A middle slice's card is white from its top to its bottom, so away from its ends every
// line of its shadow is the same, and its first and last lines depend on how far they lie
// from the end, not on the slice's height (the picture is blurred at half size, so the
// last lines also depend on whether the height is odd). A slice at least composedFrom
// device pixels high is therefore made of the ends of a reference slice of about
// referenceHeight and the same oddness, blurred once per width and look, with that
// slice's line at endLines repeated between them.
constexpr int endLines = 20;
constexpr int composedFrom = 2 * endLines + 8;
constexpr int referenceHeight = 2 * endLines + 32;

CardShadow cardShadow(const SliceKey &key, const CardSlice &slice, const QPen &pen);

// The reference slice of a tall middle slice; false when the slice is not one.
bool referenceOf(const SliceKey &key, const CardSlice &slice, SliceKey *referenceKey,
                 CardSlice *reference)
{
    const int lines = key.pixels.height();
    if (slice.first || slice.last || lines < composedFrom || key.card.top() != 0 ||
        key.card.height() != slice.band.height())
        return false;
    const double ratio = key.ratio;
    // The reference's height in device pixels: at least referenceHeight, as odd as this one.
    int height = int(std::ceil(referenceHeight / ratio));
    int referenceLines = int(std::lround(height * ratio));
    for (int i = 0; i < 8 && (referenceLines - lines) % 2 != 0; ++i)
        referenceLines = int(std::lround(++height * ratio));
    // The reference itself is blurred.
    if ((referenceLines - lines) % 2 != 0 || referenceLines == lines)
        return false;
    *referenceKey = key;
    referenceKey->pixels.setHeight(referenceLines);
    referenceKey->card.setHeight(height);
    *reference = slice;
    reference->band.setHeight(height);
    reference->card = QRect(slice.card.left(), slice.band.top(), slice.card.width(), height);
    return true;
}

// The blurred reference of a tall middle slice; null when the slice is not one.
QImage referenceShadow(const SliceKey &key, const CardSlice &slice, const QPen &pen)
{
    SliceKey referenceKey;
    CardSlice reference;
    if (!referenceOf(key, slice, &referenceKey, &reference))
        return QImage();
    const QImage ends = cardShadow(referenceKey, reference, pen).blurred;
    if (ends.height() != referenceKey.pixels.height() || ends.width() != key.pixels.width() ||
        ends.height() < 2 * endLines + 1)
        return QImage();
    return ends;
}

// The shadow of a tall middle slice made from its reference slice's; null when the slice
// is not one.
QImage composedShadow(const SliceKey &key, const CardSlice &slice, const QPen &pen)
{
    const QImage ends = referenceShadow(key, slice, pen);
    if (ends.isNull())
        return QImage();
    const int lines = key.pixels.height();
    const int referenceLines = ends.height();
    QImage blurred = transparentImage(key.pixels, key.ratio);
    const size_t bytes = size_t(ends.bytesPerLine());
    for (int y = 0; y < lines; ++y) {
        const int from = y < endLines              ? y
                         : y >= lines - endLines ? referenceLines - (lines - y)
                                                 : endLines;
        memcpy(blurred.scanLine(y), ends.constScanLine(from), bytes);
    }
    return blurred;
}

// A tall middle slice at a ratio of 1 drawn straight from its reference: the shadow beside
// the card, then the card. Nothing the size of the slice is made (new pictures cost page
// faults). False when the slice is not one.
bool drawComposed(const SliceKey &key, const CardSlice &slice, const QPen &pen,
                  QPainter *painter)
{
    if (key.ratio != 1.0 || !key.shortcuts)
        return false;
    const QImage ends = referenceShadow(key, slice, pen);
    if (ends.isNull())
        return false;
    const QRect &b = slice.band;
    const QRect &k = slice.card;
    const int lines = key.pixels.height();
    const int width = key.pixels.width();
    const int referenceLines = ends.height();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int sides[2][2] = {{0, k.left() - b.left()}, {k.right() + 1 - b.left(), width}};
    for (const auto &side : sides) {
        const int x = qMax(0, side[0]);
        const int w = qMin(width, side[1]) - x;
        if (w <= 0)
            continue;
        painter->drawImage(QRect(b.left() + x, b.top(), w, endLines), ends,
                           QRect(x, 0, w, endLines));
        // The steady line, repeated down to the last lines.
        painter->drawImage(QRect(b.left() + x, b.top() + endLines, w, lines - 2 * endLines),
                           ends, QRect(x, endLines, w, 1));
        painter->drawImage(QRect(b.left() + x, b.top() + lines - endLines, w, endLines), ends,
                           QRect(x, referenceLines - endLines, w, endLines));
    }
    painter->restore();
    // The card's picture was white across its columns, uiMetric(10) below the slice too.
    painter->fillRect(QRect(k.left(), b.top(), k.width(), lines + uiMetric(10)), Qt::white);
    return true;
}

// Rows of one height share their slice; blurring each new row again made first paints slow.
CardShadow cardShadow(const SliceKey &key, const CardSlice &slice, const QPen &pen)
{
    static QCache<SliceKey, CardShadow> cache(24 * 1024); // KiB
    if (const CardShadow *hit = cache.object(key))
        return *hit;
    const QRect &b = slice.band;
    const QRect &k = slice.card;
    const double ratio = key.ratio;
    QImage sliceImage = transparentImage(key.pixels + QSize(uiMetric(10), uiMetric(10)), ratio);
    {
        QPainter p(&sliceImage);
        p.translate(-b.topLeft());
        p.setPen(pen);
        if (slice.last) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            drawLastSlice(p, k, slice.radius, key.typing, key.composerOffset);
        } else if (slice.first) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            drawFirstSlice(p, k, slice.radius);
        } else {
            p.fillRect(QRect(QPoint(k.left(), k.top() - uiMetric(10)),
                             QPoint(k.right(), k.bottom() + uiMetric(10))),
                       Qt::white);
        }
    }
    auto *shadow = new CardShadow;
    // Shared: the blur below reads the slice picture and writes pictures of its own.
    shadow->card = sliceImage;
    const bool middle = !slice.first && !slice.last;
    if (middle && key.shortcuts)
        shadow->blurred = composedShadow(key, slice, pen);
    if (shadow->blurred.isNull() && key.shortcuts)
        shadow->blurred =
            narrowShadow(sliceImage, k.translated(-b.topLeft()), key.pixels, ratio, !middle);
    if (shadow->blurred.isNull())
        shadow->blurred = blurredShadow(sliceImage, key.pixels, ratio);
    const int cost = int((shadow->blurred.sizeInBytes() + shadow->card.sizeInBytes()) / 1024) + 1;
    const CardShadow result = *shadow;
    cache.insert(key, shadow, cost); // deletes it when larger than the whole cache
    return result;
}
// The key of a slice drawn with pen; false for a slice of no pixels.
bool keyOf(const CardSlice &slice, const QPen &pen, SliceKey *key)
{
    const QRect &b = slice.band;
    const double ratio = slice.ratio > 0 ? slice.ratio : 1.0;
    const QSize bandPixels(int(std::lround(b.width() * ratio)),
                           int(std::lround(b.height() * ratio)));
    if (bandPixels.width() <= 0 || bandPixels.height() <= 0)
        return false;
    bool typing = false;
    const int offset = slice.last ? composerOffset(&typing) : 0;
    *key = SliceKey{bandPixels,
                    slice.card.translated(-b.topLeft()),
                    slice.first,
                    slice.last,
                    typing,
                    offset,
                    slice.radius,
                    ratio,
                    uiMetric(100),
                    pen.color().rgba(),
                    pen.widthF(),
                    int(pen.style()),
                    shortcuts};
    return true;
}
} // namespace

int shadowBlurs()
{
    return blurs;
}

void setShadowShortcuts(bool on)
{
    shortcuts = on;
}

void prepareShadow(const CardSlice &slice)
{
    const QPen pen(Qt::white);
    SliceKey key;
    if (slice.top || !keyOf(slice, pen, &key))
        return;
    if (slice.first || slice.last) {
        cardShadow(key, slice, pen);
        return;
    }
    // Tall middle slices of both oddnesses.
    for (int lines : {composedFrom, composedFrom + 1}) {
        SliceKey tall = key;
        const int height = int(std::ceil(lines / tall.ratio));
        tall.pixels.setHeight(int(std::lround(height * tall.ratio)));
        tall.card.setHeight(height);
        CardSlice tallSlice = slice;
        tallSlice.band.setHeight(height);
        tallSlice.card.setHeight(height);
        referenceShadow(tall, tallSlice, pen);
    }
}

void drawCard(const CardSlice &slice, QPainter *painter)
{
    if (!painter)
        return;
    const QRect &b = slice.band;
    SliceKey key;
    if (!slice.top && keyOf(slice, painter->pen(), &key)) {
        if (!drawComposed(key, slice, painter->pen(), painter)) {
            const CardShadow shadow = cardShadow(key, slice, painter->pen());
            painter->drawImage(b.topLeft(), shadow.blurred);
            painter->drawImage(b.topLeft(), shadow.card);
        }
    }

    const QRect &k = slice.card;
    const int type = slice.info.item.type;
    if (!slice.info.firstRow && slice.info.unread && type != CommentItem::Bottom &&
        type != CommentItem::Top)
        painter->fillRect(k, unreadTint);
    if (slice.info.starred) {
        painter->fillRect(k, starredFill);
        const int t =
            qMin(slice.bubble.height(), slice.info.option.fontMetrics.height() + uiMetric(4));
        QFont font = painter->font();
        font.setFamily(QStringLiteral("fontello"));
        font.setPixelSize(uiMetric(15));
        painter->save();
        painter->setFont(font);
        painter->setPen(starColour);
        painter->drawText(QRectF(k.left() + uiMetric(10), k.bottom() - t, t, t),
                          Qt::AlignHCenter | Qt::AlignVCenter, QString(QChar(starGlyph)));
        painter->restore();
    }
}

void drawHeaderTime(const QFontMetrics &metrics, const CommentItem &item, QPainter *painter,
                    const QRect &area)
{
    if (!painter || !item.comment)
        return;
    painter->save();
    QFont font = painter->font();
    font.setPixelSize(uiMetric(10));
    painter->setFont(font);
    painter->setPen(Qt::gray);
    const int b = item.type == CommentItem::Header ? uiMetric(33) : metrics.height();
    const QString text = RelativeTime::relativeTimeText(item.comment);
    const int k = painter->fontMetrics().boundingRect(text).width();
    const int boxWidth = k + uiMetric(5) + uiMetric(17);
    const int right = area.right() - uiMetric(30);
    painter->drawText(QRect(right - boxWidth + 1, area.top(), boxWidth, b),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
    const Options *options = Globals::instance()->options();
    if (options && item.comment->idUser() == options->user()->id()) {
        const QString path = item.comment->seenByCount() > 0
                                 ? QStringLiteral(":/assets/images/double-tick.svg")
                                 : QStringLiteral(":/assets/images/tick.svg");
        const QSize size(uiMetric(17), uiMetric(17) * 138 / 229);
        const QPixmap icon =
            PixmapUtils::svgIcon(path, size, 0, painter->device()->devicePixelRatioF());
        painter->drawPixmap(right - uiMetric(17) + 1, area.top() + (b - size.height()) / 2, icon);
    }
    painter->restore();
}

} // namespace CommentCard

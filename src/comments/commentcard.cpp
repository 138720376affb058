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

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace CommentCard {

namespace {
const QColor shadowColour(0, 0, 0, 60);
const QColor composerLine(0xde, 0xde, 0xde);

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
void drawLastSlice(QPainter &p, const QRect &k, double r)
{
    bool typing = false;
    const int e = composerOffset(&typing);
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
} // namespace

void drawCard(const CardSlice &slice, QPainter *painter)
{
    if (!painter)
        return;
    const QRect &b = slice.band;
    const QRect &k = slice.card;
    const double ratio = slice.ratio > 0 ? slice.ratio : 1.0;
    const QSize bandPixels(int(std::lround(b.width() * ratio)),
                           int(std::lround(b.height() * ratio)));
    if (!slice.top && bandPixels.width() > 0 && bandPixels.height() > 0) {
        QImage sliceImage = transparentImage(bandPixels + QSize(uiMetric(10), uiMetric(10)), ratio);
        {
            QPainter p(&sliceImage);
            p.translate(-b.topLeft());
            p.setPen(painter->pen());
            if (slice.last) {
                p.setCompositionMode(QPainter::CompositionMode_Source);
                drawLastSlice(p, k, slice.radius);
            } else if (slice.first) {
                p.setCompositionMode(QPainter::CompositionMode_Source);
                drawFirstSlice(p, k, slice.radius);
            } else {
                p.fillRect(QRect(QPoint(k.left(), k.top() - uiMetric(10)),
                                 QPoint(k.right(), k.bottom() + uiMetric(10))),
                           Qt::white);
            }
        }
        QImage blurred = transparentImage(bandPixels, ratio);
        const QImage unchanged = sliceImage.copy();
        {
            QPainter p(&blurred);
            qt_blurImage(&p, sliceImage, uiMetric(9), false, true);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRect(QPoint(0, 0), blurred.size() / ratio), shadowColour);
        }
        painter->drawImage(b.topLeft(), blurred);
        painter->drawImage(b.topLeft(), unchanged);
    }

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

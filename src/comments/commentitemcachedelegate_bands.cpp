// Tall rows of the comment list: painted in bands where they show, and long texts laid
// out off the GUI thread.
#include "comments/commentitemcachedelegate.h"

#include "comments/commentcard.h"
#include "comments/commentdocumentlayouts.h"
#include "comments/commentitemcachedelegate_row.h"
#include "comments/commentselection.h"
#include "comments/commentsview.h"

#include <QPainter>
#include <QTextDocument>

#include <memory>

#include <cmath>

void CommentItemCacheDelegate::drawBands(
    const RowContext &c, const std::function<bool(QPainter *, const QRect &)> &drawStrip) const
{
    const QRect shown = c.r.intersected(c.view->viewport()->rect());
    if (shown.isEmpty())
        return;
    const int first = (shown.top() - c.r.top()) / bandHeight;
    const int last = (shown.bottom() - c.r.top()) / bandHeight;
    const double ratio = c.slice.ratio;
    for (int band = first; band <= last; ++band) {
        const int top = c.r.top() + band * bandHeight;
        const QRect strip(c.b.left(), top, c.b.width(), qMin(bandHeight, c.r.bottom() - top + 1));
        if (const QPixmap *kept = m_pictures.find(c.row, band)) {
            c.painter->drawPixmap(strip.topLeft(), *kept);
            continue;
        }
        // This band's part of the card: the rounded ends and the star belong to the row's
        // first and last bands only.
        CardSlice slice = c.slice;
        slice.band = strip;
        slice.card = QRect(c.k.left(), strip.top(), c.k.width(), strip.height());
        slice.first = c.slice.first && band == 0;
        slice.last = c.slice.last && strip.bottom() == c.r.bottom();
        slice.info.starred = c.slice.info.starred && strip.bottom() == c.r.bottom();
        QPixmap picture((QSizeF(strip.size()) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        bool complete = false;
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.setFont(c.painter->font());
            p.translate(-strip.topLeft());
            p.setPen(Qt::white);
            p.setBrush(Qt::white);
            CommentCard::drawCard(slice, &p);
            p.setBrush(c.painter->brush());
            p.setClipRect(strip);
            complete = drawStrip(&p, strip);
        }
        c.painter->drawPixmap(strip.topLeft(), picture);
        if (complete && c.keep)
            m_pictures.insert(c.row, band, picture);
    }
}

bool CommentItemCacheDelegate::drawLongText(const RowContext &c, QPainter *p,
                                            const QRect &strip) const
{
    // Only the lines in this band, painted by the layout thread.
    const QRect part = strip.intersected(c.u);
    if (part.isEmpty())
        return true;
    if (!CommentDocumentLayouts::isLong(c.item.html)) {
        // Short HTML that makes a tall row (many lines): laid out here, it costs little.
        std::unique_ptr<QTextDocument> document(
            CommentSelection::rowDocument(c.item.html, c.u.width(), c.painter->font()));
        p->save();
        p->translate(c.u.topLeft());
        document->drawContents(p, QRectF(part.translated(-c.u.topLeft())));
        p->restore();
        return true;
    }
    const QImage text = m_layouts->takeBand(c.item.html, c.u.width(), c.painter->font(),
                                            part.top() - c.u.top(), part.height(), c.slice.ratio);
    if (text.isNull())
        return false;
    p->drawImage(part.topLeft(), text);
    return true;
}

void CommentItemCacheDelegate::onLaidOut()
{
    // Rows measured by an estimate are measured again; bands waiting for text repaint.
    remeasure();
    if (CommentsView *v = view())
        v->viewport()->update();
}

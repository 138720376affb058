// The pointer over the painted rows: hover state and clicks.
#include "comments/commentitemcachedelegate.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentlinkgeometry.h"
#include "comments/commentmediasize.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentsview.h"
#include "model/comment.h"
#include "model/user.h"
#include "settings/options.h"

#include <QMouseEvent>
#include <QPointer>

namespace {

int m(int n)
{
    return uiMetric(n);
}

qint64 ownUserId()
{
    Options *options = Globals::instance()->options();
    return options && options->user() ? options->user()->id() : 0;
}

bool isPlainRow(int type)
{
    return type == CommentItem::Header || type == CommentItem::Notice ||
           type == CommentItem::Edited;
}

} // namespace

// The active areas of one row, in viewport coordinates; empty when the row has none.
struct CommentItemCacheDelegate::Regions
{
    QRect bubble;
    QRect reply;
    QRect star;
    QRect content;
    QRect caption;
};

bool CommentItemCacheDelegate::hasButtons(const CommentItem &item)
{
    const int t = item.type;
    return item.comment && item.comment->idUser() != ownUserId() && t != CommentItem::Header &&
           t != CommentItem::Notice && t != CommentItem::Bottom && t != CommentItem::Top &&
           t != CommentItem::Edited && (t != CommentItem::Text || !item.html.isEmpty());
}

bool CommentItemCacheDelegate::hasHoverTarget() const
{
    return m_hoverReply || m_hoverContent || m_hoverLink || m_hoverStar;
}

void CommentItemCacheDelegate::clearHover()
{
    m_hoverIndex = QPersistentModelIndex();
    m_hoverReply = m_hoverStar = m_hoverContent = m_hoverLink = false;
}

CommentItemCacheDelegate::Regions
CommentItemCacheDelegate::regions(const QStyleOptionViewItem &option, const CommentItem &item,
                                  int row, int rowCount) const
{
    Regions g;
    const QRect r = option.rect;
    const QRect k = CommentRowGeometry::content(r);
    const int depth = item.comment ? qMax(1, item.comment->depth()) : 1;
    const QRect u = CommentRowGeometry::bubble(r, depth, row, rowCount);
    g.bubble = u;
    const int f = option.fontMetrics.height();
    const int s = f + m(10);
    const int q = u.left() - m(10) - 2 * m(25);
    g.reply = QRect(QPoint(q, u.bottom() - s), QPoint(q + s - 1, u.bottom() - 1));
    const int t = qMin(u.height(), f + m(4));
    g.star = QRect(QPoint(k.left() + m(10), k.bottom() - t),
                   QPoint(k.left() + m(10) + t - 1, k.bottom() - 1));
    if (item.type == CommentItem::Image) {
        QRect box;
        if (item.attachment && CommentMediaSize::mediaRect(u.width(), u, item, &box)) {
            g.content = box;
            if (item.hasCaption)
                g.caption = CommentRowGeometry::caption(u, box, false);
        }
    } else if (item.type == CommentItem::Video) {
        QWidget *player = m_players.value(row);
        QRect box;
        if (player && item.attachment && CommentMediaSize::mediaRect(u.width(), u, item, &box)) {
            g.content = player->geometry();
            // Where the painter lays the caption out.
            if (item.hasCaption)
                g.caption = CommentRowGeometry::caption(u, box, true);
        }
    }
    return g;
}

bool CommentItemCacheDelegate::hitTestLinks(const QRect &t, const CommentRowLinks &links,
                                            const QPoint &point, bool emitLink,
                                            const QStyleOptionViewItem &option,
                                            const CommentItem &item, int row)
{
    if (links.isEmpty() || t.width() <= 0 || t.height() <= 0)
        return false;
    const QString fontKey = option.font.key();
    auto sameLinks = [&links](const CommentRowLinks &kept) {
        if (kept.size() != links.size())
            return false;
        for (auto a = kept.cbegin(), b = links.cbegin(); a != kept.cend(); ++a, ++b) {
            if (a.key() != b.key() || a->url != b->url || a->text != b->text)
                return false;
        }
        return true;
    };
    auto kept = m_linkRects.constFind(row);
    if (kept == m_linkRects.constEnd() || kept->html != item.html || kept->width != t.width() ||
        kept->fontKey != fontKey || !sameLinks(kept->links)) {
        LinkRects fresh;
        fresh.html = item.html;
        fresh.width = t.width();
        fresh.fontKey = fontKey;
        fresh.links = links;
        CommentLinkGeometry::fillRects(&fresh.links, item.html, t.width(), option.font);
        kept = m_linkRects.insert(row, fresh);
    }
    const QPointF at(point);
    for (const CommentLink &link : kept->links) {
        for (const QRectF &rect : link.rects) {
            if (!rect.translated(t.topLeft()).contains(at))
                continue;
            if (emitLink)
                emit commentHyperlinkActivated(link.url);
            return true;
        }
    }
    return false;
}

bool CommentItemCacheDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                           const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    CommentsView *v = view();
    if (!v)
        return false;
    if (v->isWheelScrolling()) {
        m_hoverIndex = QPersistentModelIndex();
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return true;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint point = mouse->localPos().toPoint();
    const QVariant value = index.data(Qt::UserRole);
    const CommentItem item =
        value.canConvert<CommentItem>() ? value.value<CommentItem>() : CommentItem();
    const int row = index.row();
    const int rowCount = model ? model->rowCount() : 0;
    const bool hovered = index.isValid() && m_hoverIndex.isValid() && m_hoverIndex.row() == row &&
                         m_hoverIndex.model() == index.model();
    const Regions g = regions(option, item, row, rowCount);
    auto rowLinks = [&]() {
        const CommentLinkTable &table = Globals::instance()->commentLinks();
        return table.value(row);
    };

    if (type == QEvent::MouseButtonRelease) {
        if (mouse->button() != Qt::LeftButton)
            return true;
        // A handler may rebuild the rows: the comment is looked at only while it lives.
        const QPointer<Comment> comment(item.comment);
        if (comment && !comment->isRead() && option.rect.contains(point))
            emit commentRead(item);
        if (!comment && item.comment)
            return true;
        if (m_hoverContent && hovered && g.content.contains(point)) {
            emit commentItemContentActivate(item);
            return true;
        }
        if (hovered && hasButtons(item) && !isPlainRow(item.type)) {
            if (g.reply.contains(point)) {
                emit commentReply(item);
                return true;
            }
            if (g.star.contains(point)) {
                emit commentStar(item);
                return true;
            }
        }
        if (item.type == CommentItem::Text)
            m_hoverLink |= hitTestLinks(g.bubble, rowLinks(), point, true, option, item, row);
        else if ((item.type == CommentItem::Image || item.type == CommentItem::Video) &&
                 !g.caption.isEmpty())
            m_hoverLink |= hitTestLinks(g.caption, rowLinks(), point, true, option, item, row);
        return true;
    }

    // A move onto another row only makes it the hovered row.
    const bool wasHovered = hovered;
    if (!index.isValid() || !model || !hovered) {
        m_hoverIndex = index;
        v->viewport()->update();
    }
    const bool before[4] = {m_hoverReply, m_hoverStar, m_hoverContent, m_hoverLink};
    m_hoverReply = m_hoverStar = m_hoverContent = m_hoverLink = false;
    auto changed = [&] {
        return before[0] != m_hoverReply || before[1] != m_hoverStar ||
               before[2] != m_hoverContent || before[3] != m_hoverLink;
    };
    if (!wasHovered || isPlainRow(item.type) ||
        (item.type == CommentItem::Text && item.html.isEmpty())) {
        if (changed())
            v->viewport()->update();
        return true;
    }
    if (hasButtons(item)) {
        m_hoverReply = g.reply.contains(point);
        m_hoverStar = g.star.contains(point);
    }
    if (item.type == CommentItem::Image || item.type == CommentItem::Video) {
        if (!g.caption.isEmpty())
            m_hoverLink |= hitTestLinks(g.caption, rowLinks(), point, false, option, item, row);
        m_hoverContent = g.content.contains(point);
    } else if (item.type == CommentItem::Text) {
        m_hoverLink |= hitTestLinks(g.bubble, rowLinks(), point, false, option, item, row);
    }
    if (changed())
        v->viewport()->update();
    return true;
}

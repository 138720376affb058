// Measuring the rows of the comment list: heights of text and media rows are cached by
// row number; long texts are laid out off the GUI thread and measured by an estimate
// until then, and rows beyond the measuring time of one event loop turn are measured in
// the next turns.
#include "comments/commentitemcachedelegate.h"

#include "comments/commentaudiolabel.h"
#include "comments/commentcomposer.h"
#include "comments/commentdocumentlayouts.h"
#include "comments/commentitemcachedelegate_row.h"
#include "comments/commentmediasize.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentsview.h"

#include <QFontInfo>
#include <QScrollBar>
#include <QTimer>

using namespace CommentRowHelpers;

int CommentItemCacheDelegate::cachedTextHeight(int row, const QString &html, int width,
                                               const QFont &font) const
{
    auto it = m_sizeCache.constFind(row);
    if (it != m_sizeCache.constEnd())
        return it.value();
    bool estimated = false;
    const int h = textHeight(html, width, font, &estimated);
    if (!estimated)
        m_sizeCache.insert(row, h);
    return h;
}

int CommentItemCacheDelegate::textHeight(const QString &html, int width, const QFont &font,
                                         bool *estimated) const
{
    if (!CommentDocumentLayouts::isLong(html) && withinMeasuringTime())
        return documentHeight(html, width, font);
    // Laid out off the GUI thread; the row is measured again when it is done.
    const int h = CommentDocumentLayouts::isLong(html) ? m_layouts->height(html, width, font) : -1;
    if (h >= 0)
        return h;
    *estimated = true;
    m_estimating = true;
    return CommentDocumentLayouts::estimatedHeight(html, width, font);
}

int CommentItemCacheDelegate::mediaHeight(const CommentItem &item, int row, int captionWidthFromBox,
                                          const QFont &font) const
{
    auto it = m_sizeCache.constFind(row);
    if (it != m_sizeCache.constEnd())
        return it.value();
    const int width = textWidth(depthOf(item));
    QSize box;
    if (!CommentMediaSize::mediaDisplaySize(width, item.attachment, &box))
        return 0;
    int h = box.height();
    bool estimated = false;
    if (item.hasCaption) {
        // Laid out at the width the caption is painted with.
        const int captionWidth = (captionWidthFromBox ? box.width() : width) - m(20) - m(10);
        h += textHeight(item.html, qMax(1, captionWidth), font, &estimated) + m(20);
    }
    if (!estimated)
        m_sizeCache.insert(row, h);
    return h;
}

int CommentItemCacheDelegate::contentHeight(const CommentItem &item, int row,
                                            const QFont &font) const
{
    const int width = textWidth(depthOf(item));
    switch (item.type) {
    case CommentItem::Header:
        return m(33) + m(10);
    case CommentItem::Text:
    case CommentItem::Edited: {
        if (item.type == CommentItem::Edited) {
            QFont small = font;
            small.setPixelSize(m(10));
            return cachedTextHeight(row, item.html, width, small);
        }
        return cachedTextHeight(row, item.html, width, font);
    }
    case CommentItem::Notice: {
        QFont italic = font;
        italic.setItalic(true);
        italic.setPixelSize(qMax(1, QFontInfo(font).pixelSize() * 7 / 8));
        return cachedTextHeight(row, item.html, width, italic) + m(10);
    }
    case CommentItem::Image:
        return mediaHeight(item, row, 0, font);
    case CommentItem::Video:
        return mediaHeight(item, row, 1, font);
    case CommentItem::Voice: {
        if (!m_measureVoice)
            m_measureVoice = std::make_unique<CommentAudioLabel>();
        m_measureVoice->setFile(item.attachment);
        return m_measureVoice->sizeHint().height();
    }
    case CommentItem::Bottom: {
        CommentComposer *composer = CommentComposer::current();
        if (composer && composer->isReplyMode() && !composer->typingRowVisible())
            return m(180);
        QWidget *w = composerWidget();
        return w ? w->height() : 0;
    }
    case CommentItem::Top: {
        QWidget *bar = Globals::instance()->commentsControlBar();
        return row == 0 && bar ? bar->height() : 0;
    }
    case CommentItem::Separator:
        return m(12);
    default:
        return 0;
    }
}

QSize CommentItemCacheDelegate::sizeHint(const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::UserRole);
    const CommentItem item =
        value.canConvert<CommentItem>() ? value.value<CommentItem>() : CommentItem();
    const int row = index.row();
    const int rowCount = index.model() ? index.model()->rowCount() : 0;
    m_estimating = false;
    int h = contentHeight(item, row, option.font);
    if (m_estimating)
        m_estimated.insert(row);
    if (row == 1 || row == rowCount - 1)
        h += m(30);
    else if (row == rowCount - 2)
        h += m(20);
    if (h != 0 && (item.type != CommentItem::Text || item.lastOfComment))
        h += m(10);
    return QSize(CommentRowGeometry::columnWidth(), h);
}

bool CommentItemCacheDelegate::withinMeasuringTime() const
{
    if (!m_measuringTurn.isValid()) {
        m_measuringTurn.start();
        // The next turn of the event loop measures what this one left.
        auto *self = const_cast<CommentItemCacheDelegate *>(this);
        QTimer::singleShot(0, self, [self] {
            self->m_measuringTurn.invalidate();
            self->remeasure();
        });
    }
    return m_measuringTurn.elapsed() < measuringMs;
}

void CommentItemCacheDelegate::remeasure()
{
    CommentsView *v = view();
    if (m_estimated.isEmpty() || !v || !v->model())
        return;
    m_estimated.clear();
    QScrollBar *bar = v->verticalScrollBar();
    // A list shown at its end stays there while rows above grow or shrink.
    const bool atEnd = bar->maximum() > 0 && bar->value() == bar->maximum();
    // One layout of the whole list asks every row's size again (cached ones cost nothing).
    v->doItemsLayout();
    if (atEnd)
        v->scrollToBottom();
    v->viewport()->update();
}

// Measuring the rows of the comment list: heights of text and media rows are cached by
// row number. Rows near the view are laid out when the list is; the others get an
// estimate and are measured a few at a time between events, the nearest first. Long
// texts are laid out in pieces between events and measured by an estimate until then.
#include "comments/commentitemcachedelegate.h"

#include "comments/commentaudiolabel.h"
#include "comments/commentcomposer.h"
#include "comments/commentdocumentlayouts.h"
#include "comments/commentitemcachedelegate_row.h"
#include "comments/commentmediasize.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "comments/commentvideolabel.h"

#include <QFontInfo>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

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
    if (!CommentDocumentLayouts::isLong(html) && mayMeasure())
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
    const int row = index.row();
    const int rowCount = index.model() ? index.model()->rowCount() : 0;
    watchModel(index.model());
    // Middle rows: what was found before, as long as nothing asks for the real height.
    const bool middle = row > 1 && row < rowCount - 2;
    if (middle) {
        auto known = m_hints.constFind(row);
        if (known != m_hints.constEnd())
            return QSize(CommentRowGeometry::columnWidth(), known.value());
    }
    m_rowCount = rowCount;
    m_measuring = row;
    if (!m_measureAll && !isNear(row)) {
        auto guess = m_estimateHints.constFind(row);
        if (guess != m_estimateHints.constEnd())
            return QSize(CommentRowGeometry::columnWidth(), guess.value());
    }
    const QVariant value = index.data(Qt::UserRole);
    const CommentItem item =
        value.canConvert<CommentItem>() ? value.value<CommentItem>() : CommentItem();
    m_estimating = false;
    int h = contentHeight(item, row, option.font);
    if (row == 1 || row == rowCount - 1)
        h += m(30);
    else if (row == rowCount - 2)
        h += m(20);
    if (h != 0 && (item.type != CommentItem::Text || item.lastOfComment))
        h += m(10);
    if (m_estimating) {
        m_estimateHints.insert(row, h);
        if (CommentDocumentLayouts::isLong(item.html)) {
            m_waiting.insert(row);
        } else {
            m_estimated.insert(row);
            scheduleMeasuring(option);
        }
    } else {
        m_estimateHints.remove(row);
        m_estimated.remove(row);
        m_waiting.remove(row);
        // Voice rows ask their player each time.
        if (middle && item.type != CommentItem::Voice)
            m_hints.insert(row, h);
    }
    return QSize(CommentRowGeometry::columnWidth(), h);
}

void CommentItemCacheDelegate::setVisibleRows(int first, int last)
{
    m_visibleFirst = first;
    m_visibleLast = last;
}

bool CommentItemCacheDelegate::isNear(int row) const
{
    if (m_visibleFirst < 0)
        return row >= m_rowCount - 2 * nearRows;
    return row >= m_visibleFirst - nearRows && row <= m_visibleLast + nearRows;
}

bool CommentItemCacheDelegate::mayMeasure() const
{
    if (m_measureAll)
        return true;
    if (!isNear(m_measuring))
        return false;
    // Near rows too are laid out for a bounded time per turn of the event loop.
    if (!m_nearTurn.isValid()) {
        m_nearTurn.start();
        auto *self = const_cast<CommentItemCacheDelegate *>(this);
        QTimer::singleShot(0, self, [self] { self->m_nearTurn.invalidate(); });
    }
    return m_nearTurn.elapsed() < nearMeasuringMs;
}

void CommentItemCacheDelegate::watchModel(const QAbstractItemModel *model) const
{
    if (!model || model == m_model)
        return;
    disconnect(m_modelInserts);
    disconnect(m_modelRemovals);
    m_model = model;
    // Before the view lays the new rows out.
    auto *self = const_cast<CommentItemCacheDelegate *>(this);
    m_modelInserts = connect(model, &QAbstractItemModel::rowsAboutToBeInserted, self,
                             [self](const QModelIndex &, int first, int last) {
                                 self->shiftRows(first, last - first + 1);
                             });
    m_modelRemovals = connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, self,
                              [self](const QModelIndex &, int first, int last) {
                                  self->removeRows(first, last - first + 1);
                              });
    disconnect(m_modelRemakes);
    if (const auto *comments = qobject_cast<const CommentsModel *>(model))
        m_modelRemakes = connect(comments, &CommentsModel::rowsRemade, self,
                                 [self](int first, int last) { self->remakeRows(first, last); });
}

void CommentItemCacheDelegate::remakeRows(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        invalidateComment(row);
        dropPlayer(row);
    }
}

void CommentItemCacheDelegate::dropPlayer(int row)
{
    QWidget *player = m_players.take(row);
    if (!player)
        return;
    if (auto *video = qobject_cast<CommentVideoLabel *>(player))
        emit video->resetOnUpdate();
    delete player;
}

void CommentItemCacheDelegate::removeRows(int first, int count)
{
    if (count <= 0)
        return;
    for (int row = first; row < first + count; ++row) {
        invalidateComment(row);
        dropPlayer(row);
    }
    if (m_hoverIndex.isValid() && m_hoverIndex.row() >= first &&
        m_hoverIndex.row() < first + count)
        clearHover();
    shiftRows(first + count, -count);
}

void CommentItemCacheDelegate::shiftRows(int first, int count)
{
    const auto shifted = [first, count](auto &table) {
        std::remove_reference_t<decltype(table)> moved;
        moved.reserve(table.size());
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            moved.insert(it.key() >= first ? it.key() + count : it.key(), it.value());
        table = moved;
    };
    const auto shiftedSet = [first, count](QSet<int> &set) {
        QSet<int> moved;
        for (int row : qAsConst(set))
            moved.insert(row >= first ? row + count : row);
        set = moved;
    };
    shifted(m_sizeCache);
    shifted(m_hints);
    shifted(m_estimateHints);
    shifted(m_linkRects);
    shifted(m_players);
    shiftedSet(m_estimated);
    shiftedSet(m_waiting);
    m_pictures.shiftRows(first, count);
    // Rows coming in above the shown ones move them; rows coming in among or below them
    // take their places on screen.
    if (m_visibleFirst >= first) {
        m_visibleFirst += count;
        m_visibleLast += count;
    }
    // The rows beside the new ones may be drawn otherwise now (the card's first row).
    invalidateComment(first - 1);
    invalidateComment(first + count);
}

void CommentItemCacheDelegate::scheduleMeasuring(const QStyleOptionViewItem &option) const
{
    if (m_measureScheduled)
        return;
    m_measureScheduled = true;
    m_measureOption = std::make_unique<QStyleOptionViewItem>(option);
    auto *self = const_cast<CommentItemCacheDelegate *>(this);
    QTimer::singleShot(0, self, [self] { self->measureSome(); });
}

void CommentItemCacheDelegate::scheduleRelayout() const
{
    if (m_relayoutScheduled)
        return;
    m_relayoutScheduled = true;
    auto *self = const_cast<CommentItemCacheDelegate *>(this);
    QTimer::singleShot(0, self, [self] {
        self->m_relayoutScheduled = false;
        self->m_heightsChanged = false;
        self->m_sinceRelayout.start();
        if (CommentsView *v = self->view())
            v->relayoutKeepingPosition();
    });
}

void CommentItemCacheDelegate::measureSome()
{
    m_measureScheduled = false;
    CommentsView *v = view();
    const QAbstractItemModel *model = v ? v->model() : nullptr;
    if (m_estimated.isEmpty() || !model || !m_measureOption)
        return;
    const int rowCount = model->rowCount();
    const int centre = m_visibleFirst >= 0 ? (m_visibleFirst + m_visibleLast) / 2 : rowCount - 1;
    QVector<int> rows;
    rows.reserve(m_estimated.size());
    for (int row : qAsConst(m_estimated))
        rows.append(row);
    std::sort(rows.begin(), rows.end(), [centre](int a, int b) {
        const int da = std::abs(a - centre);
        const int db = std::abs(b - centre);
        return da != db ? da < db : a < b;
    });
    QElapsedTimer turn;
    turn.start();
    const QStyleOptionViewItem option = *m_measureOption;
    m_measureAll = true;
    for (int row : qAsConst(rows)) {
        if (turn.elapsed() >= measuringMs)
            break;
        m_estimated.remove(row);
        const int before = m_estimateHints.take(row);
        if (row >= rowCount)
            continue;
        if (sizeHint(option, model->index(row, 0)).height() != before)
            m_heightsChanged = true;
    }
    m_measureAll = false;
    if (!m_sinceRelayout.isValid())
        m_sinceRelayout.start();
    if (m_heightsChanged && (m_estimated.isEmpty() || m_sinceRelayout.elapsed() >= relayoutMs))
        scheduleRelayout();
    if (!m_estimated.isEmpty())
        scheduleMeasuring(option);
}

void CommentItemCacheDelegate::remeasure()
{
    CommentsView *v = view();
    if (m_waiting.isEmpty() || !v || !v->model())
        return;
    // Long texts laid out meanwhile give their heights now.
    for (int row : qAsConst(m_waiting))
        m_estimateHints.remove(row);
    m_waiting.clear();
    v->relayoutKeepingPosition();
}

void CommentItemCacheDelegate::prepareCards(int viewportWidth, double ratio, bool lastRow) const
{
    if (viewportWidth <= 0)
        return;
    const auto slice = [&](int height) {
        const QRect row(0, 0, viewportWidth, height);
        CardSlice s;
        s.radius = m(1) + m(3);
        s.band = CommentRowGeometry::band(row);
        s.card = CommentRowGeometry::content(row);
        s.ratio = ratio;
        return s;
    };
    if (!lastRow) {
        CommentCard::prepareShadow(slice(m(100)));
        return;
    }
    // The last row, as sizeHint measures it.
    const int bottom = contentHeight(CommentItem(nullptr, CommentItem::Bottom), -1, QFont());
    if (bottom <= 0)
        return;
    CardSlice last = slice(bottom + m(30) + m(10));
    last.last = true;
    CommentCard::prepareShadow(last);
}

#include "browser/ticketitemdelegate.h"

#include "app/globals.h"
#include "app/texthelpers.h"
#include "app/uimetrics.h"
#include "browser/ticketsmodel.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "widgets/hintwidget.h"
#include "widgets/hoveringlistview.h"
#include "widgets/pixmaputils.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>

namespace {
int s_rowWidth = 0;

int m(int n)
{
    return uiMetric(n);
}

QLabel *wrappedLabel(const QString &html)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(html);
    return label;
}
} // namespace

TicketItemDelegate::TicketItemDelegate(HoveringListView *listView)
    : QStyledItemDelegate(listView), m_listView(listView)
{
    s_rowWidth = rowWidth();
    QScopedPointer<QLabel> four(
        wrappedLabel(descriptionHtml(QStringLiteral("A\nA\nA\nA"), QString(), -1)));
    four->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_descriptionHeightLimit = four->sizeHint().height();
    QLabel time(QStringLiteral("88:88:88"));
    m_timeLabelSize = time.sizeHint();
}

int TicketItemDelegate::rowWidth()
{
    return m(915) - 2 * m(38) + 2 * m(20);
}

QRect TicketItemDelegate::rowBand(const QRect &rowRect)
{
    const int width = rowWidth();
    const int left = (rowRect.left() + rowRect.right()) / 2 - (width - 1) / 2;
    return QRect(left, rowRect.top(), width, rowRect.height());
}

TicketItemDelegate::CardRects TicketItemDelegate::cardRects(const QRect &band) const
{
    CardRects rects;
    rects.card = band.adjusted(0, m(8), 0, -m(8));
    const int lowerTop = rects.card.bottom() - m(15) - m_metaLineHeight - m(15) / 2;
    rects.lower = QRect(QPoint(rects.card.left(), lowerTop), rects.card.bottomRight());
    rects.upper = QRect(rects.card.topLeft(), QPoint(rects.card.right(), lowerTop - 1));
    return rects;
}

bool TicketItemDelegate::isPagingRow(const QModelIndex &index) const
{
    return index.model() && index.row() == index.model()->rowCount() - 1;
}

QSize TicketItemDelegate::sizeHint(const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const int width = rowWidth();
    Globals *globals = Globals::instance();
    switch (index.row()) {
    case 0:
        if (QWidget *creator = globals->ticketCreator())
            return QSize(width, creator->isVisible() ? creator->height() : 0);
        return QSize(width, m(250));
    case 1: {
        HintWidget *hint = globals->hintWidget();
        if (!hint || !hint->isHintEnabled())
            return QSize(width, 0);
        hint->showRandomHint();
        return QSize(width, hint->height());
    }
    case 2:
        return QSize(width, globals->controlBar() ? globals->controlBar()->height() : 0);
    default:
        break;
    }
    if (isPagingRow(index))
        return QSize(width, index.data(TicketsModel::PagingStateRole).toInt() == 3 ? 0 : m(100));
    return QSize(width, ticketRowHeight(option, index));
}

int TicketItemDelegate::ticketRowHeight(const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const auto cached = m_rowHeightCache.constFind(index.row());
    if (cached != m_rowHeightCache.constEnd())
        return *cached;
    const int height = 2 * m(8) + 2 * m(15) + m_timeLabelSize.height() +
                       getThumbAndDescriptionRowHeight(option, index) + m(15) +
                       m_timeLabelSize.height();
    m_rowHeightCache.insert(index.row(), height);
    prerenderRow(option, index);
    return height;
}

int TicketItemDelegate::getThumbAndDescriptionRowHeight(const QStyleOptionViewItem &,
                                                        const QModelIndex &index) const
{
    auto *ticket = index.data(TicketsModel::TicketRole).value<Ticket *>();
    if (!ticket) {
        qWarning()
            << "TicketItemDelegate::getThumbAndDescriptionRowHeight ticket == nullptr, index ="
            << index;
        return 0;
    }
    const int limit = m_descriptionHeightLimit;
    int thumbHeight = -1;
    int thumbWidth = -1;
    if (!ticket->thumbUrl().isEmpty()) {
        thumbHeight = limit;
        thumbWidth = 16 * limit / 9;
    }
    const int width = rowWidth() - 2 * m(38) - 2 * m(20) - thumbWidth - m(25);
    QScopedPointer<QLabel> label(wrappedLabel(descriptionHtml(
        ticket->description(), index.data(TicketsModel::SearchTextRole).toString(), -1)));
    label->setFixedWidth(qMax(1, width));
    const int h = label->sizeHint().height();
    return qMax(qMin(h, limit), thumbHeight) + m(15);
}

QString TicketItemDelegate::descriptionHtml(const QString &description, const QString &searchText,
                                            int maxChars)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^\\s*\\d+\\s*$"));
    QString text = description.trimmed().toHtmlEscaped();
    const QString search = searchText.simplified();
    if (search.isEmpty() || digitsOnly.match(searchText).hasMatch()) {
        text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
        text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        text.replace(QLatin1Char('\r'), QLatin1String("<br>"));
        int at = -1;
        for (int i = 0; i < 4; ++i) {
            at = text.indexOf(QLatin1String("<br>"), at + 1);
            if (at < 0)
                break;
        }
        if (at >= 0)
            text.truncate(at);
    } else {
        text =
            highlightSearchWords(text.simplified(), searchText, QColor(0xfe, 0xff, 0xb2), maxChars);
    }
    return QStringLiteral(
               "<html><body><p style=\"line-height:%1\"><span>%2</span></p></body></html>")
        .arg(QStringLiteral("1.1"), text);
}

void TicketItemDelegate::clearCaches()
{
    m_cardCache.clear();
    m_hoverCardCache.clear();
    m_rowHeightCache.clear();
}

void TicketItemDelegate::invalidateRow(int row)
{
    m_hoverCardCache.remove(row);
    m_cardCache.remove(row);
    m_rowHeightCache.remove(row);
}

void TicketItemDelegate::prerenderRow(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *ticket = index.data(TicketsModel::TicketRole).value<Ticket *>();
    const auto height = m_rowHeightCache.constFind(index.row());
    if (!ticket || height == m_rowHeightCache.constEnd())
        return;
    // Always the plain card: it goes to the cache of cards without hover.
    const double ratio = m_listView ? m_listView->devicePixelRatioF() : 1.0;
    m_cardCache.insert(index.row(),
                       renderCard(ticket, index.data(TicketsModel::SearchTextRole).toString(),
                                  *height, false, ratio));
}

void TicketItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (index.row() < TicketsModel::fixedRows) {
        placeFixedRow(index.row(), option.rect);
        return;
    }
    if (isPagingRow(index)) {
        paintPagingRow(painter, option.rect, index);
        return;
    }
    followCurrentTicket();
    auto *ticket = index.data(TicketsModel::TicketRole).value<Ticket *>();
    if (!ticket) {
        qWarning() << "TicketItemDelegate::paint ticket == nullptr, index =" << index;
        return;
    }
    const bool hover = index.row() == m_hoveredRow && (m_upperHover || m_lowerHover);
    QHash<int, QPixmap> &cache = hover ? m_hoverCardCache : m_cardCache;
    const QRect target((option.rect.left() + option.rect.right()) / 2 -
                           (m(100) + rowWidth() - 1) / 2,
                       option.rect.top(), rowWidth() + m(100), option.rect.height());
    auto found = cache.constFind(index.row());
    if (found == cache.constEnd()) {
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        found = cache.insert(index.row(),
                             renderCard(ticket, index.data(TicketsModel::SearchTextRole).toString(),
                                        option.rect.height(), hover, ratio));
    }
    painter->drawPixmap(target, *found);
}

void TicketItemDelegate::placeFixedRow(int row, const QRect &rect) const
{
    Globals *globals = Globals::instance();
    const QPoint at(rowBand(rect).left(), rect.top());
    QWidget *bar = globals->controlBar();
    if (row == 0) {
        if (QWidget *creator = globals->ticketCreator())
            creator->move(at);
        if (bar && bar->y() < rect.bottom() + 1)
            bar->move(at.x(), rect.bottom() + 1);
    } else if (row == 1) {
        HintWidget *hint = globals->hintWidget();
        if (hint && hint->isHintEnabled())
            hint->move(at);
    } else if (bar) {
        bar->move(at);
    }
}

void TicketItemDelegate::paintPagingRow(QPainter *painter, const QRect &rect,
                                        const QModelIndex &index) const
{
    const int state = index.data(TicketsModel::PagingStateRole).toInt();
    if (state == 3)
        return;
    if (m_pagingHalfHeight < 0)
        m_pagingHalfHeight = rect.height() / 2;
    const QRect band = rowBand(rect);
    painter->save();
    QFont font = painter->font();
    font.setWeight(57);
    font.setPixelSize(m(12));
    painter->setFont(font);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->drawText(QRect(band.left(), rect.top() + m(10), band.width(), rect.height()),
                      Qt::AlignRight | Qt::AlignTop,
                      index.data(TicketsModel::PageTextRole).toString());
    const QPixmap buttons = PixmapUtils::pagerButtons(m_previousHover, m_nextHover, state, 0, 1.0);
    painter->drawPixmap(band.right() + 1 - buttons.width(), rect.top() + m_pagingHalfHeight,
                        buttons);
    painter->restore();
}

// The current ticket's card has its own fill: when another ticket becomes current,
// the cards of both rows are drawn again.
void TicketItemDelegate::followCurrentTicket() const
{
    EntityCollection *tickets = Globals::instance()->tickets();
    const int current = tickets->currentId();
    if (current == m_seenCurrentId)
        return;
    for (int id : {m_seenCurrentId, current}) {
        const int at = id == -1 ? -1 : tickets->indexOf(id);
        if (at >= 0) {
            const int row = at + TicketsModel::fixedRows;
            m_hoverCardCache.remove(row);
            m_cardCache.remove(row);
            repaintRow(row);
        }
    }
    m_seenCurrentId = current;
}

void TicketItemDelegate::repaintRow(int row) const
{
    if (!m_listView || !m_listView->model())
        return;
    m_listView->viewport()->update(m_listView->visualRect(m_listView->model()->index(row, 0)));
}

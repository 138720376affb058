#include "comments/commentsview.h"

#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentmediasize.h"
#include "comments/commentrowgeometry.h"
#include "model/comment.h"
#include "widgets/eventfilters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <memory>

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}
} // namespace

CommentsView::CommentsView(QWidget *parent)
    : QListView(parent), m_wheelTimer(new QTimer(this)), m_clock(monotonicMs)
{
    m_wheelTimer->setSingleShot(true);
    m_wheelTimer->setInterval(wheelQuietMs);
    connect(m_wheelTimer, &QTimer::timeout, this, [this] { m_wheelScrolling = false; });

    m_copyAction = new QAction(tr("Copy selected text"), this);
    connect(m_copyAction, &QAction::triggered, this, &CommentsView::copySelection);
    addAction(m_copyAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CommentsView::showMenu);
    installEventFilter(new EventFilter(this, QEvent::KeyPress, [this](QEvent *event) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->matches(QKeySequence::Copy))
            return false;
        copySelection();
        key->accept();
        return true;
    }));
    m_rowCollector = [this](int row, CommentSelection::Texts *texts) {
        collectTextRow(row, texts);
    };
}

QRect CommentsView::commentColumn() const
{
    const int w = CommentRowGeometry::columnWidth();
    const QRect area = viewport()->rect();
    const int left = (area.width() - 1) / 2 - (w - 1) / 2;
    return QRect(left, 0, w, area.height());
}

int CommentsView::scroll() const
{
    return verticalScrollBar()->value();
}

int CommentsView::rowAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

bool CommentsView::isReadRowAt(const QPoint &pos, bool *noRow) const
{
    const QModelIndex index = indexAt(pos);
    *noRow = !index.isValid();
    if (*noRow)
        return false;
    const CommentItem item = index.data(Qt::UserRole).value<CommentItem>();
    return !item.comment || item.comment->isRead();
}

void CommentsView::resetSelection()
{
    m_selectionTexts.texts.clear();
    m_selectedText.clear();
    m_selectionStart = QPoint();
    m_selectionEnd = QPoint();
}

void CommentsView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    if (!commentColumn().contains(pos)) {
        bool noRow = false;
        if (isReadRowAt(pos, &noRow) || noRow)
            return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    m_mouseDown = true;
    const qint64 now = m_clock();
    if (m_lastSinglePress < 0)
        m_lastSinglePress = now;
    const qint64 since = now - m_lastSinglePress;
    if (since >= quickPressMinMs && since <= quickPressMaxMs && !m_selectAll) {
        m_selectionTexts.texts.clear();
        m_selectAll = true;
        m_startRow = 0;
        m_endRow = model() ? model()->rowCount() - 1 : -1;
        const QRect column = commentColumn();
        m_selectionStart = QPoint(column.left(), 0);
        m_selectionEnd =
            QPoint(column.right(), viewport()->height() - 1 + verticalScrollBar()->maximum());
        m_selecting = false;
        m_selectionFinished = true;
        viewport()->update();
    } else {
        if (!m_selecting) {
            m_selectionTexts.texts.clear();
            m_selectAll = false;
            m_startRow = m_endRow = rowAt(pos);
            m_selectionStart = m_selectionEnd = QPoint(pos.x(), pos.y() + scroll());
            m_selecting = true;
            m_selectionFinished = false;
        }
        m_lastSinglePress = now;
    }
    QListView::mousePressEvent(event);
}

void CommentsView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    if (!commentColumn().contains(pos)) {
        viewport()->unsetCursor();
        return;
    }
    if (m_selecting && m_mouseDown) {
        m_endRow = rowAt(pos);
        m_selectionEnd = QPoint(pos.x(), pos.y() + scroll());
        viewport()->update();
    }
    QListView::mouseMoveEvent(event);
    updatePointerShape();
}

void CommentsView::updatePointerShape()
{
    // Asked after the row painter has seen the move, so the hand follows the pointer.
    auto *rows = qobject_cast<CommentItemCacheDelegate *>(itemDelegate());
    if (rows && !m_wheelScrolling && rows->hasHoverTarget())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void CommentsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_mouseDown = false;
        if (m_selecting) {
            const QPoint pos = event->localPos().toPoint();
            m_endRow = rowAt(pos);
            m_selecting = false;
            m_selectionFinished = true;
            m_selectionEnd = QPoint(pos.x(), pos.y() + scroll());
            viewport()->update();
        }
    }
    QListView::mouseReleaseEvent(event);
}

// The window system turns a quick second press into a double click, which the item view
// would take as activation: here it is the second press that selects everything.
void CommentsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QMouseEvent press(QEvent::MouseButtonPress, event->localPos(), event->windowPos(),
                      event->screenPos(), event->button(), event->buttons(), event->modifiers(),
                      event->source());
    mousePressEvent(&press);
    event->setAccepted(press.isAccepted());
}

void CommentsView::wheelEvent(QWheelEvent *event)
{
    m_wheelScrolling = true;
    viewport()->unsetCursor();
    m_wheelTimer->start(wheelQuietMs);
    QListView::wheelEvent(event);
}

void CommentsView::setModel(QAbstractItemModel *model)
{
    disconnect(m_aboutToInsert);
    QListView::setModel(model);
    if (model)
        m_aboutToInsert = connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                  [this] { m_beforeInsert = position(); });
}

CommentsView::Position CommentsView::position() const
{
    Position p;
    if (!model() || model()->rowCount() == 0)
        return p;
    const QScrollBar *bar = verticalScrollBar();
    p.valid = true;
    p.atEnd = bar->maximum() > 0 && bar->value() == bar->maximum();
    const QModelIndex top = indexAt(QPoint(commentColumn().center().x(), 0));
    p.row = top.row();
    p.top = top.isValid() ? visualRect(top).top() : 0;
    return p;
}

void CommentsView::restorePosition(const Position &p)
{
    if (p.atEnd) {
        scrollToBottom();
    } else if (p.row >= 0 && p.row < model()->rowCount()) {
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->value() + visualRect(model()->index(p.row, 0)).top() - p.top);
    }
}

void CommentsView::relayoutKeepingPosition()
{
    doItemsLayout();
    viewport()->update();
}

void CommentsView::doItemsLayout()
{
    const Position p = m_beforeInsert.valid ? m_beforeInsert : position();
    m_beforeInsert = Position();
    QListView::doItemsLayout();
    if (p.valid && !m_restoring) {
        m_restoring = true;
        restorePosition(p);
        m_restoring = false;
    }
    // A short list moves no scroll bar when rows come or grow.
    emit laidOut();
}

void CommentsView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    emit laidOut();
}

void CommentsView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // Rows going above the ones on screen move them up; the next layout keeps them.
    Position p = m_beforeInsert.valid ? m_beforeInsert : position();
    if (p.row > end)
        p.row -= end - start + 1;
    else if (p.row >= start)
        p.row = start;
    m_beforeInsert = p;
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void CommentsView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    if (!m_beforeInsert.valid)
        return;
    // Rows coming in above the ones on screen move them down; rows below leave them.
    if (m_beforeInsert.row >= 0 && start <= m_beforeInsert.row)
        m_beforeInsert.row += end - start + 1;
    else
        m_beforeInsert.atEnd = false;
    doItemsLayout();
}

void CommentsView::paintEvent(QPaintEvent *event)
{
    m_selectionTexts.collected = false;
    if (auto *painter = qobject_cast<CommentItemCacheDelegate *>(itemDelegate())) {
        const int x = commentColumn().center().x();
        const QModelIndex first = indexAt(QPoint(x, 0));
        const QModelIndex last = indexAt(QPoint(x, viewport()->height() - 1));
        painter->setVisibleRows(first.isValid() ? first.row() : 0, last.isValid() ? last.row()
                                                                   : model()
                                                                       ? model()->rowCount() - 1
                                                                       : 0);
    }
    QListView::paintEvent(event);
    if ((m_selectionTexts.collected || m_selecting || m_selectAll) &&
        !m_selectionTexts.texts.isEmpty())
        m_selectedText =
            joined(m_selectionTexts.texts, [this](int row) { return continuesAbove(row); });
    m_selectAll = false;
}

QString CommentsView::joined(const QStringList &texts, const std::function<bool(int)> &continues)
{
    QString out;
    bool gap = false;
    for (int row = 0; row < texts.size(); ++row) {
        const QString &text = texts.at(row);
        if (text.isEmpty()) {
            gap = true;
            continue;
        }
        if (!out.isEmpty() && gap)
            out += QLatin1Char('\n');
        // Pieces of one block: the line end the row above was given goes.
        else if (!gap && row > 0 && out.endsWith(QLatin1Char('\n')) && continues &&
                 continues(row))
            out.chop(1);
        out += text;
        gap = false;
    }
    return out;
}

bool CommentsView::continuesAbove(int row) const
{
    if (!model() || row <= 0 || row >= model()->rowCount())
        return false;
    return model()->index(row, 0).data(Qt::UserRole).value<CommentItem>().continued;
}

void CommentsView::collectTextRow(int row, CommentSelection::Texts *texts) const
{
    if (!model())
        return;
    const QModelIndex index = model()->index(row, 0);
    const CommentItem item = index.data(Qt::UserRole).value<CommentItem>();
    if (!item.comment)
        return;
    const QRect r = visualRect(index);
    QRect t = CommentRowGeometry::bubble(r, item.comment->depth(), row, model()->rowCount());
    if (item.type == CommentItem::Image || item.type == CommentItem::Video) {
        // A caption is selected and copied like text.
        QRect box;
        if (!item.hasCaption || !CommentMediaSize::mediaRect(t.width(), r, item, &box))
            return;
        t = CommentRowGeometry::caption(t, box, item.type == CommentItem::Video);
        if (t.width() <= 0 || t.height() <= 0)
            return;
    } else if (item.type != CommentItem::Text) {
        return;
    }
    std::unique_ptr<QTextDocument> document(CommentSelection::collect(
        t, item.html, font(), row, m_selectionStart, m_selectionEnd, scroll(), texts));
}

QString CommentsView::textForCopy()
{
    if (m_selectionStart == m_selectionEnd || !model())
        return QString();
    const int first = qMax(0, firstSelectedRow());
    const int last = qMin(lastSelectedRow(), model()->rowCount() - 1);
    if (last < first)
        return QString();
    // Every row of the selection, laid out again: rows never painted count too.
    CommentSelection::Texts texts;
    for (int row = first; row <= last; ++row) {
        while (texts.texts.size() <= row)
            texts.texts.append(QString());
        if (m_rowCollector)
            m_rowCollector(row, &texts);
    }
    return joined(texts.texts, [this](int row) { return continuesAbove(row); }).trimmed();
}

void CommentsView::copySelection()
{
    const QString text = textForCopy();
    // Nothing selected: the clipboard keeps what it holds.
    if (text.isEmpty())
        return;
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void CommentsView::showMenu(const QPoint &pos)
{
    QMenu menu(this);
    menu.setStyleSheet(QStringLiteral("background-color: #bcbcbc; color: black"));
    menu.addActions(actions());
    menu.exec(mapToGlobal(pos));
}

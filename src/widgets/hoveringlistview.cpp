#include "widgets/hoveringlistview.h"

#include "widgets/smoothscrollbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {
// Row buttons ignore the pointer this long after a scroll step.
constexpr int scrollingMs = 200;
} // namespace

HoveringListView::HoveringListView(QWidget *parent)
    : QListView(parent), m_scrollBar(new SmoothScrollBar(Qt::Vertical, this))
{
    setAttribute(Qt::WA_MouseTracking);
    setVerticalScrollBar(m_scrollBar);
    connect(m_scrollBar, &SmoothScrollBar::scrollAnimation, this, &HoveringListView::onScrollStep);
    m_scrollBar->installEventFilter(this);
}

void HoveringListView::onScrollStep()
{
    m_scrolling = true;
    QTimer::singleShot(scrollingMs, Qt::PreciseTimer, this, [this] { m_scrolling = false; });
}

void HoveringListView::leaveRows()
{
    if (m_hoveredRow != -1)
        setCursor(Qt::ArrowCursor);
    m_hoveredRow = -1;
}

bool HoveringListView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide) && qobject_cast<QScrollBar *>(watched)) {
        const bool visible = verticalScrollBar()->isVisible();
        if (visible != m_scrollBarShown) {
            m_scrollBarShown = visible;
            emit verticalScrollBarShown(visible, verticalScrollBar()->width());
        }
    } else if (type == QEvent::Wheel) {
        if (cursor().shape() != Qt::ArrowCursor)
            setCursor(Qt::ArrowCursor);
    }
    return QListView::eventFilter(watched, event);
}

void HoveringListView::mouseMoveEvent(QMouseEvent *event)
{
    if (model()) {
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid()) {
            if (m_buttonHover != 0)
                setCursor(m_buttonHover == 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
            if (m_hoverTracking) {
                if (index.row() != m_hoveredRow && m_cursorRole != -1) {
                    m_hoveredRow = index.row();
                    m_buttonHover = 0;
                    const QVariant shape = index.data(m_cursorRole);
                    setCursor(shape.isValid() ? Qt::CursorShape(shape.toInt()) : Qt::ArrowCursor);
                }
            } else {
                leaveRows();
            }
        } else {
            leaveRows();
        }
    }
    QListView::mouseMoveEvent(event);
}

void HoveringListView::keyPressEvent(QKeyEvent *event)
{
    m_scrollBar->scrollKey(event->key());
}

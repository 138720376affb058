#include "widgets/scrollarea.h"

#include <QEvent>
#include <QScrollBar>

ScrollArea::ScrollArea(QWidget *parent)
    : QScrollArea(parent), m_shown(verticalScrollBar()->isVisible())
{
    verticalScrollBar()->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollArea::onRangeChanged);
}

int ScrollArea::verticalScrollBarWidth() const
{
    return verticalScrollBar()->width();
}

void ScrollArea::onRangeChanged(int, int max)
{
    if (m_rangeMaximum > 0) {
        // value x max overflows int for long ranges.
        const qint64 kept = qint64(verticalScrollBar()->value()) * max / m_rangeMaximum;
        verticalScrollBar()->setValue(int(qBound<qint64>(INT_MIN, kept, INT_MAX)));
    }
    m_rangeMaximum = max;
}

bool ScrollArea::eventFilter(QObject *object, QEvent *event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        qobject_cast<QScrollBar *>(object)) {
        const bool visible = verticalScrollBar()->isVisible();
        if (visible != m_shown) {
            m_shown = visible;
            emit verticalScrollBarShown(visible, verticalScrollBar()->width());
        }
    }
    return QScrollArea::eventFilter(object, event);
}

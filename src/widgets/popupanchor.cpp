#include "widgets/popupanchor.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

class AnchorPressFilter : public QObject
{
public:
    AnchorPressFilter(QWidget *popup, QWidget *anchor) : QObject(popup), m_anchor(anchor) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !m_anchor)
            return false;
        auto *popup = static_cast<QWidget *>(watched);
        auto *press = static_cast<QMouseEvent *>(event);
        const QPoint onAnchor = m_anchor->mapFromGlobal(press->globalPos());
        if (!popup->rect().contains(press->pos()) && m_anchor->rect().contains(onAnchor))
            popup->setAttribute(Qt::WA_NoMouseReplay);
        return false;
    }

private:
    QPointer<QWidget> m_anchor;
};

} // namespace

void closeOnAnchorPress(QWidget *popup, QWidget *anchor)
{
    popup->installEventFilter(new AnchorPressFilter(popup, anchor));
}

#include "widgets/wheelfocusguard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

void WheelFocusGuard::guardChildren(QWidget *page)
{
    auto *guard = new WheelFocusGuard(page);
    QList<QWidget *> boxes;
    for (QComboBox *box : page->findChildren<QComboBox *>())
        boxes << box;
    for (QAbstractSpinBox *box : page->findChildren<QAbstractSpinBox *>())
        boxes << box;
    for (QWidget *box : qAsConst(boxes)) {
        // The wheel alone must not take the focus, or the first notch over a box would.
        if ((box->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(guard);
    }
}

bool WheelFocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto *box = static_cast<QWidget *>(watched);
    if (box->hasFocus())
        return false;
    // Handled here but not accepted: the application passes it on to the parents.
    event->ignore();
    return true;
}

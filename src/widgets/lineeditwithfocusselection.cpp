#include "widgets/lineeditwithfocusselection.h"

LineEditWithFocusSelection::LineEditWithFocusSelection(QWidget *parent) : QLineEdit(parent) {}

void LineEditWithFocusSelection::focusInEvent(QFocusEvent *event)
{
    selectAll();
    QLineEdit::focusInEvent(event);
}

void LineEditWithFocusSelection::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    selectAll();
}

void LineEditWithFocusSelection::mouseReleaseEvent(QMouseEvent *event)
{
    selectAll();
    QLineEdit::mouseReleaseEvent(event);
}

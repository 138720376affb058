#include "widgets/tooltipwidget.h"

ToolTipWidget::ToolTipWidget(QWidget *watched, QWidget *parent) : QFrame(parent), m_watched(watched)
{
}

void ToolTipWidget::leaveEvent(QEvent *event)
{
    hide();
    QFrame::leaveEvent(event);
}

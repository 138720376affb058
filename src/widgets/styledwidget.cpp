#include "widgets/styledwidget.h"

#include <QPainter>
#include <QStyleOption>

void StyledWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

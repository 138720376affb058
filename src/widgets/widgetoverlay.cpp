#include "widgets/widgetoverlay.h"

#include "widgets/eventfilters.h"

#include <QPainter>
#include <QResizeEvent>

WidgetOverlay::WidgetOverlay(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    resize(parent->size());
    auto *filter = new ResizeEventFilter(this, [this](QResizeEvent *event) {
        resize(event->size());
        return false;
    });
    parent->installEventFilter(filter);
}

void WidgetOverlay::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 128));
    }
    QWidget::paintEvent(event);
}

#include "widgets/cardoverlay.h"

#include "widgets/eventfilters.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOption>
#include <QVBoxLayout>

CardOverlay::CardOverlay(QWidget *parent) : QWidget(parent), m_frame(new QFrame(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (parent) {
        resize(parent->size());
        parent->installEventFilter(new ResizeEventFilter(this, [this](QResizeEvent *event) {
            resize(event->size());
            return false;
        }));
    }
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_frame, 0, Qt::AlignCenter);
    m_frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CardOverlay::mousePressEvent(QMouseEvent *event)
{
    if (!m_frame->geometry().contains(event->pos()))
        close();
    event->accept();
}

void CardOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    event->accept();
}

void CardOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

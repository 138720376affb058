#include "widgets/verticallabel.h"

#include <QPainter>

VerticalLabel::VerticalLabel(QWidget *parent) : QLabel(parent) {}

VerticalLabel::VerticalLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

QSize VerticalLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return m_direction == 1 ? hint : hint.transposed();
}

QSize VerticalLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    return m_direction == 1 ? hint : hint.transposed();
}

void VerticalLabel::paintEvent(QPaintEvent *event)
{
    if (m_direction == 1) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.rotate(90);
    painter.translate(0, -width());
    painter.drawText(QRect(0, 0, height(), width()), int(alignment()), text());
}

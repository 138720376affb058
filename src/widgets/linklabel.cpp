#include "widgets/linklabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    setCursor(Qt::PointingHandCursor);
    applyLook(false);
}

QColor LinkLabel::normalColor()
{
    return QColor(0x7e, 0xa8, 0xe8);
}

QColor LinkLabel::hoverColor()
{
    return QColor(0x90, 0xb0, 0xe0);
}

void LinkLabel::applyLook(bool hovered)
{
    QFont f = font();
    f.setUnderline(hovered);
    setFont(f);
    const QColor colour = hovered ? hoverColor() : normalColor();
    setStyleSheet(QStringLiteral("color: %1").arg(colour.name(QColor::HexArgb)));
}

void LinkLabel::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && QRect(0, 0, width(), height()).contains(event->localPos().toPoint()))
        emit clicked();
}

void LinkLabel::enterEvent(QEvent *)
{
    applyLook(isEnabled());
}

void LinkLabel::leaveEvent(QEvent *)
{
    applyLook(false);
}

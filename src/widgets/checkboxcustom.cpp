#include "widgets/checkboxcustom.h"

#include <QPainter>

CheckBoxCustom::CheckBoxCustom(QWidget *parent) : QLabel(parent) {}

void CheckBoxCustom::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    repaint();
}

QString CheckBoxCustom::glyph() const
{
    return QString(QChar(m_checked ? 0xE80F : 0xF096));
}

void CheckBoxCustom::enterEvent(QEvent *event)
{
    m_hovered = true;
    repaint();
    QLabel::enterEvent(event);
}

void CheckBoxCustom::leaveEvent(QEvent *event)
{
    m_hovered = false;
    repaint();
    QLabel::leaveEvent(event);
}

void CheckBoxCustom::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(penColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, glyph());
}

#include "widgets/digitlabel.h"

#include <QPainter>
#include <QPainterPath>

DigitLabel::DigitLabel(QWidget *parent) : QLabel(parent) {}

void DigitLabel::setTextFont(int pixelSize, int weight, bool bold)
{
    m_font = font();
    m_font.setStyleStrategy(QFont::PreferQuality);
    if (pixelSize > 0)
        m_font.setPixelSize(pixelSize);
    m_font.setWeight(weight);
    m_font.setBold(bold);
}

void DigitLabel::setFillColor(const QColor &color)
{
    m_fill = QBrush(color);
}

void DigitLabel::setOutline(const QColor &color, int width)
{
    m_outline.setColor(color);
    m_outline.setWidth(width);
    m_xMargin = width;
    m_yMargin = 0;
}

void DigitLabel::setNumber(int n)
{
    m_number = QString::number(n);
    update();
}

void DigitLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_number.isEmpty())
        return;
    QPainter painter(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addText(width() - 1 - m_xMargin, height() - 1 - m_yMargin, m_font, m_number);
    painter.translate(-int(path.boundingRect().width()), 0);
    painter.strokePath(path, m_outline);
    painter.fillPath(path, m_fill);
    painter.restore();
}

#include "widgets/clickablewidget.h"

#include "widgets/corner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

ClickableWidget::ClickableWidget(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableWidget::writeSheet(const QColor &background)
{
    const QString sheet = QStringLiteral("background-color: %1; %2; ")
                              .arg(background.name(QColor::HexArgb), m_radiusStyle);
    // Setting the same sheet again styles the widget and its children anew.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

void ClickableWidget::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    writeSheet(m_backgroundColor);
}

void ClickableWidget::setClickable(bool on)
{
    m_clickable = on;
    if (on) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    writeSheet(m_backgroundColor);
    setCursor(Qt::ArrowCursor);
}

void ClickableWidget::setCornerRadius(int corners, int radius)
{
    m_radiusStyle = CornerStyle::declarations(corners, radius, QStringLiteral(" "));
    writeSheet(m_backgroundColor);
}

void ClickableWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void ClickableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && m_hovered && event->button() == Qt::LeftButton &&
                       QRect(0, 0, width(), height()).contains(event->localPos().toPoint());
    m_pressed = false;
    m_hovered = false;
    if (click)
        emit clicked();
}

void ClickableWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void ClickableWidget::enterEvent(QEvent *)
{
    if (!m_clickable)
        return;
    writeSheet(m_hoverColor);
    m_hovered = true;
}

void ClickableWidget::leaveEvent(QEvent *)
{
    if (m_clickable)
        writeSheet(m_backgroundColor);
    m_hovered = false;
}

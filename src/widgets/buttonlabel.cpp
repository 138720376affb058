#include "widgets/buttonlabel.h"

#include "app/uimetrics.h"
#include "kits/waitingspinnerwidget.h"

#include <QMouseEvent>

ButtonLabel::ButtonLabel(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    applyLook(m_normalColor);
    setCursor(Qt::PointingHandCursor);
}

void ButtonLabel::applyLook(const QColor &background)
{
    setStyleSheet(QStringLiteral("color: white; background-color: %1; border-radius: %2px;")
                      .arg(background.name(QColor::HexArgb))
                      .arg(uiMetric(3)));
}

void ButtonLabel::setHoverColor(const QColor &color)
{
    m_hoverColor = color;
    applyLook(m_normalColor);
}

void ButtonLabel::setText(const QString &text)
{
    m_caption = text;
    QLabel::setText(text);
}

WaitingSpinnerWidget *ButtonLabel::ensureSpinner()
{
    if (!m_spinner) {
        m_spinner = new WaitingSpinnerWidget(this, true, true);
        m_spinner->setColor(Qt::white);
        fitSpinner();
    }
    return m_spinner;
}

void ButtonLabel::fitSpinner()
{
    const int h = height();
    const int innerRadius = 2 * h / 14;
    const int lineLength = 2 * h / 7 - 2 * h / 14;
    const int lineWidth = lineLength / 5;
    m_spinner->setInnerRadius(innerRadius);
    m_spinner->setLineLength(lineLength);
    m_spinner->setLineWidth(lineWidth == 0 ? 1 : lineWidth);
}

void ButtonLabel::startSpinner()
{
    QLabel::setText(QString());
    ensureSpinner()->start();
}

void ButtonLabel::stopSpinner()
{
    if (m_spinner)
        m_spinner->stop();
    QLabel::setText(m_caption);
}

void ButtonLabel::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
}

void ButtonLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && QRect(0, 0, width(), height()).contains(event->localPos().toPoint()))
        emit clicked();
}

void ButtonLabel::enterEvent(QEvent *)
{
    applyLook(isEnabled() ? m_hoverColor : m_normalColor);
}

void ButtonLabel::leaveEvent(QEvent *)
{
    applyLook(m_normalColor);
}

void ButtonLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureSpinner();
    fitSpinner();
}

#include "kits/waitingspinnerwidget.h"

#include <QPainter>
#include <QtMath>

WaitingSpinnerWidget::WaitingSpinnerWidget(QWidget *parent, bool centerOnParent,
                                           bool disableParentWhenSpinning)
    : QWidget(parent), m_centerOnParent(centerOnParent), m_disableParent(disableParentWhenSpinning)
{
    connect(&m_timer, &QTimer::timeout, this, &WaitingSpinnerWidget::rotate);
    updateSize();
    updateTimer();
    hide();
}

void WaitingSpinnerWidget::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void WaitingSpinnerWidget::setInnerRadius(int radius)
{
    m_innerRadius = qMax(0, radius);
    updateSize();
}

void WaitingSpinnerWidget::setLineLength(int length)
{
    m_lineLength = qMax(0, length);
    updateSize();
}

void WaitingSpinnerWidget::setLineWidth(int width)
{
    m_lineWidth = qMax(1, width);
    updateSize();
}

void WaitingSpinnerWidget::setNumberOfLines(int lines)
{
    m_numberOfLines = qMax(1, lines);
    m_currentLine = 0;
    updateTimer();
    update();
}

void WaitingSpinnerWidget::setRevolutionsPerSecond(double revolutions)
{
    if (revolutions > 0)
        m_revolutionsPerSecond = revolutions;
    updateTimer();
}

void WaitingSpinnerWidget::start()
{
    updatePosition();
    m_spinning = true;
    show();
    raise();
    setParentDisabled(true);
    if (!m_timer.isActive()) {
        m_timer.start();
        m_currentLine = 0;
    }
}

void WaitingSpinnerWidget::stop()
{
    m_spinning = false;
    hide();
    setParentDisabled(false);
    m_timer.stop();
    m_currentLine = 0;
}

void WaitingSpinnerWidget::rotate()
{
    m_currentLine = (m_currentLine + 1) % m_numberOfLines;
    update();
}

void WaitingSpinnerWidget::setParentDisabled(bool disabled)
{
    if (m_disableParent && parentWidget())
        parentWidget()->setEnabled(!disabled);
}

void WaitingSpinnerWidget::updateSize()
{
    const int side = (m_innerRadius + m_lineLength) * 2;
    setFixedSize(side, side);
    updatePosition();
}

void WaitingSpinnerWidget::updatePosition()
{
    if (parentWidget() && m_centerOnParent)
        move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
}

void WaitingSpinnerWidget::updateTimer()
{
    m_timer.setInterval(qMax(1, int(1000 / (m_numberOfLines * m_revolutionsPerSecond))));
}

void WaitingSpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const double centre = m_innerRadius + m_lineLength;
    for (int i = 0; i < m_numberOfLines; ++i) {
        // The line under the current step is the darkest; the others fade behind it.
        const int distance = (m_currentLine - i + m_numberOfLines) % m_numberOfLines;
        QColor colour = m_color;
        colour.setAlphaF(m_color.alphaF() * qMax(0.15, 1.0 - double(distance) / m_numberOfLines));
        painter.save();
        painter.translate(centre, centre);
        painter.rotate(360.0 * i / m_numberOfLines);
        painter.translate(m_innerRadius, 0);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(0, -m_lineWidth / 2.0, m_lineLength, m_lineWidth),
                                m_lineWidth / 2.0, m_lineWidth / 2.0, Qt::AbsoluteSize);
        painter.restore();
    }
}

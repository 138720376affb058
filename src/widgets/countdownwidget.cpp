#include "widgets/countdownwidget.h"

#include "app/uimetrics.h"
#include "widgets/animatedlabel.h"

#include <QPainter>
#include <QTimer>

CountdownWidget::CountdownWidget(QWidget *parent) : QWidget(parent), m_stepTimer(new QTimer(this))
{
    m_stepTimer->setObjectName(QStringLiteral("stepTimer"));
    setFixedSize(3 * uiMetric(5) + 2 * uiMetric(2), uiMetric(10));
    connect(m_stepTimer, &QTimer::timeout, this, &CountdownWidget::step);
}

int CountdownWidget::stepInterval() const
{
    return m_stepTimer->interval();
}

void CountdownWidget::setStepInterval(int ms)
{
    m_stepTimer->setInterval(ms);
}

bool CountdownWidget::isRunning() const
{
    return m_stepTimer->isActive();
}

void CountdownWidget::restart()
{
    m_count = fullCount;
    m_stepTimer->start();
    update();
}

void CountdownWidget::step()
{
    if (--m_count <= 0) {
        m_stepTimer->stop();
        m_count = 0;
    }
    update();
}

void CountdownWidget::paintEvent(QPaintEvent *)
{
    if (m_count < 1)
        return;
    QPainter p(this);
    const int gap = uiMetric(2);
    const int d = (width() - 2 * gap) / 3;
    for (int i = 0; i < m_count; ++i)
        p.fillRect(i * (d + gap), 0, d, height(), AnimatedLabel::textColor());
}

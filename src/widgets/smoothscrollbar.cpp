#include "widgets/smoothscrollbar.h"

#include "app/uimetrics.h"

#include <QElapsedTimer>
#include <QWheelEvent>

namespace {

// Auto-repeat faster than this moves by the long step.
constexpr qint64 keyRepeatMs = 400;

qint64 realClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

SmoothScrollBar::Clock &stepClock()
{
    static SmoothScrollBar::Clock c = realClock;
    return c;
}

// The last Up or Down step; none before the first.
bool g_keyStepStarted = false;
qint64 g_keyStepAt = 0;

} // namespace

SmoothScrollBar::SmoothScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent), m_targetValue(value())
{
}

void SmoothScrollBar::setClock(Clock c)
{
    stepClock() = c ? std::move(c) : Clock(realClock);
}

void SmoothScrollBar::resetKeyStep()
{
    g_keyStepStarted = false;
}

void SmoothScrollBar::setValue(int value)
{
    QScrollBar::setValue(value);
}

void SmoothScrollBar::scroll(int delta)
{
    m_targetValue -= delta;
    emit scrollAnimation();
    QScrollBar::setValue(m_targetValue);
    m_targetValue = value();
}

void SmoothScrollBar::scrollKey(int key)
{
    const qint64 now = stepClock()();
    int step = uiMetric(50);
    if (g_keyStepStarted && now - g_keyStepAt <= keyRepeatMs)
        step = uiMetric(50) + uiMetric(100);
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        g_keyStepStarted = true;
        g_keyStepAt = now;
        scroll(key == Qt::Key_Up ? step : -step);
        break;
    case Qt::Key_PageUp:
        scroll(uiMetric(800));
        break;
    case Qt::Key_PageDown:
        scroll(-uiMetric(800));
        break;
    default:
        break;
    }
}

void SmoothScrollBar::mousePressEvent(QMouseEvent *event)
{
    QScrollBar::mousePressEvent(event);
    m_targetValue = value();
}

void SmoothScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    QScrollBar::mouseReleaseEvent(event);
    m_targetValue = value();
}

void SmoothScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    QScrollBar::mouseMoveEvent(event);
    m_targetValue = value();
}

void SmoothScrollBar::wheelEvent(QWheelEvent *event)
{
    scroll(event->angleDelta().y());
    event->accept();
}

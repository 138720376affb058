#include "capture_frame/videorecindicatorlabel.h"

#include <QPainter>

VideoRecIndicatorLabel::VideoRecIndicatorLabel(int side, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("indicatorLabel"));
    setFixedSize(side, side);
    m_blinkTimer.setInterval(500);
    connect(&m_blinkTimer, &QTimer::timeout, this, &VideoRecIndicatorLabel::blink);
}

void VideoRecIndicatorLabel::start()
{
    m_blinkOn = true;
    update();
    m_blinkTimer.start();
}

void VideoRecIndicatorLabel::stop()
{
    m_blinkTimer.stop();
    m_blinkOn = false;
    update();
}

void VideoRecIndicatorLabel::blink()
{
    m_blinkOn = !m_blinkOn;
    update();
}

void VideoRecIndicatorLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_blinkOn) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        painter.drawEllipse(QRect(0, 0, width(), height()));
    }
}

#include "capture_frame/startrecordbutton.h"

#include "capture_frame/countdownclock.h"
#include "capture_frame/recordintervalbutton.h"

#include <QPainter>
#include <QPainterPath>

StartRecordButton::StartRecordButton(QWidget *parent)
    : QPushButton(parent), m_hint(QStringLiteral("Start Record"))
{
    RecordIntervalButton::applyRoundLook(this);
    setCountdownClock(new CountdownClock);
    connect(this, &QPushButton::clicked, this, &StartRecordButton::onClicked);
}

bool StartRecordButton::isCountingDown() const
{
    return m_clock->isActive();
}

void StartRecordButton::setCountdownClock(CountdownClock *clock)
{
    delete m_clock;
    m_clock = clock;
    m_clock->setParent(this);
    connect(m_clock, &CountdownClock::tick, this, &StartRecordButton::onTick);
}

int StartRecordButton::tickInterval(double seconds)
{
    return int(5.555555555555555 * seconds);
}

void StartRecordButton::changeInterval(double interval)
{
    m_clock->stop();
    m_angle = 360;
    m_interval = interval;
    update();
}

void StartRecordButton::onClicked()
{
    if (!m_clock->isActive() && isVisible()) {
        m_clock->start(tickInterval(m_interval));
        return;
    }
    // A second click skips the rest of the countdown.
    m_clock->stop();
    m_angle = 360;
    if (isVisible())
        emit startRecord(4);
    update();
}

void StartRecordButton::onTick()
{
    // A tick of a countdown stopped meanwhile (queued behind the stop) changes nothing.
    if (!m_clock->isActive())
        return;
    m_angle -= 2;
    if (m_angle > 0) {
        update();
        return;
    }
    m_clock->stop();
    m_angle = 360;
    if (isVisible())
        emit startRecord(4);
    update();
}

void StartRecordButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect square = RecordIntervalButton::paintedSquare(size());
    if (m_angle > 0) {
        const QPoint centre((square.left() + square.right()) / 2,
                            (square.top() + square.bottom()) / 2);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.moveTo(centre);
        path.arcTo(QRectF(square), 90, -m_angle);
        path.lineTo(centre);
        const QColor red(0xff, 0x04, 0x40);
        painter.setPen(red);
        painter.setBrush(red);
        painter.drawPath(path);
    }
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.setFont(font());
    painter.drawText(square, Qt::AlignCenter, QStringLiteral("REC"));
}

#include "widgets/timelinewidget.h"

#include "model/entitybase.h"
#include "model/timer.h"
#include "tracking/timespent.h"
#include "tracking/trackingclock.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>

TimelineWidget::TimelineWidget(QWidget *parent) : QWidget(parent) {}

void TimelineWidget::setTimeSpent(TimeSpent *timeSpent)
{
    if (m_started)
        return;
    m_timeSpent = timeSpent;
    m_started = true;
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    timer->start(1000);
}

double TimelineWidget::xForTime(const QDateTime &time) const
{
    const double right = width() - rightMargin;
    return right - time.secsTo(m_now) / 3600.0 * hourWidth;
}

QString TimelineWidget::durationLabel(qint64 seconds)
{
    const qint64 minutes = (seconds + 30) / 60;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString TimelineWidget::hourLabel(int nowHour, int line)
{
    return QString::number(((nowHour + 1 - line) % 24 + 24) % 24);
}

void TimelineWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(qRound(0.8 * QFontInfo(font).pixelSize()));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int h = metrics.boundingRect(QStringLiteral("0")).height();
    const int w = width();
    const int hgt = height();

    m_now = TrackingClock::nowUtc();
    const double right = w - rightMargin;
    const double gridTop = h + 2;
    const double gridBottom = hgt - h - 2;

    painter.setPen(Qt::darkGray);
    int line = 0;
    for (double x = right + hourWidth - m_now.time().minute() * hourWidth / 60.0; x > 0;
         x -= hourWidth, ++line) {
        painter.drawLine(QPointF(x, gridTop), QPointF(x, gridBottom));
        const QString label = hourLabel(m_now.time().hour(), line);
        const int labelWidth = metrics.horizontalAdvance(label);
        const QRectF rect(x - labelWidth / 2.0, hgt - h, labelWidth, h);
        if (rect.left() >= 0 && rect.right() <= w)
            painter.drawText(rect, Qt::AlignCenter, label);
    }

    painter.setPen(Qt::blue);
    const QString nowText = m_now.toString(QStringLiteral("HH:mm"));
    const int nowWidth = metrics.horizontalAdvance(nowText);
    const QRectF nowRect(right - nowWidth / 2.0, 0, nowWidth, h);
    painter.fillRect(nowRect, palette().base());
    painter.drawText(nowRect, Qt::AlignCenter, nowText);
    painter.drawLine(QPointF(right, nowRect.bottom() + 2), QPointF(right, gridBottom));

    const double bandTop = (gridTop + gridBottom) / 2 - bandHeight / 2.0;
    if (!m_timeSpent)
        return;
    for (const EntityBase *entity : m_timeSpent->timers()) {
        if (const auto *timer = qobject_cast<const Timer *>(entity))
            drawInterval(painter, timer->dtaStart(), timer->dtaEnd(), bandTop);
    }
    for (const TimeSpent::Interval &interval : m_timeSpent->localIntervals())
        drawInterval(painter, interval.first, interval.second, bandTop);
    if (m_timeSpent->isTimerRunning())
        drawInterval(painter, m_timeSpent->runStart(), m_now, bandTop);
}

void TimelineWidget::drawInterval(QPainter &painter, const QDateTime &start, const QDateTime &end,
                                  double bandTop)
{
    if (!start.isValid() || !end.isValid())
        return;
    const qint64 seconds = start.secsTo(end);
    if (seconds <= 0)
        return;
    const double left = xForTime(start);
    const QRectF block(left, bandTop, std::max(0.5, xForTime(end) - left), bandHeight);
    if (block.intersects(QRectF(rect())))
        painter.fillRect(block, Qt::blue);
    const QString label = durationLabel(seconds);
    if (painter.fontMetrics().horizontalAdvance(label) + 2 <= block.width()) {
        painter.setPen(Qt::white);
        painter.drawText(block, Qt::AlignCenter, label);
    }
}

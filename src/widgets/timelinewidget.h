#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QPainter;
class TimeSpent;

// The recent hours as a strip that scrolls with the clock: now near the right edge,
// 50 pixels an hour to the left, and every tracked stretch that TimeSpent knows as a
// blue block labelled with its length.
class TimelineWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int hourWidth = 50;
    static constexpr int rightMargin = 40;
    static constexpr int bandHeight = 25;

    explicit TimelineWidget(QWidget *parent = nullptr);

    // The first call starts the repaints every second; later calls do nothing.
    void setTimeSpent(TimeSpent *timeSpent);

    // Where `time` lies as of the last paint.
    double xForTime(const QDateTime &time) const;
    // "h:mm" of a length, rounded to whole minutes.
    static QString durationLabel(qint64 seconds);
    // The hour at the grid line `line` counted leftwards from the first full hour after
    // now (line 0), taken modulo 24.
    static QString hourLabel(int nowHour, int line);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawInterval(QPainter &painter, const QDateTime &start, const QDateTime &end,
                      double bandTop);

    bool m_started = false;
    QDateTime m_now;
    QPointer<TimeSpent> m_timeSpent;
};

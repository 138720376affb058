#pragma once

#include <QPushButton>

class CountdownClock;

// The round "REC" button: a click starts the countdown, whose red disc shrinks back to
// twelve o'clock; its end, or a second click, asks for the recording.
class StartRecordButton : public QPushButton
{
    Q_OBJECT
public:
    explicit StartRecordButton(QWidget *parent = nullptr);

    QString hint() const { return m_hint; }
    int angle() const { return m_angle; }
    double interval() const { return m_interval; }
    bool isCountingDown() const;
    // Replaces the countdown's clock (the button takes it).
    void setCountdownClock(CountdownClock *clock);
    // trunc(1000/180 ms per second of countdown): 180 ticks of 2 degrees.
    static int tickInterval(double seconds);

public slots:
    void changeInterval(double interval);

signals:
    void startRecord(int i);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onClicked();
    void onTick();

    QString m_hint;
    int m_angle = 360;
    double m_interval = 0.5;
    CountdownClock *m_clock = nullptr;
};

#pragma once

#include <QTimer>
#include <QWidget>

// The red dot in the record button: steady before a recording, blinking once a second
// while one runs, gone after it.
class VideoRecIndicatorLabel : public QWidget
{
    Q_OBJECT
public:
    VideoRecIndicatorLabel(int side, QWidget *parent = nullptr);

    void start();
    void stop();
    bool isDotShown() const { return m_blinkOn; }
    int blinkInterval() const { return m_blinkTimer.interval(); }
    bool isBlinking() const { return m_blinkTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void blink();

private:
    QTimer m_blinkTimer;
    bool m_blinkOn = true;
};

#pragma once

#include <QScrollBar>

#include <functional>

// A scroll bar whose wheel and key scrolling move the value at once by fixed steps and
// announce every step with scrollAnimation.
class SmoothScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    SmoothScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Milliseconds of a monotonic clock, shared by every bar of the process. An empty
    // function restores the real one.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
    // Forgets the last key step, as at program start.
    static void resetKeyStep();

signals:
    void scrollAnimation();

public slots:
    // Only the slider's value; the next step still starts from the target.
    void setValue(int value);
    // A positive delta scrolls up.
    void scroll(int delta);
    void scrollKey(int key);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_targetValue;
};

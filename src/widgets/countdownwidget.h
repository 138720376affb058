#pragma once

#include <QWidget>

class QTimer;

// Three small bars that vanish one by one, the rightmost first.
class CountdownWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int fullCount = 3;

    explicit CountdownWidget(QWidget *parent = nullptr);

    int count() const { return m_count; }
    int stepInterval() const;
    void setStepInterval(int ms);
    bool isRunning() const;
    // Back to three bars, counting down again.
    void restart();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void step();

    int m_count = fullCount;
    QTimer *m_stepTimer;
};

#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A ring of fading lines that turns while some work runs. Placed over its parent,
// optionally centred on it and disabling it while it spins.
class WaitingSpinnerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WaitingSpinnerWidget(QWidget *parent = nullptr, bool centerOnParent = true,
                                  bool disableParentWhenSpinning = true);

    void setColor(const QColor &color);
    void setInnerRadius(int radius);
    void setLineLength(int length);
    void setLineWidth(int width);
    void setNumberOfLines(int lines);
    // Turns per second.
    void setRevolutionsPerSecond(double revolutions);

    QColor color() const { return m_color; }
    int innerRadius() const { return m_innerRadius; }
    int lineLength() const { return m_lineLength; }
    int lineWidth() const { return m_lineWidth; }
    int numberOfLines() const { return m_numberOfLines; }
    int currentLine() const { return m_currentLine; }
    bool isSpinning() const { return m_spinning; }

public slots:
    void start();
    void stop();
    // One step of the turn; the timer calls it while spinning.
    void rotate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateSize();
    void updatePosition();
    void updateTimer();
    void setParentDisabled(bool disabled);

    QColor m_color{Qt::black};
    int m_innerRadius = 10;
    int m_lineLength = 10;
    int m_lineWidth = 2;
    int m_numberOfLines = 12;
    double m_revolutionsPerSecond = 1.0;
    int m_currentLine = 0;
    bool m_spinning = false;
    bool m_centerOnParent;
    bool m_disableParent;
    QTimer m_timer;
};

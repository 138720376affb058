#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

class CountdownWidget;
class QLabel;
class QPropertyAnimation;
class QScreen;
class QTimer;

// A short notice at the top of a screen: slides down into view, holds (optionally with
// a countdown of three bars) and slides back up. Mouse events pass through it.
class AnimatedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit AnimatedLabel(QWidget *parent = nullptr);

    static QColor textColor();

    void setText(const QString &text);
    QString text() const;
    // A negative holdMs keeps the notice until stop().
    void setTimings(int showMs, int holdMs, int hideMs, bool withCountdown);
    // Sizes and places the notice at the top of screen; nothing for a null screen.
    void setLabelStyle(QScreen *screen);

    CountdownWidget *countdown() const { return m_countdown; }
    QLabel *textLabel() const { return m_textLabel; }
    QTimer *holdTimer() const { return m_holdTimer; }
    QPropertyAnimation *showAnimation() const { return m_showAnimation; }
    QPropertyAnimation *hideAnimation() const { return m_hideAnimation; }
    int holdInterval() const { return m_holdInterval; }
    bool isCountdownShown() const { return m_countdownShown; }

public slots:
    void start();
    void stop();
    void rollDown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void holdEnded();

    QTimer *m_holdTimer;
    QPropertyAnimation *m_showAnimation;
    QPropertyAnimation *m_hideAnimation;
    int m_holdInterval = 0;
    int m_padding;
    QLabel *m_textLabel;
    CountdownWidget *m_countdown;
    bool m_countdownShown = false;
};

#pragma once

#include <QTimer>
#include <QWidget>

// A widget that paints nothing and remembers having been hidden until it has been shown
// for a while (or resetHidden is called).
class StyledWidget2 : public QWidget
{
    Q_OBJECT
public:
    explicit StyledWidget2(QWidget *parent = nullptr);

    bool isRecentlyHidden() const { return m_recentlyHidden; }
    void resetHidden();
    // How long a showing lasts before the flag drops (2000 ms).
    void setShownDelay(int ms) { m_shownTimer.setInterval(ms); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_recentlyHidden = true;
    // One timer per showing: a hide stops it, so an earlier showing never clears the flag.
    QTimer m_shownTimer;
};

#pragma once

#include <QListView>

class SmoothScrollBar;

// The list view of the main page's lists: a pointer shape per row from a model role,
// fixed-step wheel and key scrolling, a short "scrolling" window after each step, and a
// report when the vertical scroll bar shows or hides.
class HoveringListView : public QListView
{
    Q_OBJECT
public:
    explicit HoveringListView(QWidget *parent = nullptr);

    // The role whose integer value is the row's Qt::CursorShape; -1 turns it off.
    void setCursorRole(int role) { m_cursorRole = role; }
    bool isScrolling() const { return m_scrolling; }
    SmoothScrollBar *smoothScrollBar() const { return m_scrollBar; }

signals:
    void verticalScrollBarShown(bool on, int width);

public slots:
    void onHoverChanged(bool hover) { m_hoverTracking = hover; }
    // 0: over no button of a row; 1: over a clickable one; anything else: the arrow.
    void onButtonHoverChanged(int hover) { m_buttonHover = hover; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onScrollStep();
    void leaveRows();

    int m_hoveredRow = -1;
    int m_cursorRole = -1;
    bool m_scrollBarShown = false;
    bool m_hoverTracking = false;
    int m_buttonHover = 0;
    bool m_scrolling = false;
    SmoothScrollBar *m_scrollBar;
};

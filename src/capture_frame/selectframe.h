#pragma once

#include "capture_frame/drawer/drawer.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>

// The overlay on which the user picks the region of the continuous recording: it covers
// the virtual desktop, shows the region chosen last, and writes the accepted rectangle
// (relative to the virtual desktop's top-left) into the creator's QRect. It closes and
// deletes itself when a region is accepted or Esc is pressed.
class SelectFrame : public Drawer
{
    Q_OBJECT

public:
    enum Mode
    {
        Idle = 0,
        Selecting = 1,
        Adjusting = 4,
        Closing = 5
    };

    SelectFrame(QRect *lastRegion, QWidget *parent = nullptr);
    ~SelectFrame() override;

    int mode() const { return m_mode; }
    QRect selection() const { return m_selection; }

    QRect cursorRectAround(const QPoint &point, double scale) const override;
    QImage imageDisplay() override;
    void paintObjects(QPainter *painter) override;
    void updateCursor() override;

public slots:
    void resetControls();
    void instantRecord();
    void setMode(int mode);

private slots:
    void onKeyPressed(QString keySequence);
    void onEsc();
    void changeModeAfterRegionSelection();
    void updateSelectionRectangle();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Enter: Idle takes the shown rectangle for adjusting, Adjusting accepts it.
    void onEnter();
    // The input hook reports every key; the widget's own keys act only without it, so
    // one press acts once.
    bool hookRunning() const;
    QRect frameRect() const { return m_selection.adjusted(-2, -2, 2, 2); }
    void updateHandle(const QPoint &point);
    QRect draggedSelection(const QPoint &point) const;
    void dragSelection();
    void onShiftChanged();
    // Accepts the selection (or, without acceptSelection, takes it for adjusting) unless
    // it is below the minimum, which brings the previous one back.
    void guardSize(bool acceptSelection);
    void acceptSelection();
    QPoint mappedGlobal(const QPointF &global) const;
    void paintLabel(QPainter *painter, const QPoint &topLeft, const QString &text) const;
    QRect labelBox(const QPoint &topLeft, const QString &text) const;

    int m_mode = Idle;
    int m_instantMode = 0;
    QRect *m_lastRegion = nullptr;
    QRect m_selection;
    QRect m_pressSelection;
    QRect m_previousSelection;
    QPoint m_pointerPos;
    QPoint m_pointerAtLastPaint;
    QPoint m_pressPoint;
    QPoint m_pressOffset;
    QPoint m_dragStart;
    int m_handle = 0;
    int m_selectionAxisLock = 0;
    bool m_pressedInsideFrame = false;
    bool m_clickPending = false;
    QPixmap m_background;
    QRect m_lastDesktopGeometry;
    bool m_desktopChanged = false;
    bool m_closeAllowed = true;
};

// The rectangle grown at the bottom, then at the right, until its size times dpr rounds
// to even numbers (the encoder's sizes); the top-left stays.
QRect correctScreen(const QRect &rect, double dpr);

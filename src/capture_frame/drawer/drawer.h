#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QUndoStack>
#include <QVector>
#include <QWidget>

#include <functional>

class QPainter;

// The annotation core of the capture editor: the painted objects of one capture, the
// undo stack of their edits, the current tool with every tool's colour and width, and
// the mouse, wheel and key handling that edits them. The overlays derive from it and
// show their own background through imageDisplay().
class Drawer : public QWidget
{
    Q_OBJECT

    friend class AddCommand;
    friend class ChangeDrawingModeCommand;
    friend class DeleteCommand;
    friend class MoveObjectCommand;

public:
    // The value equals the type of the shape the tool creates.
    enum DrawingMode
    {
        NoMode = 0,
        RectangleMode = 1,
        ArrowMode = 2,
        TextMode = 3,
        LineMode = 4,
        PixelatorMode = 5,
        PolylineMode = 6
    };

    // Milliseconds of a monotonic clock; replaceable so tests need not wait.
    using Clock = std::function<qint64()>;

    explicit Drawer(QWidget *parent = nullptr);
    ~Drawer() override;

    DrawingMode drawingMode() const { return m_drawingMode; }
    QColor rectangleColor() const { return m_rectangleColor; }
    int rectangleLineWidth() const { return m_rectangleLineWidth; }
    QColor arrowColor() const { return m_arrowColor; }
    int arrowLineWidth() const { return m_arrowLineWidth; }
    QColor textColor() const { return m_textColor; }
    int textSize() const { return m_textSize; }
    QColor lineColor() const { return m_lineColor; }
    int lineWidth() const { return m_lineWidth; }
    QColor polylineColor() const { return m_polylineColor; }
    int polylineWidth() const { return m_polylineWidth; }

    // Setters clamp widths and sizes and never push an undo command.
    void setDrawingMode(const DrawingMode &mode);
    void setRectangleColor(const QColor &color);
    void setRectangleLineWidth(int width);
    void setArrowColor(const QColor &color);
    void setArrowLineWidth(int width);
    void setTextColor(const QColor &color);
    void setTextSize(int size);
    void setLineColor(const QColor &color);
    void setLineWidth(int width);
    void setPolylineColor(const QColor &color);
    void setPolylineWidth(int width);

    // The topmost object containing the point; pixelated areas only where no other
    // object is hit.
    PainterObjectSharedPtr objectAt(const QPoint &point) const;
    // Whether any object contains the last pointer position.
    bool isOverObject() const;
    void removeLastObject();
    void deleteObject(PainterObjectSharedPtr object);

    const QVector<PainterObjectSharedPtr> &paintedObjects() const { return m_paintedObjects; }
    PainterObjectSharedPtr selectedObject() const { return m_selectedObject; }
    PainterObjectSharedPtr hoveredObject() const { return m_hoveredObject; }
    QUndoStack *undoStack() { return &m_undoStack; }

    // The square around `point` that the cursor decoration repaints.
    virtual QRect cursorRectAround(const QPoint &point, double scale) const;
    // The subclass's whole picture: its background with the objects over it.
    virtual QImage imageDisplay() = 0;
    virtual void paintObjects(QPainter *painter);
    virtual void updateCursor();
    virtual void createPaintedObject();

    // The picture of the tool cursor for the current tool.
    QPixmap toolCursorPixmap() const;
    // Null restores the steady clock.
    void setClock(Clock clock);

signals:
    void changed();
    void selectedObjectChanged();
    void newPaintedObject();
    void drawingModeChanged();
    void textSizeChanged(int textSize);
    void lineColorChanged(QColor color);
    void textColorChanged(QColor textColor);
    void arrowColorChanged(QColor arrowColor);
    void rectangleColorChanged(QColor rectangleColor);
    void polylineColorChanged(QColor polylineColor);
    void lineWidthChanged(int lineWidth);
    void polylineWidthChanged(int width);
    void arrowLineWidthChanged(int arrowLineWidth);
    void rectangleLineWidthChanged(int rectangleLineWidth);
    void shiftKeyChanged();

public slots:
    void reset();
    void changeDrawingMode(Drawer::DrawingMode drawingMode);
    void adjustToolsize(int ds);
    void selectPaintedObject(PainterObjectSharedPtr object = {});
    void hoverPaintedObject(PainterObjectSharedPtr object = {});
    void updateTools();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

    // Keys named by the global input hook, whatever the drawer's focus.
    void onHookKeyPressed(const QString &key);
    void onHookKeyReleased(const QString &key);

    int m_minLineWidth;
    int m_maxLineWidth;
    int m_minTextSize = 5;
    int m_maxTextSize = 72;
    DrawingMode m_drawingMode = NoMode;
    int m_frameMode = 0;
    QColor m_rectangleColor;
    int m_rectangleLineWidth = 0;
    QColor m_arrowColor;
    int m_arrowLineWidth = 0;
    QColor m_lineColor;
    int m_lineWidth = 0;
    QColor m_textColor;
    int m_textSize = 0;
    QColor m_polylineColor;
    int m_polylineWidth = 0;
    QPoint m_lastPos;
    QPoint m_pressPos;
    QPoint m_grabOffset;
    QRect m_startRect;
    bool m_objectPressed = false;
    int m_axisLock = 0;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    bool m_textEditing = false;
    QUndoStack m_undoStack;
    PainterObjectSharedPtr m_selectedObject;
    PainterObjectSharedPtr m_previousSelected;
    PainterObjectSharedPtr m_hoveredObject;
    QVector<PainterObjectSharedPtr> m_paintedObjects;
    bool m_ctrlPressed = false;
    bool m_shiftPressed = false;
    qint64 m_lastClickInterval = 2147483647;
    // Clock time of the last release on a text object; -1 before the first.
    qint64 m_clickStart = -1;

    qint64 now() const;

private:
    // Takes the selection's bounds at a press: the start of a drag.
    void takeGrab();
    // The offset of a Shift-constrained drag to `pos`, deciding the axis again while
    // the object is near its start.
    QPoint lockedOffset(const QPoint &pos, const QRect &bounds);
    void setCursorShape(Qt::CursorShape shape);
    void applyModifiers(Qt::KeyboardModifiers modifiers, bool *shiftChanged);
    bool editTextKey(QKeyEvent *event);

    Clock m_clock;
};

Q_DECLARE_METATYPE(Drawer::DrawingMode)

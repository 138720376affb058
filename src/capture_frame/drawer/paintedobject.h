#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

class QPainter;
class QPen;

// The base of the shapes painted over a capture: geometry, painting, hit tests and
// the selection and hover flags. Created without a parent; it lives as long as the
// shared pointers to it.
class PaintedObject : public QObject
{
    Q_OBJECT
public:
    PaintedObject() = default;

    virtual int type() const { return 0; }
    virtual void paint(QPainter *painter) { Q_UNUSED(painter) }
    virtual bool contains(const QPoint &point) const
    {
        Q_UNUSED(point)
        return false;
    }
    virtual void moveBy(int dx, int dy)
    {
        Q_UNUSED(dx)
        Q_UNUSED(dy)
    }
    virtual void setEndPoint(QPoint point) { Q_UNUSED(point) }
    virtual void setEndPointConstrained(QPoint point) { setEndPoint(point); }
    virtual bool isEmpty() const { return false; }
    virtual QRect boundingRect() const { return QRect(QPoint(0, 0), QPoint(0, 0)); }
    virtual void setLineWidth(int width) { Q_UNUSED(width) }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered) { m_hovered = hovered; }
    // True once the object was dragged more than 5 pixels away from where it was
    // selected; an object found in place stays settled until it is deselected.
    bool movedSinceSelected();

    // -1 for values below 1, +1 otherwise.
    std::function<int(int)> sign = [](int v) { return v < 1 ? -1 : 1; };

    // The distance below which a point hits a line, and the margin of the marks.
    static int hitTolerance();
    // The white dashed pen of the selection marks.
    static QPen markPen();

signals:
    void selectChanged();
    void requestRepaint();

protected:
    // Draws `rect` as the selection mark when the object is selected or hovered.
    void paintMark(QPainter *painter, const QRect &rect) const;
    // Normalised, with a width or height of 0 made into 1.
    static QRect boundsOf(const QRect &rect);

private:
    bool m_selected = false;
    QPoint m_selectedAt;
    bool m_settled = false;
    bool m_hovered = false;
};

using PainterObjectSharedPtr = std::shared_ptr<PaintedObject>;

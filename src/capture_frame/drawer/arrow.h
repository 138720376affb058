#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QColor>

// A shaft from the press point to the pointer with a filled triangular head at the
// pointer's end; a dot while the end is still at the start.
class Arrow : public PaintedObject
{
public:
    Arrow(QPoint end, QPoint start, QColor color, int width);

    int type() const override { return 2; }
    void paint(QPainter *painter) override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    void setEndPoint(QPoint point) override;
    // The tip turned onto the nearest multiple of 45 degrees around the tail.
    void setEndPointConstrained(QPoint point) override;
    bool isEmpty() const override;
    QRect boundingRect() const override;
    void setLineWidth(int width) override;

    QPoint tip() const { return m_tip; }
    QPoint tail() const { return m_tail; }
    QPoint headLeft() const { return m_headLeft; }
    QPoint headRight() const { return m_headRight; }
    bool isPoint() const { return m_isPoint; }

    // The arrow's hit distance: three times the other shapes'.
    static int arrowTolerance();

private:
    void computeHead();

    int m_lineWidth;
    QColor m_color;
    QPoint m_tip;
    QPoint m_tail;
    QPoint m_headLeft;
    QPoint m_headRight;
    bool m_isPoint = true;
    QPoint m_origin;
    QPoint m_lastEnd;
};

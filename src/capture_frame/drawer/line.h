#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QColor>
#include <QLine>

// A straight line from where the drag started to its last end point.
class Line : public PaintedObject
{
public:
    Line(QPoint p1, QPoint p2, QColor color, int width);

    int type() const override { return 4; }
    void paint(QPainter *painter) override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    void setEndPoint(QPoint point) override;
    // The end snapped to the nearest multiple of 45 degrees, the length kept.
    void setEndPointConstrained(QPoint point) override;
    bool isEmpty() const override;
    QRect boundingRect() const override;

    QLine line() const { return m_line; }

private:
    QLine m_line;
    QColor m_color;
    int m_lineWidth;
};

// `to` turned around `from` onto the nearest of the eight directions 45 degrees
// apart (0 straight up, clockwise), its length truncated.
QPoint snapTo45Degrees(const QPoint &from, const QPoint &to);

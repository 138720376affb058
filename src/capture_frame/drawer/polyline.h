#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QColor>
#include <QPolygon>

// The free-hand line: every pointer position while the button is held.
class Polyline : public PaintedObject
{
public:
    Polyline(QPoint first, QPoint second, QColor color, int width);

    int type() const override { return 6; }
    void paint(QPainter *painter) override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    void setEndPoint(QPoint point) override;
    void setEndPointConstrained(QPoint point) override { setEndPoint(point); }
    bool isEmpty() const override { return m_points.isEmpty(); }
    QRect boundingRect() const override;

    QPolygon points() const { return m_points; }

private:
    QPolygon m_points;
    QColor m_color;
    int m_lineWidth;
};

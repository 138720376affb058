#pragma once

#include "capture_frame/drawer/paintedobject.h"

#include <QColor>

// An outlined rectangle. Its corners stay as drawn (the second may lie left of or
// above the first); bounds and the mark use the normalised rectangle.
class ColoredRectangle : public PaintedObject
{
    Q_OBJECT
public:
    ColoredRectangle(QRect rect, QColor color, int width);

    int type() const override { return 1; }
    void paint(QPainter *painter) override;
    bool contains(const QPoint &point) const override;
    void moveBy(int dx, int dy) override;
    void setEndPoint(QPoint point) override;
    // A square from the first corner, as large as the larger side.
    void setEndPointConstrained(QPoint point) override;
    bool isEmpty() const override;
    QRect boundingRect() const override;

    QRect rect() const { return m_rect; }

signals:
    void changed();

protected:
    // The far corner of the square from `from` towards `point`.
    QPoint squareCorner(const QPoint &from, const QPoint &point) const;

    QColor m_color;
    QRect m_rect;
    int m_lineWidth;
};

#pragma once

#include "capture_frame/drawer/coloredrectangle.h"

#include <QImage>
#include <QList>

// One live pixelator: its rectangle (not owned) and the undo index at its creation.
struct PixelatorEntry
{
    const QRect *rect = nullptr;
    int undoIndex = 0;
};

// The pixelated areas of the capture editor, in creation order (GUI thread only).
// A pixelator adds its entry when it is created and removes it when it goes.
QList<PixelatorEntry> &pixelatorRegistry();
// Removes the entries created at `undoIndex` (their addition was undone).
void removePixelatorEntries(int undoIndex);

// A rectangle that shows the capture under it in coarse blocks, painted only
// inside the overlay's selection.
class PixelatorRectangle : public ColoredRectangle
{
    Q_OBJECT
public:
    // `frame` is the overlay's selection rectangle and must outlive the object.
    PixelatorRectangle(const QRect *frame, QPoint start, QImage source, int undoIndex);
    ~PixelatorRectangle() override;

    int type() const override { return 5; }
    void paint(QPainter *painter) override;
    bool contains(const QPoint &point) const override;
    void setEndPoint(QPoint point) override;
    void setEndPointConstrained(QPoint point) override;

    // The capture under the rectangle in blocks of 8 pixels, 16 where it lies over
    // much of another pixelator.
    QImage pixelate() const;
    // The block side that the next pixelation uses.
    int blockSize() const;
    QImage pixelated() const { return m_pixelated; }

private:
    QImage m_source;
    QImage m_pixelated;
    const QRect *m_frame;
    QPoint m_anchor;
};

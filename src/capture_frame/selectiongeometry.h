#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The overlay's selection arithmetic, free of widgets: handle hits, drags, the live
// rectangle of a new region, whether a rectangle stays on the screens and the sizes a
// recording needs. Rectangles have inclusive right and bottom edges (QRect).
namespace selectiongeometry {

// What a press at a point of the selection takes hold of.
enum DragKind
{
    None = 0,
    TopLeft = 1,
    TopRight = 2,
    BottomLeft = 3,
    BottomRight = 4,
    LeftEdge = 5,
    RightEdge = 6,
    TopEdge = 7,
    BottomEdge = 8,
    Inside = 9
};

// The handle or edge of `frame` (the selection grown by 2) under `p`, with handles of
// side `handleSide`; None when neither is hit (the caller decides about Inside).
int handleAt(const QRect &frame, const QSize &selectionSize, int handleSide, const QPoint &p);

// The selection that dragging `kind` from `pressPos` to `p` makes of `pressSelection`.
QRect dragRect(int kind, const QRect &pressSelection, const QPoint &pressPos, const QPoint &p);

// The rectangle from `anchor` to `cursor`; a square of the larger side with `square`.
QRect liveRect(const QPoint &anchor, const QPoint &cursor, bool square);

// True unless all four corners of `r` (overlay coordinates, the overlay's origin at
// `desktopTopLeft`) lie on the logical screen geometries.
bool isOffScreens(const QRect &r, const QPoint &desktopTopLeft, const QList<QRect> &screens);

// `r` grown by whole pixels at the bottom, then at the right, until its size times
// `dpr` rounds to even numbers; the top-left stays.
QRect divisibleByTwoAfterDpr(const QRect &r, double dpr);

// Each of x, y, width and height multiplied by `dpr` and rounded.
QRect scaled(const QRect &r, double dpr);

// A typed size: each dimension from `minimum` up to 7999 is taken, others keep `current`.
QSize typedSize(const QSize &current, const QSize &typed, int minimum);

} // namespace selectiongeometry

#pragma once

#include <QPoint>

// Distance between two points, in double.
double pointDistance(const QPoint &a, const QPoint &b);

// Distance from p to the segment q-r: the foot of the perpendicular is clamped to
// the segment, so a point beyond an end measures to that end. Never NaN or negative
// for any integer input; a degenerate segment gives the distance to its point.
double pointToSegmentDistance(const QPoint &p, const QPoint &q, const QPoint &r);

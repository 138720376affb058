#include "capture_frame/drawer/segmentdistance.h"

#include <cmath>
#include <cstdlib>

namespace {
// Products of two coordinate differences (each up to 2^32) need more than 64 bits.
using Wide = __int128;

double length(qint64 dx, qint64 dy)
{
    return std::hypot(double(dx), double(dy));
}

double absWide(Wide v)
{
    return double(v < 0 ? -v : v);
}
} // namespace

double pointDistance(const QPoint &a, const QPoint &b)
{
    return length(qint64(a.x()) - b.x(), qint64(a.y()) - b.y());
}

double pointToSegmentDistance(const QPoint &p, const QPoint &q, const QPoint &r)
{
    const qint64 dx = qint64(r.x()) - q.x();
    const qint64 dy = qint64(r.y()) - q.y();
    const qint64 px = qint64(p.x()) - q.x();
    const qint64 py = qint64(p.y()) - q.y();
    // Exact integer products decide where the foot falls; only the result is rounded.
    const Wide dot = Wide(px) * dx + Wide(py) * dy;
    const Wide squared = Wide(dx) * dx + Wide(dy) * dy;
    if (squared == 0 || dot <= 0)
        return length(px, py);
    if (dot >= squared)
        return length(qint64(p.x()) - r.x(), qint64(p.y()) - r.y());
    const Wide cross = Wide(dx) * py - Wide(dy) * px;
    return absWide(cross) / length(dx, dy);
}

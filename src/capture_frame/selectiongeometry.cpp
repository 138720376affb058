#include "capture_frame/selectiongeometry.h"

#include <cmath>

namespace selectiongeometry {

namespace {

// A typed dimension must stay below this.
constexpr int typedSizeLimit = 8000;
// Device pixel ratios beyond this are not screens; a few pixels always reach an even size.
constexpr double maxRatio = 64;
constexpr int maxGrowth = 256;

QRect square(int x, int y, int side)
{
    return QRect(x, y, side, side);
}

} // namespace

int handleAt(const QRect &frame, const QSize &selectionSize, int handleSide, const QPoint &p)
{
    const int s = handleSide;
    const int h = (s - 1) / 2;
    const int l = frame.left();
    const int t = frame.top();
    const int r = frame.right();
    const int b = frame.bottom();
    if (square(l - h, t - h, s).contains(p))
        return TopLeft;
    if (square(r - h, t - h, s).contains(p))
        return TopRight;
    if (square(l - h, b - h, s).contains(p))
        return BottomLeft;
    if (square(r - h, b - h, s).contains(p))
        return BottomRight;
    const int rowsFrom = t - h + s - 1;
    const int rowsTo = t - h + selectionSize.height() - 2;
    const bool inRows = p.y() >= rowsFrom && p.y() <= rowsTo;
    if (inRows && p.x() >= l - h && p.x() < l - h + s)
        return LeftEdge;
    if (inRows && p.x() >= r - h && p.x() < r - h + s)
        return RightEdge;
    const int colsFrom = l - h + s - 1;
    const int colsTo = l - h + selectionSize.width() - 2;
    const bool inCols = p.x() >= colsFrom && p.x() <= colsTo;
    if (inCols && p.y() >= t - h && p.y() < t - h + s)
        return TopEdge;
    if (inCols && p.y() >= b - h && p.y() < b - h + s)
        return BottomEdge;
    return None;
}

QRect dragRect(int kind, const QRect &pressSelection, const QPoint &pressPos, const QPoint &p)
{
    const QPoint travel = p - pressPos;
    int left = pressSelection.left();
    int top = pressSelection.top();
    int right = pressSelection.right();
    int bottom = pressSelection.bottom();
    switch (kind) {
    case TopLeft:
        left += travel.x();
        top += travel.y();
        break;
    case TopRight:
        right += travel.x();
        top += travel.y();
        break;
    case BottomLeft:
        left += travel.x();
        bottom += travel.y();
        break;
    case BottomRight:
        right += travel.x();
        bottom += travel.y();
        break;
    case LeftEdge:
        left += travel.x();
        break;
    case RightEdge:
        right += travel.x();
        break;
    case TopEdge:
        top += travel.y();
        break;
    case BottomEdge:
        bottom += travel.y();
        break;
    case Inside:
        return pressSelection.translated(travel).normalized();
    default:
        break;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom)).normalized();
}

QRect liveRect(const QPoint &anchor, const QPoint &cursor, bool square)
{
    int dx = std::abs(cursor.x() - anchor.x());
    int dy = std::abs(cursor.y() - anchor.y());
    if (square)
        dx = dy = std::max(dx, dy);
    // A zero difference counts as a negative one.
    const int fx = cursor.x() - anchor.x() > 0 ? anchor.x() + dx : anchor.x() - dx;
    const int fy = cursor.y() - anchor.y() > 0 ? anchor.y() + dy : anchor.y() - dy;
    return QRect(QPoint(std::min(anchor.x(), fx), std::min(anchor.y(), fy)),
                 QPoint(std::max(anchor.x(), fx), std::max(anchor.y(), fy)));
}

bool isOffScreens(const QRect &r, const QPoint &desktopTopLeft, const QList<QRect> &screens)
{
    const QRect g = r.translated(desktopTopLeft);
    const QPoint corners[] = {g.topLeft(), g.topRight(), g.bottomLeft(), g.bottomRight()};
    for (const QPoint &c : corners) {
        bool on = false;
        for (const QRect &screen : screens)
            on = on || screen.contains(c);
        if (!on)
            return true;
    }
    return false;
}

QRect divisibleByTwoAfterDpr(const QRect &r, double dpr)
{
    if (!std::isfinite(dpr) || dpr <= 0 || dpr > maxRatio)
        return r;
    QRect out = r;
    for (int i = 0; i < maxGrowth && std::lround(out.height() * dpr) % 2 != 0; ++i)
        out.setHeight(out.height() + 1);
    for (int i = 0; i < maxGrowth && std::lround(out.width() * dpr) % 2 != 0; ++i)
        out.setWidth(out.width() + 1);
    return out;
}

QRect scaled(const QRect &r, double dpr)
{
    return QRect(int(std::lround(r.x() * dpr)), int(std::lround(r.y() * dpr)),
                 int(std::lround(r.width() * dpr)), int(std::lround(r.height() * dpr)));
}

QSize typedSize(const QSize &current, const QSize &typed, int minimum)
{
    const auto take = [minimum](int value, int kept) {
        return value >= minimum && value < typedSizeLimit ? value : kept;
    };
    return QSize(take(typed.width(), current.width()), take(typed.height(), current.height()));
}

} // namespace selectiongeometry

#include "capture_frame/hintplacement.h"

namespace hintplacement {

namespace {

// The spot moved sideways into the screen it reaches, when it fits there.
bool onScreen(QRect spot, const QRect &screen, QRect *placed)
{
    if (!spot.intersects(screen))
        return false;
    if (spot.right() > screen.right())
        spot.moveRight(screen.right());
    if (spot.left() < screen.left())
        spot.moveLeft(screen.left());
    if (!screen.contains(spot))
        return false;
    *placed = spot;
    return true;
}

bool covers(const QRect &spot, const Request &r)
{
    if (spot.intersects(r.menu))
        return true;
    for (const QRect &c : r.controls)
        if (spot.intersects(c))
            return true;
    return false;
}

} // namespace

QPoint place(const Request &r)
{
    const QRect &m = r.menu;
    const int h = r.hint.height();
    const int w = r.hint.width();
    const int besideY = m.top() + (m.height() - h) / 2;
    const QList<QPoint> spots{r.usual,
                              {r.usual.x(), m.bottom() + 1 + r.gap},
                              {r.usual.x(), m.top() - r.gap - h},
                              {m.right() + 1 + r.gap, besideY},
                              {m.left() - r.gap - w, besideY}};
    QRect fallback;
    for (const QPoint &p : spots) {
        for (const QRect &screen : r.screens) {
            QRect placed;
            if (!onScreen(QRect(p, r.hint), screen, &placed))
                continue;
            if (!covers(placed, r))
                return placed.topLeft();
            if (fallback.isNull())
                fallback = placed;
        }
    }
    return fallback.isNull() ? r.usual : fallback.topLeft();
}

} // namespace hintplacement

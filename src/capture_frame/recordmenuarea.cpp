#include "capture_frame/recordmenuarea.h"

namespace recordmenuarea {

namespace {

struct Kept
{
    bool valid = false;
    QRect selection;
    QRect overlay;
    QList<QRect> screens;
    Placement placement;
};

Kept &keptAnswer()
{
    static Kept k;
    return k;
}

bool onScreen(const QList<ScreenFacts> &screens, const QPoint &p)
{
    for (const ScreenFacts &s : screens)
        if (s.geometry.contains(p))
            return true;
    return false;
}

const ScreenFacts *screenUnder(const QList<ScreenFacts> &screens, const QPoint &p)
{
    for (const ScreenFacts &s : screens)
        if (s.geometry.contains(p))
            return &s;
    return nullptr;
}

struct Part
{
    QRect rect;
    bool bottomLeft = false;
};

} // namespace

Placement compute(const QRect &g, const QRect &overlay, const QList<ScreenFacts> &screens, int m1,
                  int m50)
{
    Placement out;
    const QPoint origin = overlay.topLeft();
    const QRect local = g.translated(-origin);
    const ScreenFacts *holder = nullptr;
    for (const ScreenFacts &s : screens) {
        if (s.geometry.contains(g)) {
            holder = &s;
            break;
        }
    }
    if (screens.size() <= 1 || holder) {
        const QRect lifted(QPoint(0, -m1), QPoint(overlay.width() - 1, overlay.height() - 1 - m1));
        out.area = local.intersected(lifted);
        const int screenBottom = screens.size() <= 1 || !holder
                                     ? overlay.height() - 1
                                     : holder->geometry.bottom() - origin.y();
        out.inside = screenBottom <= local.bottom() + m50;
        return out;
    }

    QList<QRect> parts;
    bool flagSet = false;
    for (const ScreenFacts &s : screens) {
        if (!s.availableGeometry.isValid() || !s.geometry.intersects(g))
            continue;
        const QRect part = g.intersected(s.geometry.translated(0, -m1));
        if (part.isEmpty())
            continue;
        parts << part;
        if (!flagSet && s.geometry.bottom() <= part.bottom() + m50) {
            out.inside = true;
            flagSet = true;
        }
    }

    const QPoint bl(g.left(), g.bottom());
    const QPoint br(g.right(), g.bottom());
    QList<Part> corners;
    for (const QRect &part : parts) {
        if (part.contains(bl)) {
            if (part.contains(br)) {
                corners = {Part{part, true}};
                const ScreenFacts *under = screenUnder(screens, br);
                out.inside = under && under->geometry.bottom() < part.bottom() + m50;
                break;
            }
            corners << Part{part, true};
        } else if (part.contains(br)) {
            corners << Part{part, false};
        } else {
            if (part.contains(g.topLeft()))
                corners << Part{part, false};
            if (part.contains(g.topRight()))
                corners << Part{part, false};
        }
    }
    if (corners.isEmpty()) {
        out.area = local;
        return out;
    }
    int b = corners.first().rect.bottom();
    int right = corners.first().rect.right();
    int left = corners.first().bottomLeft ? g.left() : corners.first().rect.left();
    for (int i = 1; i < corners.size(); ++i) {
        const QRect &r = corners.at(i).rect;
        if (r.bottom() < b) {
            b = r.bottom();
            right = r.right();
            left = r.left();
        }
    }
    if (onScreen(screens, QPoint(g.left(), b)) && onScreen(screens, QPoint(g.right(), b))) {
        left = g.left();
        right = g.right();
    }
    out.area = QRect(QPoint(left, g.top()), QPoint(right, b)).translated(-origin);
    return out;
}

Placement kept(const QRect &selection, const QRect &overlay, const QList<ScreenFacts> &screens,
               int metric1, int metric50, bool *reused)
{
    Kept &k = keptAnswer();
    QList<QRect> geometries;
    for (const ScreenFacts &s : screens)
        geometries << s.geometry;
    if (k.valid && k.selection == selection && k.overlay == overlay && k.screens == geometries) {
        if (reused)
            *reused = true;
        return k.placement;
    }
    if (reused)
        *reused = false;
    k.valid = true;
    k.selection = selection;
    k.overlay = overlay;
    k.screens = geometries;
    k.placement = compute(selection, overlay, screens, metric1, metric50);
    return k.placement;
}

void forget()
{
    keptAnswer() = Kept();
}

} // namespace recordmenuarea

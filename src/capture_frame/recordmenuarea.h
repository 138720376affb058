#pragma once

#include "app/screengeometry.h"

#include <QList>
#include <QRect>

// Where the recording menu of the capture overlay may go: the span under (or, near a
// screen's bottom, inside) the selection that lies on screens. Widget-free.
namespace recordmenuarea {

struct Placement
{
    QRect area;          // overlay coordinates
    bool inside = false; // no room below: the menu goes inside the selection
};

// `selection` in global coordinates, the overlay's global rectangle, the screens and the
// metrics 1 and 50.
Placement compute(const QRect &selection, const QRect &overlay, const QList<ScreenFacts> &screens,
                  int metric1, int metric50);

// As compute, but the answer for the same selection on the same desktop is kept
// process-wide and handed back with reused set.
Placement kept(const QRect &selection, const QRect &overlay, const QList<ScreenFacts> &screens,
               int metric1, int metric50, bool *reused);

// Forgets the kept answer.
void forget();

} // namespace recordmenuarea

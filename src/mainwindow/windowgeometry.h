#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;

// Fitting window rectangles onto the screens. Screens come from the program's screen
// helpers, so tests can stand in any screen layout.

// The screen under the rectangle's centre, else under its top-left, top-right,
// bottom-left or bottom-right corner, else the primary screen.
QScreen *screenForRect(const QRect &rect);
// Moves the rectangle into the screen's available area keeping its size; an axis
// longer than the area becomes exactly the area.
QRect fitIntoScreen(QScreen *screen, const QRect &rect);
QRect fitIntoOwnScreen(const QRect &rect);
// The window rectangle whose frame (the rectangle with `frame` around it) lies inside
// the available area of its own screen, moved there whole when it fits and cut to the
// area where it does not; never narrower or shorter than one pixel.
QRect fitWindowIntoOwnScreen(const QRect &geometry, const QMargins &frame);
// The default main-window size at r's top-left; for a null r, centred on the primary
// screen's available area.
QRect defaultGeometry(const QRect &rect);

// The default main-window size (metric 1032 x metric 820).
QSize defaultMainWindowSize();
// The fixed size of the window while the sign-in page shows (metric 735 x metric 520).
QSize signInWindowSize();
// Top-left that centres `size` on the screen that holds `reference`.
QPoint signInWindowPosition(const QRect &reference, const QSize &size);

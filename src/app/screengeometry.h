#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <utility>

class QScreen;

// The screen questions of the whole program, answered in Qt's virtual-desktop
// coordinates. A null QRect means "none".

QScreen *screenAt(const QPoint &point);
QScreen *primaryScreen();
QRect screenGeometry(QScreen *screen);
QRect screenAvailableGeometry(QScreen *screen);
QSizeF screenPhysicalSize(QScreen *screen);
QRect screenGeometryAt(const QPoint &point);
// An empty size when no screen lies under the point.
QSizeF screenPhysicalSizeAt(const QPoint &point);
double screenScaleFactor(QScreen *screen);
std::pair<QScreen *, double> screenAndScaleAt(const QPoint &point);
// The union of all whole screen geometries; with log set each one is written at debug level.
QRect virtualDesktopGeometry(bool log = false);
// Every screen's whole geometry, primary first.
QList<QRect> screenGeometries();
// The union of the whole geometries of the screens whose available geometry is valid.
QRect availableDesktopGeometry();
// The union of the available geometries of all screens (panels left out).
QRect availableVirtualGeometry();
// The pointer; under Wayland the input hook's last position when the helper saw the
// pointer last.
QPoint cursorPos();

// What the helpers read of one screen. `screen` identifies it and is handed back to
// callers as is; the helpers never dereference it when the list comes from a source.
struct ScreenFacts
{
    QScreen *screen = nullptr;
    QRect geometry;
    QRect availableGeometry;
    QSizeF physicalSize;
};

// Every screen, primary first (the replacement list when one is set).
QList<ScreenFacts> screenList();

// Replaces Qt's screen list (primary first) for the helpers; an empty function
// restores Qt's. Qt under a test X server shows one screen only.
void setScreenListSource(std::function<QList<ScreenFacts>()> source);

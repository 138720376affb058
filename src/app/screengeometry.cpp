#include "app/screengeometry.h"

#include "app/globals.h"
#include "tracking/uiohookworker.h"

#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

namespace {

std::function<QList<ScreenFacts>()> &source()
{
    static std::function<QList<ScreenFacts>()> s;
    return s;
}

// Facts of one screen of the replacement list, or null.
const ScreenFacts *factsOf(const QList<ScreenFacts> &list, QScreen *screen)
{
    for (const ScreenFacts &f : list) {
        if (f.screen == screen)
            return &f;
    }
    return nullptr;
}

QList<ScreenFacts> qtScreens()
{
    QList<ScreenFacts> list;
    for (QScreen *s : QGuiApplication::screens())
        list.append({s, s->geometry(), s->availableGeometry(), s->physicalSize()});
    return list;
}

} // namespace

QList<ScreenFacts> screenList()
{
    return source() ? source()() : qtScreens();
}

void setScreenListSource(std::function<QList<ScreenFacts>()> s)
{
    source() = std::move(s);
}

QScreen *screenAt(const QPoint &point)
{
    if (!source())
        return QGuiApplication::screenAt(point);
    for (const ScreenFacts &f : source()()) {
        if (f.geometry.contains(point))
            return f.screen;
    }
    return nullptr;
}

QScreen *primaryScreen()
{
    if (!source())
        return QGuiApplication::primaryScreen();
    const QList<ScreenFacts> list = source()();
    return list.isEmpty() ? nullptr : list.first().screen;
}

QRect screenGeometry(QScreen *screen)
{
    if (!screen)
        return QRect();
    if (!source())
        return screen->geometry();
    const QList<ScreenFacts> list = source()();
    const ScreenFacts *f = factsOf(list, screen);
    return f ? f->geometry : QRect();
}

QRect screenAvailableGeometry(QScreen *screen)
{
    if (!screen)
        return QRect();
    if (!source())
        return screen->availableGeometry();
    const QList<ScreenFacts> list = source()();
    const ScreenFacts *f = factsOf(list, screen);
    return f ? f->availableGeometry : QRect();
}

QSizeF screenPhysicalSize(QScreen *screen)
{
    if (!screen)
        return QSizeF();
    if (!source())
        return screen->physicalSize();
    const QList<ScreenFacts> list = source()();
    const ScreenFacts *f = factsOf(list, screen);
    return f ? f->physicalSize : QSizeF();
}

QRect screenGeometryAt(const QPoint &point)
{
    return screenGeometry(screenAt(point));
}

QSizeF screenPhysicalSizeAt(const QPoint &point)
{
    QScreen *screen = screenAt(point);
    return screen ? screenPhysicalSize(screen) : QSizeF();
}

double screenScaleFactor(QScreen *)
{
    return 1.0;
}

std::pair<QScreen *, double> screenAndScaleAt(const QPoint &point)
{
    return {screenAt(point), 1.0};
}

QRect virtualDesktopGeometry(bool log)
{
    QRect result;
    for (const ScreenFacts &f : screenList()) {
        if (log)
            qDebug() << "screen geometry" << f.geometry;
        result |= f.geometry;
    }
    return result;
}

QList<QRect> screenGeometries()
{
    QList<QRect> list;
    for (const ScreenFacts &f : screenList())
        list.append(f.geometry);
    return list;
}

QRect availableDesktopGeometry()
{
    QRect result;
    for (const ScreenFacts &f : screenList()) {
        if (f.availableGeometry.isValid())
            result |= f.geometry;
    }
    return result;
}

QRect availableVirtualGeometry()
{
    QRect result;
    for (const ScreenFacts &f : screenList())
        result |= f.availableGeometry;
    return result;
}

QPoint cursorPos()
{
    Globals *g = Globals::instance();
    if (g->isWayland() && g->mouseEventGate(0, 2))
        return UiohookWorker::instance()->lastMousePosition();
    return QCursor::pos();
}

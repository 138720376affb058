#include "mainwindow/windowgeometry.h"

#include "app/screengeometry.h"
#include "app/uimetrics.h"

#include <QtGlobal>

namespace {

// One axis of fitIntoScreen: [low, high] into [areaLow, areaHigh], all inclusive.
void fitAxis(int areaLow, int areaHigh, int &low, int &high)
{
    if (low < areaLow)
        high += areaLow - low;
    low = qMax(low, areaLow);
    if (high > areaHigh)
        low -= high - areaHigh;
    low = qMax(low, areaLow);
    high = qMin(high, areaHigh);
}

} // namespace

QScreen *screenForRect(const QRect &rect)
{
    // In 64 bits: rectangles far out must not overflow the sum.
    const QPoint centre(int((qint64(rect.left()) + rect.right()) / 2),
                        int((qint64(rect.top()) + rect.bottom()) / 2));
    for (const QPoint &p :
         {centre, rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        if (QScreen *screen = screenAt(p))
            return screen;
    }
    return primaryScreen();
}

QRect fitIntoScreen(QScreen *screen, const QRect &rect)
{
    const QRect area = screenAvailableGeometry(screen);
    if (!area.isValid())
        return rect;
    int left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    fitAxis(area.left(), area.right(), left, right);
    fitAxis(area.top(), area.bottom(), top, bottom);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect fitIntoOwnScreen(const QRect &rect)
{
    return fitIntoScreen(screenForRect(rect), rect);
}

QRect fitWindowIntoOwnScreen(const QRect &geometry, const QMargins &frame)
{
    const QRect fitted = fitIntoOwnScreen(geometry.marginsAdded(frame));
    QRect inner = fitted.marginsRemoved(frame);
    // An area hardly larger than the frame still leaves the window a pixel.
    inner.setWidth(qMax(1, inner.width()));
    inner.setHeight(qMax(1, inner.height()));
    return inner;
}

QSize defaultMainWindowSize()
{
    return QSize(uiMetric(1032), uiMetric(820));
}

QSize signInWindowSize()
{
    return QSize(uiMetric(735), uiMetric(520));
}

QRect defaultGeometry(const QRect &rect)
{
    const QSize size = defaultMainWindowSize();
    if (!rect.isNull())
        return QRect(rect.topLeft(), size);
    const QRect area = screenAvailableGeometry(primaryScreen());
    const int left = (area.left() + area.right()) / 2 - (size.width() - 1) / 2;
    const int top = (area.top() + area.bottom()) / 2 - (size.height() - 1) / 2;
    return QRect(QPoint(left, top), size);
}

QPoint signInWindowPosition(const QRect &reference, const QSize &size)
{
    const QRect screen = screenGeometry(screenForRect(reference));
    return QPoint(screen.left() + screen.width() / 2 - size.width() / 2,
                  screen.top() + screen.height() / 2 - size.height() / 2);
}

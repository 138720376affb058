#include "mainwindow/traybadge.h"

#include "app/constants.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace {

int rounded(double v)
{
    return int(std::lround(v));
}

QPixmap sized(const QIcon &icon, int size)
{
    QPixmap pixmap = icon.pixmap(QSize(size, size));
    pixmap.setDevicePixelRatio(1);
    if (pixmap.height() != size)
        pixmap = pixmap.scaledToHeight(size, Qt::SmoothTransformation);
    return pixmap;
}

void drawBadge(QPixmap &pixmap, const QRectF &rect, int count, int textPixels, int outlineFactor,
               bool textAntialiased)
{
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(trayIconColor);
    painter.setPen(trayIconColor.darker(outlineFactor));
    painter.drawEllipse(rect);
    QFont font = painter.font();
    font.setWeight(87);
    font.setStyleStrategy(QFont::PreferQuality);
    font.setPixelSize(qMax(1, textPixels));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, textAntialiased);
    painter.drawText(rect, Qt::AlignCenter, QString::number(count));
}

} // namespace

const QVector<int> &TrayBadge::traySizes()
{
    static const QVector<int> sizes{14, 16, 18, 22, 24, 28, 32, 48};
    return sizes;
}

int TrayBadge::count(int notifications, int failedHotkeys)
{
    return qMin(qMax(0, notifications) + qMax(0, failedHotkeys), largestCount);
}

QPixmap TrayBadge::plainPixmap(const QIcon &base)
{
    return sized(base, plainSize);
}

QPixmap TrayBadge::trayPixmap(const QIcon &base, int size, int count)
{
    QPixmap pixmap = sized(base, size);
    const int side = rounded(0.6 * size);
    const QRectF rect(0.5, 0.5, side, side);
    const int text = count <= 9 ? rounded(0.85 * side) : rounded(0.65 * side);
    drawBadge(pixmap, rect, count, text, 200, true);
    return pixmap;
}

QIcon TrayBadge::trayIcon(const QIcon &base, int count)
{
    QIcon icon;
    for (int size : traySizes())
        icon.addPixmap(trayPixmap(base, size, count));
    return icon;
}

QPixmap TrayBadge::windowPixmap(const QIcon &icon, int count)
{
    QPixmap pixmap = sized(icon, windowIconSize);
    const int side = rounded(0.45 * windowIconSize);
    const QRectF rect(4.5, windowIconSize - 1 - side, side, side);
    const int text = count <= 9 ? int(0.8 * side) : int(0.6 * side);
    drawBadge(pixmap, rect, count, text, 400, false);
    return pixmap;
}

TrayBadge::Picture TrayBadge::picture(const QIcon &logo, const QIcon &working, bool timerRunning,
                                      int notifications, int failedHotkeys, bool blinkOn)
{
    const QIcon &base = timerRunning ? working : logo;
    const int n = count(notifications, failedHotkeys);
    Picture picture;
    if (n < 1 || !blinkOn) {
        picture.resetWindowIcon = n < 1 && blinkOn;
        picture.tray = QIcon(plainPixmap(base));
        return picture;
    }
    picture.badged = true;
    picture.tray = trayIcon(base, n);
    picture.window = windowPixmap(logo, n);
    return picture;
}

#pragma once

#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "app/uimetrics.h"
#include "capture_frame/captureframe.h"
#include "processrunner.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QtTest>

// Helpers of the capture overlay tests on a private X server.
namespace overlaykit {

inline void xdotool(const QStringList &args)
{
    const ProcessResult r =
        runProcess(QStringLiteral("xdotool"), args, QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.exitCode == 0, r.err.constData());
}

// xdotool arguments moving the pointer to a point given in device pixels.
inline QStringList at(const QPoint &p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

// What the X server shows now, in device pixels.
inline QImage screenImage()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

inline bool near(QRgb a, QColor b, int tolerance = 4)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
           qAbs(qBlue(a) - b.blue()) <= tolerance;
}

inline QString describe(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// `c` under black at `alpha`.
inline QColor dimmed(const QColor &c, int alpha)
{
    const double keep = (255 - alpha) / 255.0;
    return QColor(qRound(c.red() * keep), qRound(c.green() * keep), qRound(c.blue() * keep));
}

// A frameless window over the whole screen showing a picture: the desktop to capture.
class Backdrop : public QLabel
{
public:
    Backdrop()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        setScaledContents(true);
    }

    void showPicture(const QImage &picture)
    {
        QPixmap pixmap = QPixmap::fromImage(picture);
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        setPixmap(pixmap);
        setScaledContents(false);
        show();
        QCoreApplication::processEvents();
    }

    void showColour(const QColor &c)
    {
        QImage image(size() * devicePixelRatioF(), QImage::Format_RGB32);
        image.fill(c);
        showPicture(image);
    }
};

// Points the service address at a closed loopback port: nothing the settings push
// ever leaves the machine.
inline void keepTrafficLocal()
{
    ApiConstants::setApiUrl(QStringLiteral("http://127.0.0.1:9"));
}

inline void clearHintCounters(int value)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("ScreenshotMode"));
    settings.setValue(QStringLiteral("clickDragNotificationCount"), value);
    settings.setValue(QStringLiteral("hoverPrevAreaNotificationCount"), value);
}

// Opens the overlay through the tray's "Make screenshot" and waits until it shows.
inline void openFromTray()
{
    QCoreApplication::processEvents();
    QVERIFY(Globals::instance()->captureFrame());
    Globals::instance()->trayActions()->makeScreenshot()->trigger();
    QTRY_VERIFY(Globals::instance()->captureFrame()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(Globals::instance()->captureFrame()));
}

// Cancels an open overlay, waits until it is gone and checks the next one is made (the
// event loop makes it).
inline void closeOpenOverlay()
{
    QPointer<CaptureFrame> old = Globals::instance()->captureFrame();
    if (old && old->isVisible()) {
        old->onCancel();
        QTRY_VERIFY(old.isNull());
    }
    QCoreApplication::processEvents();
    QVERIFY(Globals::instance()->captureFrame());
}

} // namespace overlaykit

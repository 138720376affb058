#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "captureframetestkit.h"
#include "drawertestkit.h"
#include "settings/settings.h"

#include <QAction>
#include <QtTest>
#include "testmain.h"

using namespace overlaykit;

// The capture overlay at a device pixel ratio of 1.5 (QT_SCALE_FACTOR) on a 1920x1080
// X server, so 1280x720 logical pixels; and two such screens side by side given
// through the screen list seam, since Qt sees one screen here.
namespace {

constexpr double ratio = 1.5;
constexpr int cell = 12; // device pixels

QColor cellColour(int cx, int cy)
{
    return QColor((cx * 37) % 256, (cy * 59) % 256, ((cx + cy) * 23) % 256);
}

// Cells of 12 device pixels, each of its own colour.
QImage cellPattern(const QSize &deviceSize)
{
    QImage image(deviceSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = cellColour(x / cell, y / cell).rgb();
    }
    return image;
}

QPoint device(const QPoint &logical)
{
    return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
}

} // namespace

class TestCaptureFrameHiDpi : public QObject
{
    Q_OBJECT

    CaptureFrame *frame() { return Globals::instance()->captureFrame(); }

    // A drag by xdotool between logical points; Shift held from before the press.
    void drag(const QPoint &from, const QPoint &mid, const QPoint &to, bool shift)
    {
        QStringList args = at(device(from));
        if (shift)
            args << "keydown"
                 << "shift";
        args << "mousedown"
             << "1" << at(device(mid));
        xdotool(args);
        QTRY_VERIFY(frame()->frameMode() == CaptureFrame::Selecting &&
                    frame()->selection().width() > 1);
        args = at(device(to)) << "mouseup"
                              << "1";
        if (shift)
            args << "keyup"
                 << "shift";
        xdotool(args);
        QTRY_VERIFY(frame()->frameMode() != CaptureFrame::Selecting);
    }

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
        keepTrafficLocal();
        clearHintCounters(3);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 720));
        m_backdrop.showPicture(cellPattern(QSize(1920, 1080)));
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
        Globals::instance()->settings()->setShowLastSelectedArea(false);
        Globals::instance()->connectCaptureFrameSettings();
    }

    void cleanupTestCase()
    {
        Globals::instance()->settings()->setServerSyncEnabled(false);
        Globals::instance()->shutdown();
    }

    void cleanup()
    {
        CaptureFrame::setGrabSource({});
        setScreenListSource({});
        overlaykit::closeOpenOverlay();
        if (QTest::currentTestFailed())
            return;
    }

    // The pixelator reads the grab at the overlay's logical size: each block of 8 logical
    // pixels covers one cell of 12 device pixels and shows its colour.
    void pixelatorShowsTheCellsMeans()
    {
        openFromTray();
        CaptureFrame *f = frame();
        QCOMPARE(f->background().size(), QSize(1920, 1080));
        drag({100, 100}, {200, 200}, {500, 400}, false);
        QTRY_COMPARE(f->frameMode(), int(CaptureFrame::Editing));
        f->onPixelator(true);
        QCOMPARE(int(f->drawingMode()), int(Drawer::PixelatorMode));
        xdotool(at(device({200, 200})) << "mousedown"
                                       << "1" << at(device({250, 250})));
        QTRY_VERIFY(!f->paintedObjects().isEmpty());
        xdotool(at(device({295, 295})) << "mouseup"
                                       << "1");
        QTRY_VERIFY(f->paintedObjects().last()->boundingRect().width() > 80);
        const QImage shown = f->imageDisplay();
        QCOMPARE(shown.size(), QSize(1280, 720));
        for (int by = 0; by < 10; ++by) {
            for (int bx = 0; bx < 10; ++bx) {
                const QPoint p(200 + 8 * bx + 3, 200 + 8 * by + 3);
                const QColor want = cellColour(p.x() * 3 / 2 / cell, p.y() * 3 / 2 / cell);
                QVERIFY2(near(shown.pixel(p), want, 6),
                         qPrintable(QStringLiteral("block %1,%2: %3, cell %4")
                                        .arg(bx)
                                        .arg(by)
                                        .arg(describe(shown.pixel(p)), describe(want.rgb()))));
            }
        }
    }

    // A Shift square that would end below the 720 logical rows is not taken.
    void squareBelowTheScreenIsRefused()
    {
        openFromTray();
        drag({100, 600}, {130, 630}, {400, 650}, true);
        QTRY_COMPARE(frame()->frameMode(), int(CaptureFrame::Editing));
        QCOMPARE(frame()->selection(), QRect(100, 600, 31, 31));
    }

    // Two screens of ratio 1.5 side by side: a selection across both is taken, one past
    // the outer edge is not (multiplying the screens by their ratio would take it).
    void twoScreensThroughTheSeam()
    {
        setScreenListSource([] {
            QScreen *qt = QGuiApplication::primaryScreen();
            ScreenFacts left{qt, QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720), QSizeF(340, 190)};
            ScreenFacts right{qt, QRect(1280, 0, 1280, 720), QRect(1280, 0, 1280, 720),
                              QSizeF(340, 190)};
            return QList<ScreenFacts>{left, right};
        });
        CaptureFrame::setGrabSource([](const QRect &g) {
            QPixmap p(g.size() * ratio);
            p.fill(Qt::darkCyan);
            p.setDevicePixelRatio(ratio);
            return p;
        });
        openFromTray();
        CaptureFrame *f = frame();
        QCOMPARE(f->geometry().size(), QSize(2560, 720));
        using namespace drawerinput;
        press(f, QPointF(1200, 100));
        move(f, QPointF(1300, 200));
        move(f, QPointF(1400, 300));
        release(f, QPointF(1400, 300));
        QCOMPARE(f->frameMode(), int(CaptureFrame::Editing));
        QCOMPARE(f->selection(), QRect(QPoint(1200, 100), QPoint(1400, 300)));
        QCOMPARE(f->globalSelectionRect().size(), QSize(302, 302));

        f->onCancel();
        QPointer<CaptureFrame> gone = f;
        QTRY_VERIFY(gone.isNull());
        openFromTray();
        f = frame();
        press(f, QPointF(2400, 100));
        move(f, QPointF(2500, 200));
        QCOMPARE(f->selection(), QRect(QPoint(2400, 100), QPoint(2500, 200)));
        move(f, QPointF(2600, 250));
        QCOMPARE(f->selection(), QRect(QPoint(2400, 100), QPoint(2500, 200)));
        move(f, QPointF(2559, 300));
        QCOMPARE(f->selection(), QRect(QPoint(2400, 100), QPoint(2559, 300)));
        release(f, QPointF(2559, 300));
        QCOMPARE(f->frameMode(), int(CaptureFrame::Editing));
    }

private:
    Backdrop m_backdrop;
};

TAVO_TEST_MAIN(TestCaptureFrameHiDpi)
#include "tst_captureframehidpi.moc"

#include "app/trayactions.h"
#include "capture_frame/cachemanager.h"
#include "capture_frame/drawer/paintedobject.h"
#include "capture_frame/screenbutton.h"
#include "capture_frame/screenshotsbuttonmenu.h"
#include "captureframetestkit.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "smalldisk.h"
#include "widgets/infodialog.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include "testmain.h"

using namespace overlaykit;

// Save and copy of a capture at a device pixel ratio of 1.5 (QT_SCALE_FACTOR) on a
// 1920x1080 X server: the desktop shows a picture whose every pixel tells its device
// coordinates, the region is chosen with the pointer and the keys come from xdotool.
namespace {

constexpr double ratio = 1.5;
const QDateTime minute(QDate(2026, 3, 5), QTime(14, 7, 9));
const QString firstName = QStringLiteral("Tavo_0503_1407.png");

QRgb encoded(int x, int y)
{
    return qRgb(x % 256, y % 256, ((x / 256) << 4) | (y / 256));
}

QPoint decoded(QRgb c)
{
    return QPoint(qRed(c) + 256 * (qBlue(c) >> 4), qGreen(c) + 256 * (qBlue(c) & 15));
}

QImage coordinatePattern(const QSize &deviceSize)
{
    QImage image(deviceSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = encoded(x, y);
    }
    return image;
}

QPoint device(const QPoint &logical)
{
    return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
}

bool between(int v, int a, int b)
{
    return v >= qMin(a, b) - 2 && v <= qMax(a, b) + 2;
}

// Compares a capture of the region starting at device `origin` with the desktop
// pattern: every pixel is the pattern's or a blend of it with `stroke` (the drawn
// rectangle). Counts the pixels near `stroke`; anything else, such as a selection
// mark or a shifted region, is a failure.
QString checkCapture(const QImage &capture, const QPoint &origin, const QColor &stroke,
                     int *strokePixels)
{
    *strokePixels = 0;
    const QImage img = capture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb got = img.pixel(x, y);
            const QRgb want = encoded(origin.x() + x, origin.y() + y);
            if (got == want)
                continue;
            if (near(got, stroke, 2)) {
                ++*strokePixels;
                continue;
            }
            if (between(qRed(got), qRed(want), stroke.red()) &&
                between(qGreen(got), qGreen(want), stroke.green()) &&
                between(qBlue(got), qBlue(want), stroke.blue()))
                continue;
            return QStringLiteral("pixel %1,%2 is %3, desktop %4")
                .arg(x)
                .arg(y)
                .arg(describe(got), describe(want));
        }
    }
    return {};
}

// A desktop whose pictures hardly compress: a capture of it is far larger than a few KB.
QImage noisePattern(const QSize &deviceSize)
{
    QImage image(deviceSize, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

QVariantMap exiftool(const QString &path)
{
    const ProcessResult r = runProcess(QStringLiteral("exiftool"), {"-j", "-G1", "-a", path},
                                       QProcessEnvironment::systemEnvironment());
    return QJsonDocument::fromJson(r.out).array().first().toObject().toVariantMap();
}

QList<InfoDialog *> openErrorBoxes()
{
    QList<InfoDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<InfoDialog *>(w); box && box->isVisible())
            out << box;
    }
    return out;
}

} // namespace

class TestCaptureSave : public QObject
{
    Q_OBJECT

    CaptureFrame *frame() { return Globals::instance()->captureFrame(); }
    Settings *settings() { return Globals::instance()->settings(); }

    // Opens the overlay and chooses the 101x51 region at logical (11, 21) by a drag.
    void chooseRegion()
    {
        openFromTray();
        xdotool(at(device({11, 21})) << "mousedown"
                                     << "1" << at(device({60, 50})));
        QTRY_VERIFY(frame()->frameMode() == CaptureFrame::Selecting);
        xdotool(at(device({111, 71})) << "mouseup"
                                      << "1");
        QTRY_COMPARE(frame()->frameMode(), int(CaptureFrame::Editing));
        QCOMPARE(frame()->selection(), QRect(11, 21, 101, 51));
    }

    // Draws a rectangle inside the region with the toolbar's tool and leaves the pointer
    // on its edge, so it is both selected and hovered.
    void drawRectangle()
    {
        CaptureFrame *f = frame();
        f->onRectangle(true);
        xdotool(at(device({30, 30})) << "mousedown"
                                     << "1" << at(device({60, 45})));
        QTRY_VERIFY(!f->paintedObjects().isEmpty());
        xdotool(at(device({80, 60})) << "mouseup"
                                     << "1");
        QTRY_VERIFY(f->paintedObjects().last()->boundingRect().width() > 40);
        f->onRectangle(false);
        f->selectPaintedObject(f->paintedObjects().last());
        xdotool(at(device({30, 45})));
        QTRY_VERIFY(f->hoveredObject() || f->selectedObject());
    }

    // Presses keys and waits for the overlay to go.
    void pressAndClose(const QString &keys)
    {
        QPointer<CaptureFrame> f = frame();
        xdotool({"key", keys});
        QTRY_VERIFY(f.isNull() || !f->isVisible());
    }

    QStringList savedFiles() const
    {
        return QDir(m_dir.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        baseFontPixelSize = 15;
        initUiMetrics(100);
        keepTrafficLocal();
        clearHintCounters(3);
        QVERIFY(m_dir.isValid());
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 720));
        m_backdrop.showPicture(coordinatePattern(QSize(1920, 1080)));
        QVERIFY(QTest::qWaitForWindowExposed(&m_backdrop));
        settings()->setShowLastSelectedArea(false);
        settings()->setAutoSelectPainterToolEnabled(false);
        Globals::instance()->connectCaptureFrameSettings();
        CaptureFrame::setLocalClock([] { return minute; });
    }

    void cleanupTestCase()
    {
        CaptureFrame::setLocalClock({});
        settings()->setServerSyncEnabled(false);
        Globals::instance()->shutdown();
    }

    void init()
    {
        settings()->setRecordingDir(m_dir.path());
        settings()->setGalleryVisibleAfterScreenshot(0);
        for (const QString &name : savedFiles())
            QFile::remove(m_dir.filePath(name));
    }

    void cleanup()
    {
        for (InfoDialog *box : openErrorBoxes())
            box->close();
        overlaykit::closeOpenOverlay();
    }

    // Ctrl+S writes exactly the chosen device pixels with the drawn rectangle and no
    // selection or hover mark, stamped by the metadata writer; Ctrl+C and Ctrl+X put the
    // same picture on the clipboard. The gallery hotkey fires for "Always" (1) and
    // "After screenshot" (2) only.
    void savesAndCopiesTheSelectedPixels_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("galleryWhen");
        QTest::addColumn<int>("galleryOpens");
        QTest::newRow("save, always") << "ctrl+s" << 1 << 1;
        QTest::newRow("save, after video") << "ctrl+s" << 3 << 0;
        QTest::newRow("copy, after screenshot") << "ctrl+c" << 2 << 1;
        QTest::newRow("cut, never") << "ctrl+x" << 0 << 0;
    }

    void savesAndCopiesTheSelectedPixels()
    {
        QFETCH(QString, keys);
        QFETCH(int, galleryWhen);
        QFETCH(int, galleryOpens);
        settings()->setGalleryVisibleAfterScreenshot(galleryWhen);
        QGuiApplication::clipboard()->clear();
        QSignalSpy gallery(settings()->screenshotsManagerHotKey(), &GlobalHotKey::activated);

        chooseRegion();
        drawRectangle();
        const QColor stroke = frame()->rectangleColor();
        pressAndClose(keys);

        QImage capture;
        if (keys == "ctrl+s") {
            QCOMPARE(savedFiles(), QStringList{firstName});
            const QString path = m_dir.filePath(firstName);
            QVERIFY(capture.load(path, "PNG"));
            const QVariantMap tags = exiftool(path);
            QCOMPARE(tags.value("ExifIFD:DateTimeOriginal").toString(),
                     QStringLiteral("2026:03:05 14:07:09"));
            QVERIFY(tags.value("PNG:Software").toString().startsWith("Tavo"));
            QCOMPARE(tags.value("PNG:ImageWidth").toInt(), 152);
        } else {
            QVERIFY(savedFiles().isEmpty());
            capture = QGuiApplication::clipboard()->image(QClipboard::Clipboard);
        }
        QCOMPARE(capture.size(), QSize(152, 77));
        QCOMPARE(decoded(capture.pixel(0, 0)), QPoint(17, 32));
        int strokePixels = 0;
        const QString fault = checkCapture(capture, QPoint(17, 32), stroke, &strokePixels);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(strokePixels > 100, qPrintable(QString::number(strokePixels)));
        QCOMPARE(gallery.count(), galleryOpens);
    }

    // Saves within one minute count on; a name freed by deleting a file is not taken
    // again, and no file is ever replaced.
    void savesNeverReplaceAFile()
    {
        QStringList contents;
        for (int i = 0; i < 2; ++i) {
            chooseRegion();
            pressAndClose("ctrl+s");
            QTRY_COMPARE(savedFiles().size(), i + 1);
            cleanup();
        }
        QCOMPARE(savedFiles(), (QStringList{firstName, "Tavo_0503_1407_2.png"}));
        QFile second(m_dir.filePath("Tavo_0503_1407_2.png"));
        QVERIFY(second.open(QIODevice::ReadOnly));
        const QByteArray secondBytes = second.readAll();
        second.close();
        QVERIFY(QFile::remove(m_dir.filePath(firstName)));

        chooseRegion();
        pressAndClose("ctrl+s");
        QCOMPARE(savedFiles(), (QStringList{"Tavo_0503_1407_2.png", "Tavo_0503_1407_3.png"}));
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), secondBytes);
    }

    // A recordings folder under a regular file cannot be made: the overlay closes and
    // one message names the file; a second failure while it is open adds no box.
    void folderThatCannotBeMadeShowsOneMessage()
    {
        const QString blocker = m_dir.filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        settings()->setRecordingDir(blocker + "/shots");
        const QString want =
            QStringLiteral("Error saving screenshot to %1/shots/%2.").arg(blocker, firstName);

        chooseRegion();
        pressAndClose("ctrl+s");
        QTRY_COMPARE(openErrorBoxes().size(), 1);
        QVERIFY2(openErrorBoxes().first()->text().startsWith(want),
                 qPrintable(openErrorBoxes().first()->text()));
        QVERIFY(openErrorBoxes().first()->text().contains("cannot be created"));
        InfoDialog *box = openErrorBoxes().first();

        QCoreApplication::processEvents();
        chooseRegion();
        pressAndClose("ctrl+s");
        QTest::qWait(scaledMs(200));
        QCOMPARE(openErrorBoxes(), QList<InfoDialog *>{box});
        QVERIFY(savedFiles().isEmpty());
        QVERIFY(QFileInfo(blocker).isFile());
    }

    // A disk with no room, 8 KB or less room than the picture: the save fails with the
    // message and leaves no file at all, not even an empty or cut one. With room made the
    // same capture is written whole.
    void fullDiskLeavesNoFile_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::newRow("nothing free") << qint64(0);
        QTest::newRow("8 KB free") << qint64(8 * 1024);
        QTest::newRow("less than the picture") << qint64(20 * 1024);
    }

    void fullDiskLeavesNoFile()
    {
        QFETCH(qint64, freeBytes);
        SmallDisk disk;
        if (!disk.mount(256 * 1024))
            QSKIP("mounting a tmpfs needs root");
        QVERIFY(disk.leaveFree(freeBytes));
        settings()->setRecordingDir(disk.path());
        m_backdrop.showPicture(noisePattern(QSize(1920, 1080)));
        const auto restore =
            qScopeGuard([this] { m_backdrop.showPicture(coordinatePattern(QSize(1920, 1080))); });
        const QString want =
            QStringLiteral("Error saving screenshot to %1/%2.").arg(disk.path(), firstName);

        chooseRegion();
        pressAndClose("ctrl+s");
        QTRY_COMPARE(openErrorBoxes().size(), 1);
        const QString text = openErrorBoxes().first()->text();
        QVERIFY2(text.startsWith(want), qPrintable(text));
        QVERIFY2(text.endsWith("Saving image has failed."), qPrintable(text));
        QCOMPARE(disk.files(), QStringList());

        // Room again: the same capture is written, and it is larger than the room that was.
        cleanup();
        QVERIFY(QFile::remove(QDir(disk.path()).filePath("filler")));
        chooseRegion();
        pressAndClose("ctrl+s");
        QTRY_COMPARE(disk.files(), QStringList{firstName});
        const QString saved = QDir(disk.path()).filePath(firstName);
        QVERIFY2(QFileInfo(saved).size() > freeBytes + 4096,
                 qPrintable(QString::number(QFileInfo(saved).size())));
        QImage image;
        QVERIFY(image.load(saved, "PNG"));
        QCOMPARE(image.size(), QSize(152, 77));
        QVERIFY(openErrorBoxes().isEmpty());
    }

    // Before a region is chosen there is nothing to save or copy: with the last area only
    // offered and a click outside it, Ctrl+S and Ctrl+C write, copy and upload nothing, and
    // the overlay stays open.
    void saveAndCopyNeedAChosenRegion_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("save") << "ctrl+s";
        QTest::newRow("copy") << "ctrl+c";
    }

    void saveAndCopyNeedAChosenRegion()
    {
        QFETCH(QString, keys);
        const QRect offered(300, 200, 200, 150);
        settings()->setShowLastSelectedArea(true);
        const auto restore = qScopeGuard([this] { settings()->setShowLastSelectedArea(false); });
        Globals::instance()->setLastSelectedArea(offered, false);
        QGuiApplication::clipboard()->clear();
        const int cacheChanges = Globals::instance()->cacheManager()->changes();

        openFromTray();
        QPointer<CaptureFrame> f = frame();
        QCOMPARE(f->selection(), offered);
        xdotool(at(device({60, 600})) << "click"
                                      << "1");
        QTest::qWait(scaledMs(300));
        QVERIFY(f->frameMode() != CaptureFrame::Editing);
        xdotool({"key", keys});
        QTest::qWait(scaledMs(500));

        QVERIFY(f && f->isVisible());
        QVERIFY(savedFiles().isEmpty());
        QVERIFY(QGuiApplication::clipboard()->image(QClipboard::Clipboard).isNull());
        QCOMPARE(Globals::instance()->cacheManager()->changes(), cacheChanges);
        QVERIFY(openErrorBoxes().isEmpty());
    }

    // The drawing toolbar's buttons: save, copy, one undo step and close.
    void toolbarButtonsAct_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("copied");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("Save") << 6 << true << false << false;
        QTest::newRow("Copy") << 7 << false << true << false;
        QTest::newRow("Undo") << 9 << false << false << true;
        QTest::newRow("Close") << 10 << false << false << false;
    }

    void toolbarButtonsAct()
    {
        QFETCH(int, button);
        QFETCH(bool, saved);
        QFETCH(bool, copied);
        QFETCH(bool, staysOpen);
        QGuiApplication::clipboard()->clear();
        chooseRegion();
        drawRectangle();
        QPointer<CaptureFrame> f = frame();
        QTRY_VERIFY(f->toolMenu()->isVisible());
        const int undoSteps = f->undoStack()->index();
        ScreenButton *b = f->toolMenu()->buttons().at(button);
        QVERIFY(b->isVisible());
        xdotool(at(device(b->mapToGlobal(b->rect().center()))) << "click"
                                                               << "1");
        if (staysOpen) {
            QTRY_COMPARE(f->undoStack()->index(), undoSteps - 1);
            QVERIFY(f->isVisible());
        } else {
            QTRY_VERIFY(f.isNull() || !f->isVisible());
        }
        QCOMPARE(savedFiles().size(), saved ? 1 : 0);
        const QImage clip = QGuiApplication::clipboard()->image(QClipboard::Clipboard);
        QCOMPARE(clip.isNull(), !copied);
        if (copied)
            QCOMPARE(clip.size(), QSize(152, 77));
    }

private:
    QTemporaryDir m_dir;
    Backdrop m_backdrop;
};

TAVO_TEST_MAIN(TestCaptureSave)
#include "tst_capturesave.moc"

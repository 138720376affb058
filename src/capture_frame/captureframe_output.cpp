// How a capture leaves the overlay: the picture of the selection, the clipboard and the file.

#include "app/globals.h"
#include "app/screengeometry.h"
#include "capture_frame/cachemanager.h"
#include "capture_frame/captureerror.h"
#include "capture_frame/capturefilename.h"
#include "capture_frame/captureframe.h"
#include "capture_frame/drawer/paintedobject.h"
#include "capture_frame/filemetadata.h"
#include "capture_frame/inputframesizelocker.h"
#include "capture_frame/screenshotsview.h"
#include "capture_frame/selectiongeometry.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "widgets/infodialog.h"
#include "widgets/linkpreview.h"

#include <QPushButton>

#include <QBuffer>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>

namespace {

CaptureFrame::LocalClock &localClock()
{
    static CaptureFrame::LocalClock clock;
    return clock;
}

// The save error box outlives the overlay that showed it: a screenshot overlay is
// deleted when it closes.
QPointer<InfoDialog> &saveErrorBox()
{
    static QPointer<InfoDialog> box;
    return box;
}

} // namespace

void CaptureFrame::setLocalClock(LocalClock clock)
{
    localClock() = std::move(clock);
}

QDateTime CaptureFrame::localNow()
{
    return localClock() ? localClock()() : QDateTime::currentDateTime();
}

void CaptureFrame::captureSelectionToCache()
{
    m_capturingToCache = true;
    // Selection and hover marks stay out of the picture; the selection comes back after.
    const PainterObjectSharedPtr selected = m_selectedObject;
    const PainterObjectSharedPtr newest =
        m_paintedObjects.isEmpty() ? PainterObjectSharedPtr() : m_paintedObjects.last();
    const bool selectedWas = selected && selected->isSelected();
    const bool newestWas = newest && newest->isSelected();
    for (const PainterObjectSharedPtr &o : {selected, newest, m_hoveredObject}) {
        if (o) {
            o->setHovered(false);
            o->setSelected(false);
        }
    }
    const double r = ratio();
    QPixmap picture(selectiongeometry::scaled(rect(), r).size());
    picture.setDevicePixelRatio(r);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        paintObjects(&painter);
    }
    Globals::instance()->cacheManager()->push(picture, selectiongeometry::scaled(m_selection, r));
    if (selected)
        selected->setSelected(selectedWas);
    if (newest)
        newest->setSelected(newestWas);
    refreshControls();
    m_capturingToCache = false;
}

QPixmap CaptureFrame::finalImage()
{
    selectPaintedObject({});
    captureSelectionToCache();
    CacheManager *cache = Globals::instance()->cacheManager();
    cache->requestPrivateLink();
    return cache->pixmapAt(0);
}

void CaptureFrame::openGalleryAfterCapture()
{
    Settings *settings = Globals::instance()->settings();
    const int when = settings->galleryVisibleAfterScreenshot();
    if (when == 1 || when == 2)
        emit settings->screenshotsManagerHotKey()->activated();
}

// Save and copy take the chosen region: before one is chosen (or while the region offered
// from last time is only shown) there is nothing to take. Holding Ctrl to move the frame
// keeps the region chosen, so Ctrl+S and Ctrl+C work there too.
bool CaptureFrame::hasChosenRegion() const
{
    return m_frameMode == Editing || m_frameMode == MovingFrame;
}

void CaptureFrame::onScreenshotToBuffer()
{
    if (!hasChosenRegion())
        return;
    qInfo("CaptureFrame::screenshot to buffer");
    QGuiApplication::clipboard()->setPixmap(finalImage(), QClipboard::Clipboard);
    closeFrame();
    openGalleryAfterCapture();
}

void CaptureFrame::onScreenshotSave()
{
    if (!hasChosenRegion())
        return;
    qDebug("CaptureFrame::onScreenshotSave");
    const QString dir = Globals::instance()->settings()->recordingDir();
    const QString path = captureFilePath(dir, QStringLiteral("png"), localNow());
    QString error;
    if (!QDir(dir).exists() && !QDir(dir).mkdir(dir)) {
        error = QStringLiteral("Output directory doesn't exist and cannot be created.");
    } else if (writePng(finalImage(), path)) {
        closeFrame();
        updateFileMetadata(path, localNow());
        openGalleryAfterCapture();
        return;
    } else {
        error = QStringLiteral("Saving image has failed.");
    }
    const QString text = tr("Error saving screenshot to %1.\n\n%2").arg(path, error);
    closeFrame();
    showCaptureError(saveErrorBox(), nullptr, text);
}

// The file appears under its name only when written whole: the picture goes to a
// temporary file first, whose every write and final flush are checked. It is encoded in
// memory first: Qt's PNG writer leaks its row buffers when the device refuses a write.
bool CaptureFrame::writePng(const QPixmap &picture, const QString &path)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        qWarning() << "CaptureFrame: the picture for" << path << "could not be encoded";
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "CaptureFrame: cannot write" << path << file.errorString();
        return false;
    }
    if (file.write(png) != png.size()) {
        qWarning() << "CaptureFrame: writing" << path << "failed:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qWarning() << "CaptureFrame: finishing" << path << "failed:" << file.errorString();
        return false;
    }
    return true;
}

void CaptureFrame::onToolMenuSelected(int index)
{
    switch (index) {
    case 0:
        onRectangle(true);
        break;
    case 1:
        onArrow(true);
        break;
    case 2:
        onLine(true);
        break;
    case 3:
        onText(true);
        break;
    case 4:
        onPolyline(true);
        break;
    case 5:
        onPixelator(true);
        break;
    case 6:
        onScreenshotSave();
        break;
    case 7:
        onScreenshotToBuffer();
        break;
    case 8:
        shareSelection();
        break;
    case 9:
        m_undoStack.undo();
        break;
    case 10:
        m_cancelButton->click();
        break;
    default:
        break;
    }
}

void CaptureFrame::shareSelection()
{
    if (m_frameMode == Recording || !m_selection.isValid())
        return;
    dismissShareError();
    captureSelectionToCache();
    m_sharePending = true;
    Globals::instance()->cacheManager()->requestSharedLink();
}

void CaptureFrame::onShareLinkReady()
{
    // The cache also activates links for shares of earlier overlays.
    if (!m_sharePending)
        return;
    m_sharePending = false;
    closeFrame();
    refreshControls();
    updateCursor();
    // The gallery follows a share that worked only: over a failed one it would hide the
    // message.
    openGalleryAfterCapture();
    auto *preview = new LinkPreview;
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->hide();
    preview->setLink(Globals::instance()->cacheManager()->link());
    preview->showWindow();
}

// The overlay stays open over a failed share, with the message until the user acts.
void CaptureFrame::onShareError(const QString &text)
{
    if (!m_sharePending)
        return;
    m_sharePending = false;
    refreshControls();
    updateCursor();
    m_shareErrorShown = true;
    showSelectionHint(text, 0, -1, 0, true);
}

void CaptureFrame::dismissShareError()
{
    if (!m_shareErrorShown)
        return;
    m_shareErrorShown = false;
    hideSelectionHint();
}

void CaptureFrame::restoreImage(const QPixmap &pm)
{
    if (pm.isNull())
        return;
    const double r = ratio();
    const QRect deviceRect = selectiongeometry::scaled(rect(), r);
    QPixmap current(deviceRect.size());
    current.setDevicePixelRatio(r);
    current.fill(Qt::black);
    {
        QPainter painter(&current);
        paintObjects(&painter);
    }
    const QRect previous = m_selection;

    // The keyboard stays grabbed: only the drawing goes.
    selectPaintedObject({});
    m_hoveredObject.reset();
    m_paintedObjects.clear();
    m_undoStack.clear();
    const int w = qRound(pm.width() / r);
    const int h = qRound(pm.height() / r);
    const QRect screen = screenGeometry(m_screen ? m_screen : primaryScreen())
                             .translated(-virtualDesktopGeometry().topLeft());
    const int left = (screen.left() + screen.right()) / 2 - (w - 1) / 2;
    const int top = (screen.top() + screen.bottom()) / 2 - (h - 1) / 2;
    m_selection = QRect(left, top, w, h);
    m_backgroundOffset = QPoint(left, top);
    m_sizeLocker->setLocked(false);
    m_sizeLocker->setFrameSize(QSize(w, h));

    QPixmap restored = pm;
    restored.setDevicePixelRatio(r);
    QPixmap background(deviceRect.size());
    background.setDevicePixelRatio(r);
    background.fill(Qt::black);
    {
        QPainter painter(&background);
        painter.drawPixmap(m_backgroundOffset, restored);
    }
    qDebug() << "restoring pixmap" << pm << m_backgroundOffset;
    m_background = background;
    m_backgroundOffset = QPoint(0, 0);

    if (m_frameMode != WaitSelection) {
        // The work in progress becomes a recent capture.
        Globals::instance()->cacheManager()->push(current, selectiongeometry::scaled(previous, r));
    } else {
        changeModeAfterRegionSelection();
        updateCursor();
        hideSelectionHint();
    }
    for (int i = 0; i < qMin(m_galleryView->count(), ScreenshotsView::maxRows); ++i)
        m_galleryView->setRowHidden(i, true);
    refreshControls();
    update();
}

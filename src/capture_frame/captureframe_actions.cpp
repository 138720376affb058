// The overlay's actions: opening, the instant entry points, Esc and cancel, the keys
// of the input hook and what follows a chosen region.

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/waylandcapture.h"
#include "capture_frame/cachemanager.h"
#include "capture_frame/captureerror.h"
#include "capture_frame/capturefilename.h"
#include "capture_frame/captureframe.h"
#include "capture_frame/drawer/pixelatorrectangle.h"
#include "capture_frame/inputframesizelocker.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/screenshotsview.h"
#include "capture_frame/workarea.h"
#include "settings/settings.h"
#include "widgets/animatedlabel.h"
#include "widgets/styledwidget.h"
#include "widgets/styledwidget2.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>

namespace {

// Two Esc presses closer together than this close an edited capture or a recording.
constexpr qint64 doubleEscMs = 750;

} // namespace

bool CaptureFrame::escArmed() const
{
    return m_escArmedAt >= 0 && now() - m_escArmedAt < doubleEscMs;
}

// Setting a style sheet polishes every control again: done only when the mode changes it,
// and once for a screenshot when the overlay is made, before any hotkey.
void CaptureFrame::prepareWindow(bool video)
{
    const QString sheet = QStringLiteral(".CaptureFrame { background-color: %1 }")
                              .arg(video ? QStringLiteral("transparent") : QStringLiteral("black"));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    const Qt::WindowFlags flags = Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (windowFlags() != flags)
        setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground, video);
    setWindowModality(Qt::WindowModal);
}

void CaptureFrame::start()
{
    if (isVisible())
        return;
    Globals *globals = Globals::instance();
    Settings *settings = globals->settings();
    const bool video = isInstantRecordMode();
    pixelatorRegistry().clear();
    m_allowClose = false;
    m_buttonsVisible = false;
    settings->setServerSyncEnabled(true);
    clearMask();
    prepareWindow(video);
    setAttribute(Qt::WA_DeleteOnClose, !video);
    m_leftPressed = false;
    m_rightPressed = false;

    const QPoint c = cursorPos();
    if (globals->isFrameSizeLocked()) {
        m_sizeLocker->setLocked(true);
        if (settings->showLastSelectedArea())
            m_selection = globals->lastSelectedArea(video);
        m_selection.setSize(globals->lockedFrameSize());
    } else {
        m_selection = settings->showLastSelectedArea() ? globals->lastSelectedArea(video) : QRect();
    }
    if (m_selection.isValid())
        m_sizeLocker->hide();
    m_sizeLocker->setFrameSize(m_selection.size());

    m_screen = screenAt(c);
    if (!m_screen)
        m_screen = primaryScreen();
    qInfo() << "CaptureFrame::start m_screen at cursor" << c << "geometry"
            << screenGeometry(m_screen);

    const QRect g = virtualDesktopGeometry(true);
    if (globals->isWayland()) {
        if (video) {
            m_background = QPixmap(availableDesktopGeometry().size());
            m_background.fill(Qt::black);
        } else {
            m_background = QPixmap::fromImage(WaylandCapture::grab());
        }
    } else {
        m_background = grabDesktop(g);
        if (m_background.isNull()) {
            qWarning() << "CaptureFrame::start the desktop grab failed: the background is black";
            m_background = QPixmap(g.size().expandedTo(QSize(1, 1)));
            m_background.fill(Qt::black);
        }
        qInfo() << "screen virtual geometry" << g << ", pixmap copy" << m_background;
    }

    setGeometry(g);
    if (g == m_lastGrabGeometry) {
        m_geometryChanged = false;
    } else {
        m_geometryChanged = true;
        qInfo() << "screen geometry since last grab has changed from" << m_lastGrabGeometry << "to"
                << g;
        if (!m_sizeLocker->isLocked()) {
            m_selection = QRect();
            m_sizeLocker->setFrameSize(QSize(0, 0));
        }
    }
    m_lastGrabGeometry = g;
    m_backgroundOffset = QPoint(0, 0);
    m_mousePos = c - g.topLeft();
    m_escArmedAt = -1;

    // Each opening asks for the desktop's work area again, at most once.
    delete m_workArea;
    m_workArea = nullptr;
    // resetControls updates the cursor and repaints.
    resetControls();
    m_openGallery->hide();
    m_controlsWidget->show();
    m_galleryStrip->hide();
    setShortcutsEnabled(true);
    setFocus(Qt::OtherFocusReason);
    show();
    grabKeyboard();
    raise();
    activateWindow();

    if (m_selection.contains(m_mousePos) && m_hoverPrevAreaNotificationCount <= 2) {
        if (m_clickDragNotificationCount < 3) {
            ++m_hoverPrevAreaNotificationCount;
            showSelectionHint(tr("Click now to select last used area or hit ESC to cancel"), 0, -1,
                              0, true);
            writeCounter("hoverPrevAreaNotificationCount", m_hoverPrevAreaNotificationCount);
        }
    } else if (m_clickDragNotificationCount <= 2) {
        showSelectionHint(selectHintText(), 0, -1, 0, true);
    }
    if (video && globals->showHints(-1))
        showModeHint(7);
}

void CaptureFrame::instantScreen()
{
    Globals *globals = Globals::instance();
    if (globals->hasWaylandCapture() && m_instantMode == 0)
        return;
    globals->cacheManager()->uploadPendingItems();
    start();
    updateRecordControls();
    // The overlay may be older than the cache's last change: its rows follow the cache.
    m_galleryView->fillFromCache();
    loadFromWebGallery();
}

void CaptureFrame::instantRecord()
{
    Globals *globals = Globals::instance();
    if (m_instantMode != 0) {
        if (m_instantMode == 2 && m_frameMode == Recording)
            onRecord();
        return;
    }
    if (globals->hasWaylandCapture())
        return;
    globals->startWaylandHelper();
    m_instantMode = 2;
    if (globals->settings()->showLastSelectedArea())
        m_selection = m_lastRecordArea;
    m_placedMode = Closed;
    start();
    m_recordConfirmed = false;
    emit m_recordMenu->changeButtons(true);
    if (m_selection.isValid())
        setMode(RecordAreaChosen);
}

void CaptureFrame::onCaptureHotKey()
{
    if (raiseCaptureErrors())
        return;
    instantScreen();
}

void CaptureFrame::onRecordHotKey()
{
    const bool stops = m_instantMode == 2 && m_frameMode == Recording;
    if (!stops && raiseCaptureErrors())
        return;
    instantRecord();
}

void CaptureFrame::showFrame()
{
    if (m_instantMode == 0 && isHidden())
        start();
}

void CaptureFrame::resetControls()
{
    setMode(WaitSelection);
    refreshControls();
    update();
}

void CaptureFrame::onCancel()
{
    Globals *globals = Globals::instance();
    if (isInstantRecordMode() && !m_selection.isNull()) {
        if (m_sizeLocker->isLocked() && m_sizeLocker->frameSize() != globals->lockedFrameSize())
            globals->setLockedFrameSize(m_sizeLocker->frameSize());
        globals->setLastSelectedArea(m_selection, true);
    }
    closeFrame();
}

void CaptureFrame::onEsc()
{
    qDebug("CaptureFrame::onEsc");
    const int m = m_frameMode;
    const bool tool = m_drawingMode != NoMode;
    if (m == Editing && tool) {
        setDrawingMode(NoMode);
        return;
    }
    if (!escArmed()) {
        if (m == Recording) {
            m_escArmedAt = now();
            return;
        }
        if (m == Editing) {
            m_escArmedAt = now();
            showSelectionHint(tr("Double-ESC to exit"), 0, int(doubleEscMs), 0, false);
            selectPaintedObject({});
            m_objectPressed = false;
            update();
            return;
        }
        if (m != WaitSelection && !tool) {
            onCancel();
            m_hintLabel->stop();
        }
    } else if (m == Recording) {
        onRecord();
    } else if (m != WaitSelection && !tool) {
        onCancel();
        m_hintLabel->stop();
    }
    m_escArmedAt = -1;
}

void CaptureFrame::onKeyPressed(const QString &keySequence)
{
    if (keySequence.isEmpty())
        return;
    if (m_frameMode == Recording) {
        if (!Globals::instance()->settings()->showWhatItypeOnVideo())
            return;
        showTypedKeys(keySequence);
    }
    if (!isVisible() || keySequence != QLatin1String("ESC"))
        return;
    if (m_frameMode == WaitSelection)
        onCancel();
    else if (m_frameMode != Recording)
        onEsc();
}

void CaptureFrame::onHookActionKey(const QString &key)
{
    if (m_frameMode == Recording && key.compare(QLatin1String("Esc"), Qt::CaseInsensitive) == 0) {
        onEsc();
        return;
    }
    if (key != QLatin1String("ENTER") || !isVisible() || m_frameMode != WaitSelection ||
        m_geometryChanged || !m_selection.isValid())
        return;
    if (isInstantRecordMode())
        onRecord();
    else
        changeModeAfterRegionSelection();
}

void CaptureFrame::changeModeAfterRegionSelection()
{
    Settings *settings = Globals::instance()->settings();
    if (settings->autoSelectPainterToolEnabled()) {
        setMode(Editing);
        setDrawingMode(DrawingMode(qBound(0, settings->autoSelectPainterTool(), 6)));
        m_dragKind = 0;
    } else if (m_frameMode != WaitSelection && m_frameMode != Selecting) {
        setMode(RecordAreaChosen);
    } else {
        setMode(Editing);
        setDrawingMode(NoMode);
        m_dragKind = 0;
    }
    refreshControls();
    if (m_clickDragNotificationCount <= 2) {
        ++m_clickDragNotificationCount;
        writeCounter("clickDragNotificationCount", m_clickDragNotificationCount);
    }
    hideSelectionHint();
}

void CaptureFrame::onMousePressed(QPoint, int, uint16_t) {}

void CaptureFrame::onMouseReleased(QPoint, uint16_t) {}

void CaptureFrame::onMouseMoved(QPoint) {}

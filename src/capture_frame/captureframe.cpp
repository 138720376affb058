// The overlay's construction, modes, geometry, hints and closing.

#include "capture_frame/captureframe.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/trayactions.h"
#include "app/uimetrics.h"
#include "capture_frame/buttonshints.h"
#include "capture_frame/drawer/commands/addcommand.h"
#include "capture_frame/drawer/pixelatorrectangle.h"
#include "capture_frame/inputframesizelocker.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/screenshotsbuttonmenu.h"
#include "capture_frame/selectiongeometry.h"
#include "capture_frame/videorecindicatorlabel.h"
#include "capture_frame/workarea.h"
#include "capture_frame/xcbdesktopgrab.h"
#include "settings/globalhotkey.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"
#include "widgets/animatedlabel.h"
#include "widgets/styledwidget.h"
#include "widgets/styledwidget2.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopWidget>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

namespace {

const char *const countersGroup = "ScreenshotMode";
const char *const clickDragKey = "clickDragNotificationCount";
const char *const hoverKey = "hoverPrevAreaNotificationCount";
// Hint counters beyond this are treated as this: each hint is offered three times.
constexpr int counterCeiling = 3;

CaptureFrame::GrabSource &grabSource()
{
    static CaptureFrame::GrabSource source;
    return source;
}

CaptureFrame::HookRunning &hookQuestion()
{
    static CaptureFrame::HookRunning question;
    return question;
}

// The X11 grab of the desktop; a null pixmap when there is nothing to grab from.
QPixmap grabWithQt(const QRect &g, QImage *into)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        qDebug("CaptureFrame::start qApp->primaryScreen() == null");
        return {};
    }
    QWidget *desktop = QApplication::desktop();
    if (!desktop) {
        qDebug("CaptureFrame::start desktopWidget == null");
        return {};
    }
    const WId id = desktop->winId();
    if (id == 0) {
        qDebug("CaptureFrame::start winId == 0");
        return {};
    }
    // Unscaled X: one read of the root window, without Qt's copies of the picture.
    if (qFuzzyCompare(screen->devicePixelRatio(), 1.0)) {
        QPixmap direct = xcbDesktopGrab(g, DesktopGrabPath::Any, into);
        if (!direct.isNull())
            return direct;
    }
    return screen->grabWindow(id, g.x(), g.y(), g.width(), g.height());
}

int readCounter(QSettings &settings, const char *key)
{
    bool ok = false;
    const int value = settings.value(QLatin1String(key), 0).toInt(&ok);
    // A stored value that is no number or out of range counts as "shown enough" or none.
    if (!ok || value < 0)
        return ok ? 0 : counterCeiling;
    return qMin(value, counterCeiling);
}

} // namespace

CaptureFrame::CaptureFrame(QWidget *parent) : Drawer(parent)
{
    m_frameMode = WaitSelection;
    m_sizeLocker = new InputFrameSizeLocker(this);
    m_toolMenu = new ScreenshotsButtonMenu(this);
    m_recordMenu = new RecordsButtonMenu(this);
    m_buttonsHint = new ButtonsHints(this);
    setAutoFillBackground(true);
    m_buttonsHint->hide();
    m_toolMenu->hide();
    connect(m_toolMenu, &ScreenshotsButtonMenu::modeSelected, this,
            &CaptureFrame::onToolMenuSelected);
    m_recordMenu->hide();
    m_sizeLocker->hide();
    for (QWidget *menu :
         {static_cast<QWidget *>(m_toolMenu), static_cast<QWidget *>(m_recordMenu)}) {
        connect(menu, SIGNAL(hideHint()), m_buttonsHint, SLOT(hide()));
    }
    m_hintLabel = new AnimatedLabel(this);
    m_toolHintLabel = new AnimatedLabel(this);
    m_hintLabel->hide();
    m_toolHintLabel->hide();
    setAttribute(Qt::WA_MouseTracking);
    createControls();

    Globals *globals = Globals::instance();
    Settings *settings = globals->settings();
    connect(settings->videoRecordHotKey(), &GlobalHotKey::activated, this,
            &CaptureFrame::onRecordHotKey);
    connect(settings->captureFrameHotKey(), &GlobalHotKey::activated, this,
            &CaptureFrame::onCaptureHotKey);
    TrayActions *tray = globals->trayActions();
    connect(tray->makeScreenshot(), &QAction::triggered, this, [this] { instantScreen(); });
    connect(tray->captureVideo(), &QAction::triggered, this, [this] { instantRecord(); });
    connect(this, &CaptureFrame::instantScreenRequested, this, &CaptureFrame::onScreenshotToBuffer,
            Qt::QueuedConnection);
    connect(this, &CaptureFrame::instantRecordRequested, this, &CaptureFrame::onRecord,
            Qt::QueuedConnection);

    m_copyShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_C), this);
    m_cutShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_X), this);
    m_undoShortcut = new QShortcut(QKeySequence::Undo, this);
    m_redoShortcut = new QShortcut(QKeySequence::Redo, this);
    m_saveShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_S), this);
    connect(m_copyShortcut, &QShortcut::activated, this, &CaptureFrame::onScreenshotToBuffer);
    connect(m_cutShortcut, &QShortcut::activated, this, &CaptureFrame::onScreenshotToBuffer);
    connect(m_undoShortcut, &QShortcut::activated, this, [this] {
        m_undoStack.undo();
        qInfo("CaptureFrame::undo activated");
        update();
    });
    connect(m_redoShortcut, &QShortcut::activated, this, [this] {
        m_undoStack.redo();
        qInfo("CaptureFrame::redo activated");
        update();
    });
    connect(m_saveShortcut, &QShortcut::activated, this, &CaptureFrame::onScreenshotSave);
    setShortcutsEnabled(false);

    KeyMouseEventsTracker *hook = KeyMouseEventsTracker::instance();
    connect(hook, &KeyMouseEventsTracker::keyPressed, this, &CaptureFrame::onKeyPressed);
    connect(hook, &KeyMouseEventsTracker::keyTyped, this, &CaptureFrame::onKeyPressed);
    connect(hook, &KeyMouseEventsTracker::mousePressed, this, &CaptureFrame::onMousePressed);
    connect(hook, &KeyMouseEventsTracker::mouseReleased, this, &CaptureFrame::onMouseReleased);
    connect(hook, &KeyMouseEventsTracker::mouseMoved, this, &CaptureFrame::onMouseMoved);
    connect(this, &Drawer::drawingModeChanged, this, &CaptureFrame::refreshControls);
    connect(this, &Drawer::newPaintedObject, this, [this] { m_objectsAdded = true; });
    connect(hook, &KeyMouseEventsTracker::keyPressed, this, &CaptureFrame::onHookCtrlPressed);
    connect(hook, &KeyMouseEventsTracker::keyPressed, this, &CaptureFrame::onHookActionKey);
    connect(hook, &KeyMouseEventsTracker::keyReleased, this, &CaptureFrame::onHookCtrlReleased);
    connect(this, &Drawer::selectedObjectChanged, this, [this] {
        if (m_frameMode != Editing)
            return;
        const bool on = !(m_selectedObject && m_drawingMode == TextMode);
        m_copyShortcut->setEnabled(on);
        m_cutShortcut->setEnabled(on);
    });
    connect(hook, &KeyMouseEventsTracker::gestureComplete, this, [this] {
        if (m_frameMode == Recording)
            return;
        m_selection = QRect();
        m_sizeLocker->setFrameSize(QSize(0, 0));
        m_instantMode = 0;
        start();
        setMode(WaitSelection);
        UiohookWorker::instance()->postMouseEvent(QCursor::pos(), 8, 1);
        QTimer::singleShot(0, this,
                           [] { UiohookWorker::instance()->postMouseEvent(QCursor::pos(), 7, 1); });
    });
    connect(this, &CaptureFrame::recordingStopped, this, &QObject::deleteLater);
    connect(&m_undoStack, &QUndoStack::indexChanged, this,
            [](int i) { removePixelatorEntries(i); });
    // The hook reports presses on its own thread: the answer runs here, queued.
    if (globals->isWayland()) {
        connect(globals, &Globals::mousePressed, this, [this] {
            if (m_frameMode != Recording)
                return;
            hitTest(mapFromGlobal(cursorPos()));
            if (m_dragKind == selectiongeometry::None || m_dragKind == selectiongeometry::Inside) {
                m_reshowOnHide = true;
                hide();
            }
        });
    }
    connect(this, &Drawer::shiftKeyChanged, this, &CaptureFrame::onShiftChanged);
    connect(m_sizeLocker, &InputFrameSizeLocker::sizeEdited, this, &CaptureFrame::onSizeEdited);
    updateRecordControls();
    buildContextMenu();

    m_lastGrabGeometry = virtualDesktopGeometry();
    readCounters();
    setObjectName(QStringLiteral("CaptureFrame"));
    grabGesture(Qt::PinchGesture);
    setAttribute(Qt::WA_AcceptTouchEvents);
    prepareWindow(false);
    setUpRecording();
    QTimer::singleShot(0, this, &CaptureFrame::prepareSurface);
}

// The window's surface is made, and its memory touched, while the overlay waits: opening
// it then does not wait for fresh memory.
void CaptureFrame::prepareSurface()
{
    if (isVisible())
        return;
    const QRect g = virtualDesktopGeometry(true);
    setGeometry(g);
    create();
    QBackingStore *store = backingStore();
    if (!store)
        return;
    store->resize(g.size());
    const QRegion all(QRect(QPoint(), g.size()));
    store->beginPaint(all);
    if (QPaintDevice *device = store->paintDevice()) {
        QPainter painter(device);
        painter.fillRect(QRect(QPoint(), g.size()), Qt::black);
    }
    store->endPaint();
    // The X server maps a new shared surface page by page the first time it reads it, which
    // on a busy machine held the first picture back by a tenth of a second. An in-place
    // scroll makes it read the whole surface now. The empty scroll before it readies the
    // drawing context the scroll's upload uses. The next paint covers what was scrolled,
    // so nothing shown changes.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        store->scroll(QRegion(), 0, 0);
        store->scroll(all, 0, 0);
    }
    // The opening hint's look and font are worked out now, not after the hotkey.
    m_hintLabel->setText(selectHintText());
    m_hintLabel->setLabelStyle(screenAt(cursorPos()));
    // The desktop's picture goes into memory touched now; the grab's segment is made ready.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!grabSource() && !Globals::instance()->isWayland() && screen &&
        qFuzzyCompare(screen->devicePixelRatio(), 1.0)) {
        m_backgroundBuffer = QImage(g.size(), QImage::Format_RGB32);
        m_backgroundBuffer.fill(Qt::black);
        prepareDesktopGrab(g);
    }
}

CaptureFrame::~CaptureFrame()
{
    delete m_workArea;
}

void CaptureFrame::setGrabSource(GrabSource source)
{
    grabSource() = std::move(source);
}

void CaptureFrame::setHookRunning(HookRunning running)
{
    hookQuestion() = std::move(running);
}

QPixmap CaptureFrame::grabDesktop(const QRect &geometry)
{
    return grabSource() ? grabSource()(geometry) : grabWithQt(geometry, &m_backgroundBuffer);
}

bool CaptureFrame::hookRunning() const
{
    if (hookQuestion())
        return hookQuestion()();
    return UiohookWorker::instance()->isHookRunning();
}

void CaptureFrame::readCounters()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(countersGroup));
    m_clickDragNotificationCount = readCounter(settings, clickDragKey);
    m_hoverPrevAreaNotificationCount = readCounter(settings, hoverKey);
}

void CaptureFrame::writeCounter(const char *key, int value)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(countersGroup));
    settings.setValue(QLatin1String(key), value);
}

void CaptureFrame::setMode(int mode)
{
    qDebug() << "CaptureFrame::setMode" << mode;
    if (m_frameMode == Selecting && mode == WaitSelection) {
        m_frameMode = mode;
    } else {
        if (m_frameMode == Selecting)
            Globals::instance()->setLastSelectedArea(m_selection, isInstantRecordMode());
        m_frameMode = mode;
        if (mode == Editing && m_toolMenu->isHidden())
            placeMenus();
    }
    updateCursor();
    update();
    m_sizeLocker->setEnabled(mode != MovingFrame);
    emit modeChanged();
}

void CaptureFrame::setLastScreenshotArea(const QRect &area)
{
    m_selection = area;
}

void CaptureFrame::setLastRecordArea(const QRect &area)
{
    m_lastRecordArea = area;
}

double CaptureFrame::ratio() const
{
    return devicePixelRatioF();
}

QRect CaptureFrame::globalSelectionRect() const
{
    return selectiongeometry::scaled(m_selection, ratio()).translated(mapToGlobal(QPoint(0, 0)));
}

QRect CaptureFrame::frameRect() const
{
    if (m_frameRectFor != m_selection || m_frameRect.isNull()) {
        m_frameRectFor = m_selection;
        m_frameRect = m_selection.adjusted(-2, -2, 2, 2);
    }
    return m_frameRect;
}

QRect CaptureFrame::makeDivisibleByTwoAfterDpr(const QRect &r, double dpr)
{
    const QRect out = selectiongeometry::divisibleByTwoAfterDpr(r, dpr);
    qInfo() << "makeDivisibleByTwoAfterDpr" << r << ", dpr" << dpr << "->" << out;
    return out;
}

QImage CaptureFrame::imageDisplay()
{
    qDebug() << "CaptureFrame::imageDisplay()" << size();
    QPixmap pixmap(size());
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    paintObjects(&painter);
    painter.end();
    return pixmap.toImage();
}

void CaptureFrame::createPaintedObject()
{
    if (m_drawingMode != PixelatorMode) {
        Drawer::createPaintedObject();
        return;
    }
    // The picture under the pixelator is taken at the overlay's logical size: its
    // pixels then match the overlay's coordinates whatever the screen's ratio.
    QImage source = m_background.toImage();
    if (source.size() != size() && !size().isEmpty())
        source = source.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    source.setDevicePixelRatio(1);
    auto object =
        std::make_shared<PixelatorRectangle>(&m_selection, m_lastPos, source, m_undoStack.index());
    connect(object.get(), &PaintedObject::requestRepaint, this, qOverload<>(&QWidget::update));
    m_undoStack.push(new AddCommand(this, object));
    emit newPaintedObject();
}

void CaptureFrame::setShortcutsEnabled(bool enabled)
{
    for (QShortcut *s :
         {m_copyShortcut, m_cutShortcut, m_undoShortcut, m_redoShortcut, m_saveShortcut})
        s->setEnabled(enabled);
}

void CaptureFrame::placeSizeLocker()
{
    const QPoint place(m_selection.left(),
                       m_selection.top() - m_sizeLocker->height() - uiMetric(10));
    const bool videoWithArea = isInstantRecordMode() && m_selection.isValid();
    if (m_sizeLocker->isHidden()) {
        if (m_frameMode != WaitSelection) {
            m_sizeLocker->move(place);
            m_sizeLocker->show();
        } else if (videoWithArea) {
            m_sizeLocker->move(place);
        }
    } else if (m_frameMode != WaitSelection || videoWithArea) {
        m_sizeLocker->move(place);
    } else {
        m_sizeLocker->hide();
    }
    placeMenus();
}

void CaptureFrame::placeMenus()
{
    if (isInstantRecordMode()) {
        placeRecordMenu();
        return;
    }
    m_recordMenu->hide();
    const int w = width();
    const int h = height();
    int x = m_selection.left();
    const int overflow = x + m_toolMenu->width() - (w - 1);
    if (overflow > 0)
        x -= overflow;
    const bool roomBelow = m_selection.bottom() + uiMetric(40) < h - 1;
    const int y = roomBelow ? m_selection.bottom() + uiMetric(10)
                            : m_selection.bottom() - m_toolMenu->height() - uiMetric(10);
    if (m_toolMenu->isHidden()) {
        if (m_frameMode == WaitSelection || m_frameMode == Selecting || !m_selection.isValid())
            return;
        m_toolMenu->move(x, y);
        m_toolMenu->show();
    } else if (m_frameMode == WaitSelection) {
        m_toolMenu->hide();
    } else {
        m_toolMenu->move(x, y);
    }
    if (m_buttonsHint->isVisible())
        placeButtonsHint(m_toolMenu);
}

void CaptureFrame::selectTool(Drawer::DrawingMode mode, bool checked)
{
    setMode(Editing);
    changeDrawingMode(checked ? mode : NoMode);
    updateCursor();
}

void CaptureFrame::onRectangle(bool checked)
{
    selectTool(RectangleMode, checked);
}

void CaptureFrame::onArrow(bool checked)
{
    selectTool(ArrowMode, checked);
}

void CaptureFrame::onText(bool checked)
{
    selectTool(TextMode, checked);
}

void CaptureFrame::onLine(bool checked)
{
    selectTool(LineMode, checked);
}

void CaptureFrame::onPixelator(bool checked)
{
    selectTool(PixelatorMode, checked);
}

void CaptureFrame::onPolyline(bool checked)
{
    selectTool(PolylineMode, checked);
}

void CaptureFrame::showSelectionHint(const QString &text, int rollIn, int displayMs, int rollOut,
                                     bool stay)
{
    m_toolHintLabel->stop();
    m_hintLabel->setText(text);
    m_hintLabel->setTimings(rollIn, stay ? -1 : displayMs, rollOut, rollOut != -1 && !stay);
    m_hintLabel->setLabelStyle(screenAt(virtualDesktopGeometry().topLeft() + m_mousePos));
    m_hintLabel->start();
}

void CaptureFrame::hideSelectionHint()
{
    m_hintLabel->setTimings(0, 0, 0, false);
    m_hintLabel->stop();
}

QString CaptureFrame::selectHintText() const
{
    return tr("Click and drag mouse to select %1 area or hit ESC to cancel")
        .arg(isInstantRecordMode() ? tr("recording") : tr("screenshot"));
}

void CaptureFrame::showModeHint(int mode)
{
    if (m_toolHintLabel->isVisible())
        return;
    const QString text = Globals::instance()->captureHint(mode);
    if (text.isEmpty())
        return;
    m_hintLabel->stop();
    m_toolHintLabel->setText(text);
    m_toolHintLabel->setTimings(0, 5000, 0, true);
    m_toolHintLabel->setLabelStyle(screenAt(virtualDesktopGeometry().topLeft() + m_mousePos));
    m_toolHintLabel->start();
}

void CaptureFrame::closeFrame()
{
    m_instantMode = 0;
    setMode(Closed);
    m_hintLabel->stop();
    m_toolHintLabel->stop();
    m_allowClose = true;
    Drawer::reset();
    m_background.fill(Qt::transparent);
    refreshControls();
    setShortcutsEnabled(false);
    m_recIndicator->stop();
    m_controlsWidget->hide();
    m_galleryStrip->hide();
    m_cancelWidget->hide();
    // A video overlay is kept for the next opening: its recording menu shows again once
    // placed for that opening's area, not where this one left it.
    m_recordMenu->hide();
    m_placedMode = Closed;
    releaseKeyboard();
    close();
}

void CaptureFrame::closeEvent(QCloseEvent *event)
{
    if (!m_allowClose) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    setShortcutsEnabled(false);
}

void CaptureFrame::showEvent(QShowEvent *event)
{
    m_firstPaintPending = true;
    QWidget::showEvent(event);
}

void CaptureFrame::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_reshowOnHide) {
        m_reshowOnHide = false;
        show();
    }
}

#include "capture_frame/selectframe.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "capture_frame/selectiongeometry.h"
#include "tracking/keymouseeventstracker.h"
#include "tracking/uiohookworker.h"

#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace {
constexpr int handleSide = 9;

QPoint rounded(const QPointF &p)
{
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}

bool isEmptyRect(const QRect &r)
{
    return r.right() < r.left() || r.bottom() < r.top();
}

// Logs focus changes and hides the cursor when the pointer leaves.
class SelectFrameFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            qDebug() << "SelectFrame focus in";
        } else if (event->type() == QEvent::FocusOut) {
            qDebug() << "SelectFrame focus out";
        } else if (event->type() == QEvent::Leave) {
            static_cast<QWidget *>(watched)->unsetCursor();
            return true;
        }
        return false;
    }
};
} // namespace

QRect correctScreen(const QRect &rect, double dpr)
{
    const QRect result = selectiongeometry::divisibleByTwoAfterDpr(rect, dpr);
    qInfo() << "correctScreen" << rect << ", dpr" << dpr << "->" << result;
    return result;
}

SelectFrame::SelectFrame(QRect *lastRegion, QWidget *parent)
    : Drawer(parent), m_lastRegion(lastRegion), m_lastDesktopGeometry(virtualDesktopGeometry())
{
    setAutoFillBackground(true);
    setMouseTracking(true);
    setObjectName(QStringLiteral("SelectFrame"));
    grabGesture(Qt::PinchGesture);
    setAttribute(Qt::WA_AcceptTouchEvents);

    KeyMouseEventsTracker *tracker = KeyMouseEventsTracker::instance();
    connect(tracker, &KeyMouseEventsTracker::keyPressed, this, &SelectFrame::onKeyPressed);
    connect(tracker, &KeyMouseEventsTracker::keyTyped, this, &SelectFrame::onKeyPressed);
    connect(tracker, &KeyMouseEventsTracker::keyPressed, this, [this](const QString &key) {
        if (key.compare(QLatin1String("Esc"), Qt::CaseInsensitive) == 0)
            onEsc();
    });
    connect(tracker, &KeyMouseEventsTracker::keyPressed, this, [this](const QString &key) {
        if (key == QLatin1String("ENTER"))
            onEnter();
    });
    connect(this, &Drawer::shiftKeyChanged, this, &SelectFrame::onShiftChanged);
    installEventFilter(new SelectFrameFilter(this));
}

SelectFrame::~SelectFrame() = default;

bool SelectFrame::hookRunning() const
{
    return UiohookWorker::instance()->isHookRunning();
}

void SelectFrame::resetControls()
{
    setMode(Idle);
    update();
}

void SelectFrame::setMode(int mode)
{
    qDebug() << "SelectFrame::setMode" << mode;
    m_mode = mode;
    updateCursor();
    update();
}

void SelectFrame::instantRecord()
{
    if (m_instantMode != 0)
        return;
    Globals::instance()->startWaylandHelper();
    m_instantMode = 2;
    if (isVisible())
        return;
    m_closeAllowed = false;
    clearMask();
    setStyleSheet(
        QStringLiteral(".SelectFrame { background-color: %1 }")
            .arg(m_instantMode == 2 ? QStringLiteral("transparent") : QStringLiteral("black")));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground, m_instantMode == 2);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    m_leftPressed = false;
    m_rightPressed = false;
    const QPoint cursor = cursorPos();
    m_selection = m_lastRegion ? *m_lastRegion : QRect();
    const QRect desktop = virtualDesktopGeometry(true);
    m_background = QPixmap(desktop.size());
    m_background.fill(QColor(0, 0, 0, 10));
    setGeometry(desktop);
    m_desktopChanged = desktop != m_lastDesktopGeometry;
    if (m_desktopChanged) {
        qInfo() << "screen geometry since last grab has changed from" << m_lastDesktopGeometry
                << "to" << desktop;
        m_selection = QRect();
    }
    m_lastDesktopGeometry = desktop;
    m_pointerPos = cursor - virtualDesktopGeometry().topLeft();
    updateCursor();
    update();
    resetControls();
    setFocus(Qt::OtherFocusReason);
    show();
    grabKeyboard();
    raise();
    activateWindow();
}

void SelectFrame::onKeyPressed(QString keySequence)
{
    if (!keySequence.isEmpty() && isVisible() && keySequence == QLatin1String("ESC"))
        onEsc();
}

void SelectFrame::onEnter()
{
    if (!isVisible())
        return;
    if (m_mode == Idle && !m_desktopChanged && !isEmptyRect(m_selection))
        changeModeAfterRegionSelection();
    else if (m_mode == Adjusting)
        guardSize(true);
}

void SelectFrame::onEsc()
{
    // Both the hook and the widget may report one press: the second finds it closing.
    if (m_mode == Closing)
        return;
    m_instantMode = 0;
    setMode(Closing);
    m_closeAllowed = true;
    reset();
    m_background.fill(Qt::transparent);
    update();
    releaseKeyboard();
    close();
}

void SelectFrame::changeModeAfterRegionSelection()
{
    setMode(Adjusting);
    setDrawingMode(NoMode);
    m_handle = 0;
    update();
}

void SelectFrame::updateSelectionRectangle()
{
    const QRect candidate = selectiongeometry::liveRect(m_dragStart, m_pointerPos, m_shiftPressed);
    // The screens' logical geometries, the coordinates the widget works in.
    const QList<QRect> screens = screenGeometries();
    if (!screens.isEmpty() &&
        !selectiongeometry::isOffScreens(candidate, virtualDesktopGeometry().topLeft(), screens))
        m_selection = candidate;
}

void SelectFrame::updateHandle(const QPoint &point)
{
    const int old = m_handle;
    m_handle = selectiongeometry::handleAt(frameRect(), m_selection.size(), handleSide, point);
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
        Qt::SizeBDiagCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeVerCursor};
    if (m_handle != 0) {
        setCursor(shapes[m_handle]);
    } else {
        if (frameRect().contains(point) && !isOverObject()) {
            m_handle = 9;
            setCursor(Qt::SizeAllCursor);
        }
        updateCursor();
    }
    if (m_handle != old)
        qDebug() << "corner changed from" << old << "to" << m_handle;
}

QRect SelectFrame::draggedSelection(const QPoint &point) const
{
    return selectiongeometry::dragRect(m_handle, m_pressSelection, m_pressPoint, point);
}

QPoint SelectFrame::mappedGlobal(const QPointF &global) const
{
    return mapFromGlobal(rounded(global));
}

void SelectFrame::mousePressEvent(QMouseEvent *event)
{
    const QPoint pressed = mappedGlobal(event->screenPos());
    m_pressedInsideFrame = frameRect().contains(pressed);
    if (event->button() == Qt::RightButton) {
        m_rightPressed = true;
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        if (m_mode == Idle)
            m_clickPending = true;
    }
    if (m_mode == Adjusting) {
        if (m_handle >= 1 && m_handle <= 8)
            selectPaintedObject({});
        else if (m_pressedInsideFrame)
            setCursor(Qt::SizeAllCursor);
        Drawer::mousePressEvent(event);
    }
    m_pressPoint = pressed;
    m_selectionAxisLock = 0;
    m_pressSelection = m_previousSelection = m_selection;
    m_pressOffset = m_pressSelection.topLeft() - m_pressPoint;
    event->accept();
    if (m_mode == Idle)
        m_dragStart = rounded(event->localPos());
    else if (m_mode == Selecting)
        updateHandle(m_pointerPos);
    update();
}

void SelectFrame::dragSelection()
{
    if (!m_shiftPressed) {
        setCursor(Qt::SizeAllCursor);
        m_selection = draggedSelection(m_pointerPos);
        update();
        return;
    }
    const int w = m_selection.width();
    const int h = m_selection.height();
    if (w > 0 && h > 0) {
        int k = (m_pressSelection.left() - m_selection.left()) / w;
        if (k == 0)
            k = (m_pressSelection.top() - m_selection.top()) / h;
        const int kw = std::abs(k) * w;
        const int kh = std::abs(k) * h;
        if (m_selection.intersects(m_pressSelection.adjusted(-kw, -kh, kw, kh))) {
            const QPoint d = m_lastPos - m_pressPoint;
            m_selectionAxisLock = std::abs(d.x()) <= std::abs(d.y()) ? 2 : 1;
        }
    }
    if (m_selectionAxisLock == 1) {
        setCursor(Qt::SizeHorCursor);
        m_pointerPos.setY(m_pressPoint.y());
    } else if (m_selectionAxisLock == 2) {
        setCursor(Qt::SizeVerCursor);
        m_pointerPos.setX(m_pressPoint.x());
    } else {
        setCursor(Qt::SizeAllCursor);
    }
    m_selection = draggedSelection(m_pointerPos);
    update();
}

void SelectFrame::onShiftChanged()
{
    if (m_mode != Adjusting)
        return;
    if (m_shiftPressed) {
        if (m_selectionAxisLock == 0)
            return;
        if (m_selectionAxisLock == 1) {
            setCursor(Qt::SizeHorCursor);
            m_pointerPos.setY(m_pressPoint.y());
        } else {
            setCursor(Qt::SizeVerCursor);
            m_pointerPos.setX(m_pressPoint.x());
        }
        m_selection = draggedSelection(m_pointerPos);
    } else if (m_selectionAxisLock != 0) {
        setCursor(Qt::SizeAllCursor);
        m_selection = draggedSelection(m_lastPos);
    }
    update();
}

void SelectFrame::mouseMoveEvent(QMouseEvent *event)
{
    m_pointerPos = mappedGlobal(event->screenPos());
    const bool left = event->buttons().testFlag(Qt::LeftButton);
    // Shift's own key press does not carry Shift yet; the pointer's state does.
    if (m_mode == Idle || m_mode == Selecting)
        m_shiftPressed = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (m_mode) {
    case Idle:
        if (left) {
            setMode(Selecting);
            const QPoint at = rounded(event->localPos());
            m_selection = QRect(at, QSize(1, 1));
        }
        updateCursor();
        break;
    case Selecting:
        if (m_clickPending)
            m_clickPending = false;
        // Not only at paint: a release may come before the next paint.
        updateSelectionRectangle();
        updateCursor();
        break;
    case Adjusting:
        if (!left) {
            updateHandle(m_pointerPos);
            Drawer::mouseMoveEvent(event);
        } else if (m_handle == 0) {
            if (m_pressedInsideFrame) {
                m_handle = 9;
                setCursor(Qt::SizeAllCursor);
                dragSelection();
            } else {
                Drawer::mouseMoveEvent(event);
            }
        } else {
            dragSelection();
        }
        break;
    default:
        break;
    }
    event->accept();
    m_lastPos = m_pointerPos;
    update();
}

void SelectFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = false;
        QPointer<SelectFrame> alive(this);
        if (m_mode == Idle) {
            if (m_pressedInsideFrame && !m_desktopChanged)
                guardSize(true);
        } else if (m_mode == Selecting) {
            // Moves may have been merged: the rectangle ends where the button came up.
            m_pointerPos = mappedGlobal(event->screenPos());
            updateSelectionRectangle();
            if (m_clickPending && isEmptyRect(m_selection)) {
                m_clickPending = false;
                setMode(Idle);
            } else {
                if (m_instantMode == 2)
                    update();
                guardSize(m_instantMode == 2);
            }
        } else if (m_mode == Adjusting) {
            m_handle = 0;
            Drawer::mouseReleaseEvent(event);
        }
        if (!alive)
            return;
        event->accept();
        update();
        updateCursor();
    } else if (event->button() == Qt::RightButton) {
        m_rightPressed = false;
        if (m_mode == Adjusting) {
            m_handle = 0;
            Drawer::mouseReleaseEvent(event);
        }
        event->accept();
        update();
    } else {
        Drawer::mouseReleaseEvent(event);
    }
}

void SelectFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click inside the adjusted rectangle accepts it.
    if (m_mode == Adjusting && event->button() == Qt::LeftButton &&
        frameRect().contains(mappedGlobal(event->screenPos()))) {
        event->accept();
        guardSize(true);
        return;
    }
    mousePressEvent(event);
}

void SelectFrame::guardSize(bool accept)
{
    const int minimum = uiMetric(11);
    if (m_selection.width() < minimum || m_selection.height() < minimum) {
        m_selection = m_previousSelection;
        m_clickPending = false;
        setMode(Idle);
        resetControls();
        if (!isEmptyRect(m_selection) && m_pressedInsideFrame)
            changeModeAfterRegionSelection();
        return;
    }
    if (accept)
        acceptSelection();
    else
        changeModeAfterRegionSelection();
}

void SelectFrame::acceptSelection()
{
    if (m_lastRegion)
        *m_lastRegion = correctScreen(m_selection, devicePixelRatioF());
    onEsc();
}

void SelectFrame::keyPressEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat() && !hookRunning()) {
        if (event->key() == Qt::Key_Escape) {
            onEsc();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            onEnter();
            return;
        }
    }
    Drawer::keyPressEvent(event);
    if (m_shiftPressed && m_mode == Selecting) {
        updateSelectionRectangle();
        update();
    }
}

void SelectFrame::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void SelectFrame::closeEvent(QCloseEvent *event)
{
    if (m_closeAllowed)
        event->accept();
    else
        event->ignore();
}

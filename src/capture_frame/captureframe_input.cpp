// The overlay's selection and input: mouse, keys, wheel, gestures and typed sizes.

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "capture_frame/captureframe.h"
#include "capture_frame/inputframesizelocker.h"
#include "capture_frame/recordsbuttonmenu.h"
#include "capture_frame/selectiongeometry.h"

#include <QDebug>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

namespace sg = selectiongeometry;

namespace {

QPoint eventPos(const QMouseEvent *event)
{
    return event->pos();
}

} // namespace

void CaptureFrame::hitTest(const QPoint &p)
{
    const int old = m_dragKind;
    int kind = sg::handleAt(frameRect(), m_selection.size(), uiMetric(9), p);
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
        Qt::SizeBDiagCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeVerCursor};
    if (kind != sg::None) {
        setCursor(shapes[kind]);
    } else {
        if (frameRect().contains(p) && !isOverObject()) {
            kind = sg::Inside;
            setCursor(Qt::SizeAllCursor);
        }
        updateCursor();
    }
    if (isInstantRecordMode() && kind == sg::Inside) {
        kind = sg::None;
        setCursor(Qt::ArrowCursor);
        updateCursor();
    }
    m_dragKind = kind;
    if (kind != old)
        qDebug() << "corner changed from" << old << "to" << kind;
}

QRect CaptureFrame::dragRect(const QPoint &p) const
{
    QRect r = sg::dragRect(m_dragKind, m_pressSelection, m_pressPos, p);
    if (m_sizeLocker->isLocked())
        r.setSize(Globals::instance()->lockedFrameSize());
    else
        m_sizeLocker->setFrameSize(r.size());
    return r;
}

bool CaptureFrame::isRectOffScreens(const QRect &r) const
{
    return sg::isOffScreens(r, virtualDesktopGeometry(true).topLeft(), screenGeometries());
}

void CaptureFrame::updateSelectionRectangle()
{
    const QRect r = sg::liveRect(m_selectionAnchor, m_mousePos, m_shiftPressed);
    if (isRectOffScreens(r))
        return;
    if (m_sizeLocker->isLocked()) {
        m_selection = QRect(r.topLeft(), Globals::instance()->lockedFrameSize());
    } else {
        m_selection = r;
        m_sizeLocker->setFrameSize(r.size());
    }
}

void CaptureFrame::mousePressEvent(QMouseEvent *event)
{
    dismissShareError();
    const QPoint pos = eventPos(event);
    m_moveDelta = QPoint(0, 0);
    m_pressInsideSelection = frameRect().contains(pos);
    m_sizeLocker->finishEditingOutside(m_sizeLocker->mapFrom(this, pos));
    if (m_sizeLocker->isLocked() && m_frameMode == WaitSelection) {
        m_selection.setSize(Globals::instance()->lockedFrameSize());
        if (!frameRect().contains(pos))
            m_selection.moveTopLeft(pos);
    }
    const int s = uiMetric(9);
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = true;
        if (isInstantRecordMode() && m_frameMode == RecordAreaChosen &&
            (!m_selection.contains(pos) || m_dragKind != 0) &&
            !m_selection.adjusted(-s, -s, s, s).contains(pos) &&
            !m_recordMenu->geometry().adjusted(-s, -s, s, s).contains(pos)) {
            m_recordMenu->hide();
            m_sizeLocker->hide();
            m_pressSelection = m_restoreSelection = m_recordRestoreSelection = m_selection;
            m_selection = QRect(pos, QSize(0, 0));
            m_dragKind = 0;
            setMode(WaitSelection);
        }
    } else if (event->button() == Qt::RightButton) {
        m_rightPressed = true;
    }
    if (m_contextMenu && m_contextMenu->isVisible()) {
        m_contextMenu->hide();
        setCursor(Qt::ArrowCursor);
    }
    if (m_frameMode == Recording) {
        m_pressSelection = m_restoreSelection = m_selection;
        m_pressPos = pos;
        m_axisLock = 0;
        m_pressOffset = m_selection.topLeft() - m_pressPos;
        Drawer::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton && m_drawingMode == NoMode && !m_selectedObject) {
        event->accept();
        return;
    }
    if (m_frameMode == Editing || m_frameMode == MovingFrame) {
        if (m_dragKind == sg::None || m_dragKind == sg::Inside) {
            if (m_drawingMode == NoMode && !m_selectedObject && frameRect().contains(pos))
                setCursor(Qt::SizeAllCursor);
            if (m_frameMode == MovingFrame) {
                PainterObjectSharedPtr hit = objectAt(pos);
                if (hit && hit->type() == PixelatorMode)
                    hit.reset();
                if (hit) {
                    m_lastPos = pos;
                    Drawer::m_pressPos = pos;
                    selectPaintedObject(hit);
                    m_objectPressed = true;
                    m_startRect = hit->boundingRect();
                    m_grabOffset = m_startRect.topLeft() - pos;
                } else {
                    hoverPaintedObject({});
                    selectPaintedObject({});
                    m_objectPressed = false;
                }
            } else {
                Drawer::mousePressEvent(event);
            }
        } else {
            selectPaintedObject({});
            m_objectPressed = false;
        }
    }
    if (event->button() == Qt::LeftButton && m_frameMode == WaitSelection)
        m_pressedInIdle = true;
    m_pressPos = pos;
    m_axisLock = 0;
    m_pressSelection = m_restoreSelection = m_selection;
    m_pressOffset = m_selection.topLeft() - m_pressPos;
    event->accept();
    update();
    if (m_frameMode == WaitSelection)
        m_selectionAnchor = pos;
    if (m_frameMode == WaitSelection ||
        ((m_frameMode == Editing || m_frameMode == MovingFrame) && m_drawingMode == ArrowMode))
        updateCursor();
    else
        hitTest(m_mousePos);
}

void CaptureFrame::repaintAround()
{
    const QRect cursorRegion =
        cursorRectAround(m_mousePos, 1.0).united(cursorRectAround(m_previousMousePos, 1.0));
    const int s = uiMetric(9);
    const QRect selectionRegion = m_selection.adjusted(-s, -s, s, s);
    update(m_lastCursorRegion);
    update(m_lastSelectionRegion);
    update(cursorRegion);
    update(selectionRegion);
    m_lastCursorRegion = cursorRegion;
    m_lastSelectionRegion = selectionRegion;
}

void CaptureFrame::dragSelectionInEditing()
{
    if (!m_shiftPressed) {
        m_selection = dragRect(m_mousePos);
        repaintAround();
        return;
    }
    const int w = qMax(1, m_selection.width());
    const int h = qMax(1, m_selection.height());
    int u = (m_pressSelection.left() - m_selection.left()) / w;
    if (u == 0)
        u = (m_pressSelection.top() - m_selection.top()) / h;
    const int a = qAbs(u);
    const QRect band = m_pressSelection.adjusted(-a * w, -a * h, a * w, a * h);
    if (m_selection.intersects(band)) {
        const QPoint travel = m_mousePos - m_pressPos;
        m_axisLock = qAbs(travel.x()) > qAbs(travel.y()) ? 1 : 2;
    }
    if (m_axisLock == 1) {
        setCursor(Qt::SizeHorCursor);
        m_mousePos.setY(m_pressPos.y());
    } else if (m_axisLock == 2) {
        setCursor(Qt::SizeVerCursor);
        m_mousePos.setX(m_pressPos.x());
    } else {
        setCursor(Qt::SizeAllCursor);
    }
    m_selection = dragRect(m_mousePos);
    update();
}

void CaptureFrame::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = eventPos(event);
    if (isInstantRecordMode() && m_frameMode == RecordAreaChosen && m_dragKind == 0 &&
        !m_pressInsideSelection && m_leftPressed) {
        event->accept();
        return;
    }
    if (m_sizeLocker->isLocked() && m_frameMode == Selecting && m_leftPressed) {
        m_selection.moveTopLeft(pos);
        m_selectionAnchor = pos;
        m_pressSelection = m_restoreSelection = m_selection;
        m_pressOffset = m_selection.topLeft() - m_pressPos;
    }
    m_moveDelta += pos - m_mousePos;
    const QPoint previous = m_mousePos;
    m_mousePos = pos;
    switch (m_frameMode) {
    case WaitSelection:
        if (!m_leftPressed) {
            const bool inside = m_selection.contains(m_mousePos);
            if (!inside) {
                if (m_clickDragNotificationCount < 3)
                    showSelectionHint(selectHintText(), 0, -1, 0, true);
                else
                    hideSelectionHint();
            } else if (!m_selection.contains(previous)) {
                if (m_clickDragNotificationCount < 3 && m_hoverPrevAreaNotificationCount < 3) {
                    ++m_hoverPrevAreaNotificationCount;
                    showSelectionHint(tr("Click now to select last used area or hit ESC to cancel"),
                                      0, -1, 0, true);
                }
                writeCounter("hoverPrevAreaNotificationCount", m_hoverPrevAreaNotificationCount);
            }
        } else {
            setMode(Selecting);
            m_selection = QRect(m_mousePos, QSize(1, 1));
            updateSelectionRectangle();
        }
        repaintAround();
        updateCursor();
        event->accept();
        break;
    case Selecting:
        if (m_pressedInIdle) {
            m_pressedInIdle = false;
            refreshControls();
        }
        // Kept current here as well as by the paint: a release may come before the paint.
        updateSelectionRectangle();
        updateCursor();
        repaintAround();
        event->accept();
        break;
    case RecordAreaChosen:
        if (!m_leftPressed && !m_rightPressed)
            hitTest(m_mousePos);
        else if (m_dragKind != 0)
            update();
        event->setAccepted(m_dragKind != 0);
        break;
    case Recording:
        if (Globals::instance()->allowMovingVideorecFrame()) {
            if (!m_leftPressed || m_dragKind != sg::Inside) {
                hitTest(m_mousePos);
                if (m_dragKind >= sg::TopLeft && m_dragKind <= sg::BottomEdge) {
                    setCursor(Qt::SizeAllCursor);
                    if (m_leftPressed)
                        m_dragKind = sg::Inside;
                }
            }
            if (m_leftPressed && m_dragKind == sg::Inside) {
                const QRect moved(m_pressSelection.topLeft() + m_moveDelta, m_selection.size());
                if (!isRectOffScreens(moved)) {
                    m_selection = moved;
                    placeMenus();
                    repaintAround();
                }
            }
        }
        event->ignore();
        break;
    case Editing:
        if (m_drawingMode == NoMode) {
            if (!m_leftPressed) {
                hitTest(m_mousePos);
                if (!m_buttonsVisible)
                    Drawer::mouseMoveEvent(event);
            } else if (m_selectedObject) {
                if (!m_buttonsVisible)
                    Drawer::mouseMoveEvent(event);
            } else if (m_dragKind != 0) {
                dragSelectionInEditing();
            } else if (m_pressInsideSelection && !isOverObject()) {
                m_dragKind = sg::Inside;
                setCursor(Qt::SizeAllCursor);
                dragSelectionInEditing();
            } else if (!m_buttonsVisible) {
                Drawer::mouseMoveEvent(event);
            }
        } else {
            if (!m_leftPressed && !m_rightPressed)
                updateCursor();
            if (!m_buttonsVisible)
                Drawer::mouseMoveEvent(event);
        }
        if (m_drawingMode == PixelatorMode && m_leftPressed)
            updateCursor();
        if (m_drawingMode == NoMode)
            hoverPaintedObject(m_leftPressed ? PainterObjectSharedPtr() : objectAt(m_mousePos));
        event->accept();
        repaintAround();
        break;
    case MovingFrame:
        if (m_leftPressed) {
            if (m_selectedObject) {
                Drawer::mouseMoveEvent(event);
                repaintAround();
            }
            event->accept();
        } else if (!m_rightPressed) {
            hitTest(m_mousePos);
            hoverPaintedObject(objectAt(m_mousePos));
            const int g = uiMetric(10) + uiMetric(9);
            if (!m_selection.adjusted(-g, -g, g, g).contains(m_mousePos))
                setCursor(m_selectedObject ? Qt::SizeAllCursor : Qt::ArrowCursor);
        }
        break;
    default:
        break;
    }
    m_lastPos = pos;
}

void CaptureFrame::finishRegion(bool video)
{
    const auto followUp = [this, video] {
        if (video) {
            update();
            emit instantRecordRequested();
        } else {
            changeModeAfterRegionSelection();
        }
    };
    const int least = uiMetric(11);
    if (m_selection.width() < least || m_selection.height() < least) {
        qDebug() << "selection" << m_selection.size() << "has dimension smaller than" << least;
        m_selection = m_restoreSelection;
        m_sizeLocker->setFrameSize(m_selection.size());
        m_pressedInIdle = false;
        setMode(WaitSelection);
        resetControls();
        if (m_selection.isValid() && m_selection.contains(m_pressPos))
            followUp();
        return;
    }
    if (m_sizeLocker->isLocked() && !video && m_mousePos == m_selection.topLeft()) {
        m_pressedInIdle = false;
        m_dragKind = 0;
        setMode(WaitSelection);
        resetControls();
        return;
    }
    followUp();
}

void CaptureFrame::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = eventPos(event);
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = false;
        const bool video = isInstantRecordMode();
        if (video) {
            m_dragKind = 0;
            m_pressInsideSelection = false;
            const int least = uiMetric(11);
            if (m_selection.width() < least || m_selection.height() < least) {
                m_selection = m_recordRestoreSelection;
                m_sizeLocker->setFrameSize(m_selection.size());
                m_placedMode = Closed;
            }
        }
        switch (m_frameMode) {
        case Recording:
            Drawer::mouseReleaseEvent(event);
            break;
        case WaitSelection:
            if (m_pressInsideSelection && m_selection.contains(m_pressPos) && !m_geometryChanged) {
                if (video)
                    onRecord();
                else
                    changeModeAfterRegionSelection();
            }
            break;
        case Selecting:
            if (!m_pressedInIdle || m_selection.isValid()) {
                finishRegion(video);
            } else {
                m_pressedInIdle = false;
                setMode(WaitSelection);
            }
            break;
        case Editing:
            m_dragKind = 0;
            Drawer::mouseReleaseEvent(event);
            break;
        default:
            break;
        }
        if (m_frameMode != Recording) {
            event->accept();
            update();
            updateCursor();
        }
    } else if (event->button() == Qt::RightButton) {
        m_rightPressed = false;
        if (m_frameMode == Recording) {
            Drawer::mouseReleaseEvent(event);
        } else {
            if (m_frameMode == Editing) {
                m_dragKind = 0;
                Drawer::mouseReleaseEvent(event);
            }
            event->accept();
            update();
            if (m_contextMenu) {
                if (m_drawingMode != NoMode || m_frameMode == WaitSelection || m_selectedObject ||
                    isInstantRecordMode())
                    m_contextMenu->hide();
                else
                    m_contextMenu->popup(event->globalPos() - QPoint(uiMetric(2), uiMetric(2)));
            }
        }
    } else {
        Drawer::mouseReleaseEvent(event);
    }
    if (!m_objectPressed || !m_selectedObject)
        m_previousSelected.reset();
    if (m_selectedObject && m_selectedObject != m_previousSelected) {
        m_previousSelected.reset();
        if (m_selectedObject->movedSinceSelected()) {
            selectPaintedObject({});
            m_objectPressed = false;
        }
    }
    if (m_frameMode == Editing && m_drawingMode != NoMode && m_drawingMode != TextMode &&
        m_ctrlPressed) {
        m_ctrlPressed = false;
        Drawer::updateCursor();
    }
    Q_UNUSED(pos);
}

void CaptureFrame::moveBySelectionKeys(QKeyEvent *event)
{
    QPoint direction;
    switch (event->key()) {
    case Qt::Key_Left:
        direction = QPoint(-1, 0);
        break;
    case Qt::Key_Up:
        direction = QPoint(0, -1);
        break;
    case Qt::Key_Right:
        direction = QPoint(1, 0);
        break;
    case Qt::Key_Down:
        direction = QPoint(0, 1);
        break;
    default:
        return;
    }
    const float dpi = float(logicalDpiX());
    const auto offsetFor = [&](bool ctrlStep) {
        float step = float(uiMetric(1));
        if (m_shiftPressed)
            step = dpi * 2.0f / 2.5f;
        else if (ctrlStep && m_ctrlPressed)
            step = dpi * 0.5f / 2.5f;
        return QPoint(qRound(direction.x() * step), qRound(direction.y() * step));
    };
    const bool textTool = m_drawingMode == TextMode;
    const bool objectHere =
        m_selectedObject && ((m_frameMode == Editing && !textTool) || m_frameMode == MovingFrame);
    if (m_shiftPressed && !(m_selectedObject && m_frameMode != Editing) &&
        !(m_selectedObject && m_frameMode == Editing && (m_drawingMode == NoMode || textTool))) {
        const int delta = (direction.x() > 0 || direction.y() < 0) ? 1 : -1;
        if (m_drawingMode != NoMode) {
            qDebug() << "adjusting tool size" << delta;
            adjustToolsize(delta);
            return;
        }
    }
    if (objectHere) {
        const QPoint offset = offsetFor(m_frameMode != MovingFrame);
        qDebug() << "moving selected object" << offset;
        m_selectedObject->moveBy(offset.x(), offset.y());
        update();
        return;
    }
    if (m_frameMode == RecordAreaChosen || (m_frameMode == Editing && m_drawingMode == NoMode) ||
        (m_selectedObject && m_frameMode == Editing && textTool)) {
        if (m_selectedObject && textTool)
            return; // the text's own cursor keys
        const QPoint offset = offsetFor(true);
        qDebug() << "moving selection" << offset;
        m_selection.translate(offset);
        update();
    }
}

void CaptureFrame::keyPressEvent(QKeyEvent *event)
{
    dismissShareError();
    const bool textSelected =
        m_selectedObject && m_drawingMode == NoMode && m_selectedObject->type() == TextMode;
    if (!textSelected)
        Drawer::keyPressEvent(event);
    else
        m_shiftPressed = event->modifiers().testFlag(Qt::ShiftModifier);
    moveBySelectionKeys(event);
    if (m_shiftPressed && m_frameMode == Selecting) {
        updateSelectionRectangle();
        update();
    }
    if (m_drawingMode == PixelatorMode)
        update();
    actOnOwnKey(event);
}

// Escape and Return reach the overlay through the input hook; while the hook is not
// running they come here, so the overlay can always be left.
void CaptureFrame::actOnOwnKey(QKeyEvent *event)
{
    if (event->isAutoRepeat() || hookRunning())
        return;
    QPointer<CaptureFrame> alive(this);
    if (event->key() == Qt::Key_Escape) {
        onKeyPressed(QStringLiteral("ESC"));
        if (alive)
            onHookActionKey(QStringLiteral("ESC"));
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        onHookActionKey(QStringLiteral("ENTER"));
    }
}

void CaptureFrame::keyReleaseEvent(QKeyEvent *event)
{
    Drawer::keyReleaseEvent(event);
    if (m_drawingMode == PixelatorMode)
        update();
}

void CaptureFrame::onHookCtrlPressed(const QString &key)
{
    if (key != QLatin1String("CTRL") || m_frameMode == WaitSelection)
        return;
    const int g = uiMetric(9) + uiMetric(10);
    if (m_drawingMode != NoMode && m_drawingMode != TextMode &&
        m_selection.adjusted(-g, -g, g, g).contains(m_mousePos) && !m_leftPressed) {
        setMode(MovingFrame);
        hitTest(m_mousePos);
        if (!m_selectedObject && m_dragKind >= sg::TopLeft && m_dragKind <= sg::BottomEdge)
            setCursor(Qt::SizeAllCursor);
    }
}

void CaptureFrame::onHookCtrlReleased(const QString &key)
{
    if (key != QLatin1String("CTRL") || m_frameMode == WaitSelection)
        return;
    if (m_drawingMode != NoMode)
        hitTest(m_mousePos);
    if (m_frameMode == MovingFrame) {
        setMode(Editing);
        hoverPaintedObject({});
        selectPaintedObject({});
        m_objectPressed = false;
        hitTest(m_mousePos);
    }
}

void CaptureFrame::onShiftChanged()
{
    if (m_axisLock == 0)
        return;
    if (m_shiftPressed) {
        if (m_axisLock == 1) {
            if (cursor().shape() != Qt::SizeHorCursor)
                setCursor(Qt::SizeHorCursor);
            m_mousePos.setY(m_pressPos.y());
        } else if (m_axisLock == 2) {
            setCursor(Qt::SizeVerCursor);
            m_mousePos.setX(m_pressPos.x());
        }
        m_selection = dragRect(m_mousePos);
    } else {
        setCursor(Qt::SizeAllCursor);
        m_selection = dragRect(m_lastPos);
    }
    update();
}

void CaptureFrame::onSizeEdited(const QSize &size)
{
    const int minimum = roundUpToEven(uiMetric(10));
    m_selection.setSize(sg::typedSize(m_selection.size(), size, minimum));
    update();
}

bool CaptureFrame::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        if (m_frameMode == MovingFrame && m_ctrlPressed) {
            m_ctrlPressed = false;
            setMode(Editing);
            hoverPaintedObject({});
            selectPaintedObject({});
            m_objectPressed = false;
            hitTest(m_mousePos);
        }
        wheelEvent(static_cast<QWheelEvent *>(event));
        event->accept();
        return true;
    case QEvent::Gesture: {
        if (m_frameMode != Editing || m_drawingMode == NoMode)
            break;
        auto *ge = static_cast<QGestureEvent *>(event);
        if (auto *pinch = static_cast<QPinchGesture *>(ge->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                const qreal f = pinch->scaleFactor();
                adjustToolsize(f > 1.0 ? 1 : -1);
                qDebug() << "pinchTriggered: zoom" << f;
            }
        }
        event->accept();
        return true;
    }
    case QEvent::NativeGesture: {
        if (m_frameMode != Editing || m_drawingMode == NoMode)
            break;
        auto *ne = static_cast<QNativeGestureEvent *>(event);
        if (ne->gestureType() == Qt::ZoomNativeGesture ||
            ne->gestureType() == Qt::SmartZoomNativeGesture) {
            const qreal v = ne->value();
            adjustToolsize(v > 1.0 ? 1 : -1);
            qDebug() << (ne->gestureType() == Qt::ZoomNativeGesture
                             ? "ZoomNativeGesture: zoom"
                             : "SmartZoomNativeGesture: zoom")
                     << v;
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        qDebug("CaptureFrame focus in");
        break;
    case QEvent::FocusOut:
        qDebug("CaptureFrame focus out");
        break;
    case QEvent::Leave:
        unsetCursor();
        return true;
    default:
        break;
    }
    return Drawer::event(event);
}

void CaptureFrame::wheelEvent(QWheelEvent *event)
{
    if (m_frameMode == Recording || (m_frameMode == Editing && m_drawingMode != NoMode))
        Drawer::wheelEvent(event);
}

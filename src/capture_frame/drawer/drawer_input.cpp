// The drawer's mouse, wheel and key handling, and the keys of the global input hook.

#include "capture_frame/drawer/commands/moveobjectcommand.h"
#include "capture_frame/drawer/drawer.h"
#include "capture_frame/drawer/paintedtext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <climits>
#include <cmath>

namespace {

// Pointer positions and object corners are kept within this distance of the origin,
// far beyond any screen, so no offset or size computed from them can overflow.
constexpr qint64 maxCoordinate = 1 << 26;
constexpr qint64 maxObjectCorner = 1 << 28;
// A pasted text longer than this is cut.
constexpr int maxPastedLength = 10000;
// Releases on a text closer together than this select a word, then the whole text.
constexpr qint64 multiClickMs = 500;
// The margin repainted around a pixelated area being drawn.
constexpr int pixelatorRepaintMargin = 32;

int bounded(qint64 v, qint64 limit)
{
    return int(qBound(-limit, v, limit));
}

QPoint eventPoint(const QPointF &p)
{
    const auto half = [](double v) {
        if (!std::isfinite(v))
            return qint64(0);
        return qint64(qBound(double(-maxCoordinate), std::floor(v + 0.5), double(maxCoordinate)));
    };
    return QPoint(int(half(p.x())), int(half(p.y())));
}

PaintedText *asText(const PainterObjectSharedPtr &object)
{
    if (!object || object->type() != Drawer::TextMode)
        return nullptr;
    return static_cast<PaintedText *>(object.get());
}

// The offset with the object's new top-left kept within the corner bound.
QPoint boundedOffset(const QRect &bounds, const QPoint &offset)
{
    const auto axis = [](int from, int by) {
        return int(bounded(qint64(from) + by, maxObjectCorner) - qint64(from));
    };
    return QPoint(axis(bounds.left(), offset.x()), axis(bounds.top(), offset.y()));
}

bool isDrawnWithShift(int mode)
{
    return mode == Drawer::RectangleMode || mode == Drawer::ArrowMode || mode == Drawer::LineMode;
}

} // namespace

void Drawer::takeGrab()
{
    m_startRect = m_selectedObject->boundingRect();
    m_grabOffset = m_startRect.topLeft() - m_pressPos;
}

void Drawer::setCursorShape(Qt::CursorShape shape)
{
    if (cursor().shape() != shape)
        setCursor(shape);
}

QPoint Drawer::lockedOffset(const QPoint &pos, const QRect &bounds)
{
    const QPoint free = m_startRect.topLeft() - bounds.topLeft();
    const QPoint follow = pos + m_grabOffset - bounds.topLeft();
    const qint64 w = m_startRect.width();
    const qint64 h = m_startRect.height();
    qint64 n = w > 0 ? free.x() / w : 0;
    if (n == 0)
        n = h > 0 ? free.y() / h : 0;
    const qint64 k = qAbs(n);
    const qint64 limit = maxObjectCorner * 4;
    const QRect band(QPoint(bounded(m_startRect.left() - k * w, limit),
                            bounded(m_startRect.top() - k * h, limit)),
                     QPoint(bounded(m_startRect.right() + k * w, limit),
                            bounded(m_startRect.bottom() + k * h, limit)));
    if (bounds.intersects(band)) {
        const QPoint travel = pos - m_pressPos;
        m_axisLock = qAbs(travel.y()) < qAbs(travel.x()) ? 1 : 2;
    }
    switch (m_axisLock) {
    case 1:
        setCursorShape(Qt::SizeHorCursor);
        return QPoint(follow.x(), free.y());
    case 2:
        setCursorShape(Qt::SizeVerCursor);
        return QPoint(free.x(), follow.y());
    default:
        return follow;
    }
}

void Drawer::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = eventPoint(event->localPos());
    m_lastPos = pos;
    m_pressPos = pos;
    m_axisLock = 0;
    if (event->button() == Qt::RightButton) {
        m_rightPressed = true;
        if (m_selectedObject)
            selectPaintedObject({});
        else if (m_drawingMode != NoMode)
            setDrawingMode(NoMode);
    } else if (event->button() == Qt::LeftButton) {
        if (!m_selectedObject) {
            m_leftPressed = true;
            selectPaintedObject({});
            const PainterObjectSharedPtr hit = objectAt(pos);
            bool create = true;
            if (hit && m_drawingMode == NoMode) {
                selectPaintedObject(hit);
                m_objectPressed = true;
                takeGrab();
                setCursor(Qt::ClosedHandCursor);
                create = false;
            } else if (hit && m_drawingMode == TextMode && asText(hit)) {
                selectPaintedObject(hit);
                m_objectPressed = true;
                asText(hit)->setCursorFromPoint(pos, false);
                m_textEditing = true;
                create = false;
            }
            if (create && m_drawingMode != NoMode)
                createPaintedObject();
        } else if (m_selectedObject->contains(pos)) {
            m_objectPressed = true;
            // A text is dragged with Ctrl held: its drag starts here too.
            takeGrab();
            if (PaintedText *text = asText(m_selectedObject)) {
                if (m_textEditing)
                    text->setCursorFromPoint(pos, m_shiftPressed);
            } else {
                setCursor(Qt::ClosedHandCursor);
            }
        } else if (m_drawingMode == TextMode) {
            const PainterObjectSharedPtr hit = objectAt(pos);
            if (PaintedText *text = asText(hit)) {
                selectPaintedObject(hit);
                m_objectPressed = true;
                text->setCursorFromPoint(pos, m_shiftPressed);
            } else {
                createPaintedObject();
            }
        } else {
            const PainterObjectSharedPtr hit = objectAt(pos);
            if (hit)
                m_objectPressed = true;
            else if (m_drawingMode == NoMode)
                setCursor(Qt::SizeAllCursor);
            setDrawingMode(NoMode);
            selectPaintedObject(hit);
            if (hit) {
                takeGrab();
                if (asText(hit))
                    setCursor(Qt::ClosedHandCursor);
            }
        }
    }
    update();
    event->accept();
}

void Drawer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = eventPoint(event->localPos());
    if (!m_leftPressed) {
        m_lastPos = pos;
        return;
    }
    PaintedText *text = asText(m_selectedObject);
    if (!m_selectedObject) {
        if (m_drawingMode != NoMode && !m_paintedObjects.isEmpty()) {
            const PainterObjectSharedPtr drawn = m_paintedObjects.last();
            if (m_shiftPressed && !drawn->isEmpty())
                drawn->setEndPointConstrained(pos);
            else
                drawn->setEndPoint(pos);
            if (drawn->type() == PixelatorMode) {
                const int m = pixelatorRepaintMargin;
                update(drawn->boundingRect().adjusted(-m, -m, m, m));
            } else {
                update();
            }
        }
    } else if (text && !m_ctrlPressed && m_textEditing) {
        text->setCursorFromPoint(pos, true);
        update();
    } else {
        const QRect bounds = m_selectedObject->boundingRect();
        QPoint offset;
        if (m_shiftPressed) {
            offset = lockedOffset(pos, bounds);
        } else if (cursor().shape() == Qt::ClosedHandCursor) {
            offset = pos - m_lastPos;
        } else {
            offset = pos + m_grabOffset - bounds.topLeft();
            setCursor(Qt::ClosedHandCursor);
        }
        offset = boundedOffset(bounds, offset);
        m_undoStack.push(new MoveObjectCommand(this, m_selectedObject, offset.x(), offset.y()));
    }
    event->accept();
    m_lastPos = pos;
}

void Drawer::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = eventPoint(event->localPos());
    if (event->button() == Qt::RightButton) {
        m_rightPressed = false;
    } else if (event->button() == Qt::LeftButton) {
        m_leftPressed = false;
        PaintedText *text = asText(m_selectedObject);
        if (!m_selectedObject) {
            if (m_drawingMode != TextMode) {
                selectPaintedObject({});
                const Qt::CursorShape shape = cursor().shape();
                if (m_drawingMode == NoMode &&
                    (shape == Qt::SizeVerCursor || shape == Qt::SizeHorCursor))
                    setCursor(Qt::ArrowCursor);
            }
        } else if (text && text->contains(pos)) {
            const qint64 t = now();
            if (m_clickStart < 0) {
                m_clickStart = t;
            } else {
                const qint64 elapsed = t - m_clickStart;
                if (m_lastClickInterval + elapsed < multiClickMs) {
                    text->moveCursor(INT_MIN, false, false);
                    text->moveCursor(INT_MAX, true, false);
                } else if (elapsed < multiClickMs) {
                    text->setCursorFromPoint(pos, false);
                    text->selectWord();
                }
                m_lastClickInterval = elapsed;
                m_clickStart = t;
            }
            if (!m_textEditing)
                text->setCursorFromPoint(pos, false);
            m_textEditing = true;
        }
    }
    updateCursor();
}

void Drawer::wheelEvent(QWheelEvent *event)
{
    adjustToolsize(event->angleDelta().y() > 0 ? 1 : -1);
}

void Drawer::applyModifiers(Qt::KeyboardModifiers modifiers, bool *shiftChanged)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    *shiftChanged = shift != m_shiftPressed;
    m_shiftPressed = shift;
    m_ctrlPressed = modifiers.testFlag(Qt::ControlModifier);
}

// One key on the text being edited; true when the key ends the handling.
bool Drawer::editTextKey(QKeyEvent *event)
{
    PaintedText *text = asText(m_selectedObject);
    QClipboard *clipboard = QGuiApplication::clipboard();
    const int key = event->key();
    if (event->matches(QKeySequence::Paste)) {
        text->insertText(clipboard->text().left(maxPastedLength));
    } else if (event->matches(QKeySequence::Copy)) {
        clipboard->setText(text->selectedText());
    } else if (event->matches(QKeySequence::Cut)) {
        clipboard->setText(text->selectedText());
        text->insertText(QString());
    } else if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        selectPaintedObject({});
    } else if (key == Qt::Key_Backspace) {
        if (m_ctrlPressed)
            text->moveCursor(-1, true, true);
        text->backspace();
    } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
        text->moveCursor(key == Qt::Key_Left ? -1 : 1, m_shiftPressed, m_ctrlPressed);
    } else if (key == Qt::Key_Home || key == Qt::Key_End) {
        text->moveCursor(key == Qt::Key_Home ? INT_MIN : INT_MAX, m_shiftPressed, false);
    } else if (key == Qt::Key_A && m_ctrlPressed) {
        text->moveCursor(INT_MIN, false, false);
        text->moveCursor(INT_MAX, true, false);
    } else if (key == Qt::Key_Delete) {
        text->deleteForward(m_ctrlPressed);
        update();
        return true;
    } else if (!event->text().isEmpty() && key != Qt::Key_Escape) {
        text->insertText(event->text());
    }
    update();
    return false;
}

void Drawer::keyPressEvent(QKeyEvent *event)
{
    bool shiftChanged = false;
    applyModifiers(event->modifiers(), &shiftChanged);
    if (asText(m_selectedObject)) {
        m_textEditing = true;
        if (editTextKey(event))
            return;
    } else if (event->key() == Qt::Key_Delete && !m_shiftPressed && !m_ctrlPressed &&
               m_selectedObject) {
        deleteObject(m_selectedObject);
        selectPaintedObject({});
        update();
    }
    if (!shiftChanged || !m_leftPressed)
        return;
    if (!m_selectedObject) {
        if (m_shiftPressed && isDrawnWithShift(m_drawingMode) && !m_paintedObjects.isEmpty()) {
            m_paintedObjects.last()->setEndPointConstrained(m_lastPos);
            update();
        }
        emit shiftKeyChanged();
    } else if (!asText(m_selectedObject) && !m_textEditing) {
        const QRect bounds = m_selectedObject->boundingRect();
        const QPoint offset = boundedOffset(bounds, lockedOffset(m_lastPos, bounds));
        m_undoStack.push(new MoveObjectCommand(this, m_selectedObject, offset.x(), offset.y()));
    }
}

void Drawer::keyReleaseEvent(QKeyEvent *event)
{
    bool shiftChanged = false;
    applyModifiers(event->modifiers(), &shiftChanged);
    if (!shiftChanged || !m_leftPressed)
        return;
    if (!m_selectedObject) {
        if (!m_shiftPressed && isDrawnWithShift(m_drawingMode) && !m_paintedObjects.isEmpty()) {
            m_paintedObjects.last()->setEndPoint(m_lastPos);
            update();
        }
        emit shiftKeyChanged();
    } else if (!m_textEditing) {
        setCursor(Qt::ClosedHandCursor);
        const QRect bounds = m_selectedObject->boundingRect();
        const QPoint offset = boundedOffset(bounds, m_lastPos + m_grabOffset - bounds.topLeft());
        m_undoStack.push(new MoveObjectCommand(this, m_selectedObject, offset.x(), offset.y()));
    }
}

// The hook's key names are compared without regard to case ("SPACE" is "Space").
void Drawer::onHookKeyPressed(const QString &key)
{
    if (key.compare(QLatin1String("CTRL"), Qt::CaseInsensitive) == 0)
        m_ctrlPressed = true;
    const bool shiftDelete =
        key.contains(QLatin1String("SHIFT+KEYPAD_DELETE"), Qt::CaseInsensitive) ||
        key.contains(QLatin1String("SHIFT+DEL"), Qt::CaseInsensitive);
    if (shiftDelete && asText(m_selectedObject)) {
        deleteObject(m_selectedObject);
        selectPaintedObject({});
        update();
    }
}

void Drawer::onHookKeyReleased(const QString &key)
{
    if (key.compare(QLatin1String("CTRL"), Qt::CaseInsensitive) == 0)
        m_ctrlPressed = false;
    if (key.compare(QLatin1String("SPACE"), Qt::CaseInsensitive) == 0 && m_drawingMode != NoMode &&
        m_drawingMode != TextMode && m_leftPressed)
        createPaintedObject();
}

#include "capture_frame/drawer/drawer.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/drawer/arrow.h"
#include "capture_frame/drawer/coloredrectangle.h"
#include "capture_frame/drawer/commands/addcommand.h"
#include "capture_frame/drawer/commands/changedrawingmodecommand.h"
#include "capture_frame/drawer/commands/deletecommand.h"
#include "capture_frame/drawer/line.h"
#include "capture_frame/drawer/paintedtext.h"
#include "capture_frame/drawer/polyline.h"
#include "settings/settings.h"
#include "tracking/keymouseeventstracker.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <cmath>

namespace {

// The side of the cursor decoration at the base font.
constexpr int cursorSide = 32;

int clampWidth(int value, int low, int high)
{
    return qMax(qMin(value, high), low);
}

qint64 steadyNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

Settings *settings()
{
    return Globals::instance()->settings();
}

} // namespace

Drawer::Drawer(QWidget *parent)
    : QWidget(parent), m_minLineWidth(uiMetric(1)), m_maxLineWidth(uiMetric(25)),
      m_clock(&steadyNow)
{
    qRegisterMetaType<Drawer::DrawingMode>();
    connect(this, &Drawer::changed, this, [this] { selectPaintedObject({}); });
    connect(this, &Drawer::changed, this, &Drawer::updateCursor);
    updateTools();
    KeyMouseEventsTracker *hook = KeyMouseEventsTracker::instance();
    connect(hook, &KeyMouseEventsTracker::keyPressed, this, &Drawer::onHookKeyPressed);
    connect(hook, &KeyMouseEventsTracker::keyReleased, this, &Drawer::onHookKeyReleased);
}

Drawer::~Drawer() = default;

void Drawer::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(&steadyNow);
}

qint64 Drawer::now() const
{
    return m_clock();
}

void Drawer::setDrawingMode(const DrawingMode &mode)
{
    if (mode == m_drawingMode)
        return;
    m_drawingMode = mode;
    emit changed();
    emit drawingModeChanged();
}

void Drawer::setRectangleColor(const QColor &color)
{
    if (color == m_rectangleColor)
        return;
    m_rectangleColor = color;
    settings()->setRectangleColor(color);
    emit rectangleColorChanged(color);
    emit changed();
}

// The width and size signals carry the stored value: whoever passes them on to the
// settings must never keep a value the drawer refused.
void Drawer::setRectangleLineWidth(int width)
{
    if (width == m_rectangleLineWidth)
        return;
    m_rectangleLineWidth = clampWidth(width, m_minLineWidth, m_maxLineWidth);
    settings()->setRectangleLineWidth(m_rectangleLineWidth);
    emit rectangleLineWidthChanged(m_rectangleLineWidth);
    emit changed();
}

void Drawer::setArrowColor(const QColor &color)
{
    if (color == m_arrowColor)
        return;
    m_arrowColor = color;
    settings()->setArrowColor(color);
    emit arrowColorChanged(color);
    emit changed();
}

void Drawer::setArrowLineWidth(int width)
{
    if (width == m_arrowLineWidth)
        return;
    m_arrowLineWidth = clampWidth(width, m_minLineWidth, 3 * m_maxLineWidth);
    // An arrow being drawn follows the width.
    if (!m_paintedObjects.isEmpty() && m_leftPressed)
        m_paintedObjects.last()->setLineWidth(m_arrowLineWidth);
    settings()->setArrowLineWidth(m_arrowLineWidth);
    emit arrowLineWidthChanged(m_arrowLineWidth);
    emit changed();
}

void Drawer::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    settings()->setTextColor(color);
    emit textColorChanged(color);
    emit changed();
}

void Drawer::setTextSize(int size)
{
    if (size == m_textSize)
        return;
    m_textSize = clampWidth(size, m_minTextSize, m_maxTextSize);
    settings()->setTextSize(m_textSize);
    emit textSizeChanged(m_textSize);
}

void Drawer::setLineColor(const QColor &color)
{
    if (color == m_lineColor)
        return;
    m_lineColor = color;
    settings()->setLineColor(color);
    emit lineColorChanged(color);
    emit changed();
}

void Drawer::setLineWidth(int width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = clampWidth(width, m_minLineWidth, m_maxLineWidth);
    settings()->setLineWidth(m_lineWidth);
    emit lineWidthChanged(m_lineWidth);
    emit changed();
}

void Drawer::setPolylineColor(const QColor &color)
{
    if (color == m_polylineColor)
        return;
    m_polylineColor = color;
    settings()->setPolylineColor(color);
    emit polylineColorChanged(color);
    emit changed();
}

void Drawer::setPolylineWidth(int width)
{
    if (width == m_polylineWidth)
        return;
    m_polylineWidth = clampWidth(width, m_minLineWidth, m_maxLineWidth);
    settings()->setPolylineWidth(m_polylineWidth);
    emit polylineWidthChanged(m_polylineWidth);
    emit changed();
}

PainterObjectSharedPtr Drawer::objectAt(const QPoint &point) const
{
    for (int i = m_paintedObjects.size() - 1; i >= 0; --i) {
        const PainterObjectSharedPtr &o = m_paintedObjects.at(i);
        if (o->type() != PixelatorMode && o->contains(point))
            return o;
    }
    for (int i = m_paintedObjects.size() - 1; i >= 0; --i) {
        const PainterObjectSharedPtr &o = m_paintedObjects.at(i);
        if (o->type() == PixelatorMode && o->contains(point))
            return o;
    }
    return {};
}

bool Drawer::isOverObject() const
{
    for (int i = m_paintedObjects.size() - 1; i >= 0; --i) {
        if (m_paintedObjects.at(i)->contains(m_lastPos))
            return true;
    }
    return false;
}

void Drawer::removeLastObject()
{
    if (m_paintedObjects.isEmpty())
        return;
    m_paintedObjects.removeLast();
    emit changed();
}

void Drawer::deleteObject(PainterObjectSharedPtr object)
{
    m_undoStack.push(new DeleteCommand(this, std::move(object)));
}

QRect Drawer::cursorRectAround(const QPoint &point, double scale) const
{
    const int side = qRound(cursorSide * scale);
    const int half = int(cursorSide * scale) / 2;
    return QRect(point.x() - half, point.y() - half, side, side);
}

void Drawer::paintObjects(QPainter *painter)
{
    painter->save();
    for (const PainterObjectSharedPtr &o : qAsConst(m_paintedObjects)) {
        if (o->type() == PixelatorMode)
            o->paint(painter);
    }
    for (const PainterObjectSharedPtr &o : qAsConst(m_paintedObjects)) {
        if (o->type() != PixelatorMode)
            o->paint(painter);
    }
    painter->restore();
}

QPixmap Drawer::toolCursorPixmap() const
{
    double r = 0;
    QColor color;
    switch (m_drawingMode) {
    case RectangleMode:
        r = m_rectangleLineWidth * 0.5;
        color = m_rectangleColor;
        break;
    case ArrowMode:
        r = m_arrowLineWidth * 0.5;
        color = m_arrowColor;
        break;
    case LineMode:
        r = m_lineWidth * 0.5;
        color = m_lineColor;
        break;
    case PolylineMode:
        r = m_polylineWidth * 0.5;
        color = m_polylineColor;
        break;
    default:
        break;
    }
    const int side = uiMetric(3 * cursorSide);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double c = side / 2.0;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::transparent);
    p.drawEllipse(QPointF(c, c), r + 0.75, r + 0.75);
    p.setPen(QPen(QBrush(color), 2 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPoint(QPoint(int(c), int(c)));
    return pixmap;
}

void Drawer::updateCursor()
{
    const bool textTool = m_drawingMode == TextMode;
    if (textTool && !m_ctrlPressed) {
        setCursor(Qt::IBeamCursor);
    } else if (textTool && m_ctrlPressed && m_frameMode != 5) {
        setCursor(QCursor(toolCursorPixmap(), -1, -1));
    } else if (m_drawingMode == NoMode || (m_ctrlPressed && m_frameMode == 5)) {
        if (isOverObject())
            setCursor(m_leftPressed ? Qt::ClosedHandCursor : Qt::PointingHandCursor);
    } else if (m_drawingMode == PixelatorMode) {
        setCursor(Qt::CrossCursor);
    } else if (m_drawingMode == ArrowMode && m_leftPressed) {
        setCursor(Qt::BlankCursor);
    } else {
        setCursor(QCursor(toolCursorPixmap(), -1, -1));
    }
}

void Drawer::createPaintedObject()
{
    PainterObjectSharedPtr object;
    switch (m_drawingMode) {
    case RectangleMode:
        object = std::make_shared<ColoredRectangle>(QRect(m_lastPos, m_lastPos), m_rectangleColor,
                                                    m_rectangleLineWidth);
        break;
    case ArrowMode:
        object = std::make_shared<Arrow>(m_lastPos, m_lastPos, m_arrowColor, m_arrowLineWidth);
        break;
    case TextMode:
        object = std::make_shared<PaintedText>(m_lastPos, QString(), m_textSize, m_textColor);
        selectPaintedObject(object);
        break;
    case LineMode:
        object = std::make_shared<Line>(m_lastPos, m_lastPos, m_lineColor, m_lineWidth);
        break;
    case PolylineMode:
        object = std::make_shared<Polyline>(m_lastPos, m_lastPos, m_polylineColor, m_polylineWidth);
        break;
    default:
        return;
    }
    connect(object.get(), &PaintedObject::requestRepaint, this, qOverload<>(&QWidget::update));
    m_undoStack.push(new AddCommand(this, object));
    emit newPaintedObject();
}

void Drawer::reset()
{
    setDrawingMode(NoMode);
    selectPaintedObject({});
    m_paintedObjects.clear();
    m_undoStack.clear();
    releaseKeyboard();
}

void Drawer::changeDrawingMode(Drawer::DrawingMode drawingMode)
{
    m_undoStack.push(new ChangeDrawingModeCommand(this, m_drawingMode, drawingMode));
}

void Drawer::adjustToolsize(int ds)
{
    switch (m_drawingMode) {
    case RectangleMode:
        setRectangleLineWidth(m_rectangleLineWidth + ds);
        break;
    case ArrowMode:
        setArrowLineWidth(m_arrowLineWidth + ds);
        break;
    case TextMode:
        setTextSize(m_textSize + ds);
        if (m_selectedObject && m_selectedObject->type() == TextMode)
            static_cast<PaintedText *>(m_selectedObject.get())->setFontSize(m_textSize);
        break;
    case LineMode:
        setLineWidth(m_lineWidth + ds);
        break;
    case PolylineMode:
        setPolylineWidth(m_polylineWidth + ds);
        break;
    default:
        break;
    }
    updateCursor();
}

void Drawer::selectPaintedObject(PainterObjectSharedPtr object)
{
    if (m_selectedObject)
        m_selectedObject->setSelected(false);
    if (!object) {
        m_textEditing = false;
    } else {
        object->setSelected(true);
        if (object->type() == TextMode) {
            if (m_ctrlPressed || !m_leftPressed) {
                m_textEditing = false;
            } else {
                setDrawingMode(TextMode);
                grabKeyboard();
            }
        }
    }
    m_selectedObject = std::move(object);
    update();
    emit selectedObjectChanged();
}

void Drawer::hoverPaintedObject(PainterObjectSharedPtr object)
{
    if (m_hoveredObject)
        m_hoveredObject->setHovered(false);
    if (m_selectedObject)
        m_selectedObject->setHovered(false);
    if (object)
        object->setHovered(true);
    m_hoveredObject = std::move(object);
    update();
}

void Drawer::updateTools()
{
    Settings *s = settings();
    setRectangleColor(s->rectangleColor());
    setRectangleLineWidth(s->rectangleLineWidth());
    setArrowColor(s->arrowColor());
    setArrowLineWidth(s->arrowLineWidth());
    setTextColor(s->textColor());
    setTextSize(s->textSize());
    setLineColor(s->lineColor());
    setLineWidth(s->lineWidth());
    setPolylineColor(s->polylineColor());
    setPolylineWidth(s->polylineWidth());
}

void Drawer::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintObjects(&painter);
    event->accept();
}

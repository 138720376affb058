// The overlay's painting and cursors.

#include "app/globals.h"
#include "app/uimetrics.h"
#include "capture_frame/captureframe.h"
#include "capture_frame/inputframesizelocker.h"
#include "widgets/styledwidget.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

constexpr int dimAlpha = 100;
constexpr int hoveredAreaAlpha = 66;
constexpr int labelAlpha = 155;
const QPoint labelOffset(25, -25);
const QColor recordingFrameColour(0x1d, 0x9d, 0x22);
constexpr int crosshairSide = 32;

QString clickAndDragText()
{
    return CaptureFrame::tr("Click and drag to select area");
}

} // namespace

void CaptureFrame::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintObjects(&painter);
    event->accept();
    if (m_firstPaintPending && event->region().contains(rect())) {
        // Showing the overlay and its controls asked for whole repaints later. This pass
        // paints them all: a second one would only upload the screen again, and wait for
        // the X server to take this one first.
        m_firstPaintPending = false;
        QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
        for (QWidget *child : findChildren<QWidget *>()) {
            // Menus and other windows of their own paint apart.
            if (child->window() == this)
                QCoreApplication::removePostedEvents(child, QEvent::UpdateLater);
        }
    }
    if (!isInstantRecordMode() || m_frameMode == Recording)
        emit framePainted(m_selection);
}

void CaptureFrame::paintObjects(QPainter *painter)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->save();
    if (isInstantRecordMode() || m_frameMode == Recording) {
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
        painter->fillRect(rect(), Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // A failed grab or a desktop that grew since: what the grab leaves is black.
        const QSize grabbed =
            (QSizeF(m_background.size()) / m_background.devicePixelRatioF()).toSize();
        if (grabbed != size())
            painter->fillRect(rect(), Qt::black);
        painter->drawPixmap(m_backgroundOffset, m_background);
    }
    paintShade(painter);
    if (m_frameMode == WaitSelection || m_frameMode == Selecting)
        paintSelectionFrame(painter);
    paintModeOverlay(painter);
    if (m_frameMode != Recording) {
        Drawer::paintObjects(painter);
        const bool handles = (m_frameMode == Editing && m_drawingMode == NoMode) ||
                             m_frameMode == RecordAreaChosen || m_frameMode == MovingFrame;
        if (handles) {
            if (!m_capturingToCache) {
                placeSizeLocker();
                paintHandles(painter);
            }
            painter->restore();
            m_previousMousePos = m_mousePos;
            return;
        }
        if (m_frameMode == Editing)
            paintSelectionFrame(painter);
    }
    if (m_frameMode == WaitSelection) {
        placeSizeLocker();
        if (!m_galleryStrip || !m_galleryStrip->isVisible())
            paintCursorLabel(painter, m_mousePos + labelOffset, clickAndDragText(), 1.0);
    } else if (m_sizeLocker->isVisible()) {
        if (!(m_frameMode == Selecting && m_drawingMode == NoMode))
            m_sizeLocker->hide();
    } else if (m_sizeLocker->isLocked()) {
        m_selection.setSize(Globals::instance()->lockedFrameSize());
    }
    painter->restore();
    m_previousMousePos = m_mousePos;
}

void CaptureFrame::paintShade(QPainter *painter)
{
    if (m_frameMode == Recording)
        return;
    paintDimming(painter);
    if (m_frameMode != WaitSelection)
        return;
    const int alpha = m_selection.contains(m_mousePos) ? hoveredAreaAlpha : dimAlpha;
    painter->fillRect(m_selection, QColor(0, 0, 0, alpha));
}

void CaptureFrame::paintDimming(QPainter *painter)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, dimAlpha));
    const QRect f = frameRect();
    const int w = width();
    const int h = height();
    if (!m_selection.isValid()) {
        painter->drawRect(rect());
        painter->restore();
        return;
    }
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawRect(QRect(QPoint(0, 0), QPoint(w - 1, f.top() - 1)));
    painter->drawRect(QRect(QPoint(0, f.bottom() + 1), QPoint(w - 1, h - 1)));
    painter->drawRect(QRect(QPoint(0, f.top()), QPoint(f.left() - 1, f.bottom())));
    painter->drawRect(QRect(QPoint(f.right() + 1, f.top()), QPoint(w - 1, f.bottom())));
    painter->restore();
}

void CaptureFrame::paintSelectionFrame(QPainter *painter)
{
    if (!m_selection.isValid())
        return;
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QPen pen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter->setPen(pen);
    const QRectF s(m_selection);
    painter->drawRect(QRectF(s.left() - 0.5, s.top() - 0.5, s.width() + 1, s.height() + 1));
    pen.setColor(Qt::black);
    painter->setPen(pen);
    painter->drawRect(QRectF(s.left() - 1.5, s.top() - 1.5, s.width() + 3, s.height() + 3));
    painter->restore();
}

void CaptureFrame::paintHandles(QPainter *painter)
{
    paintSelectionFrame(painter);
    const int s = uiMetric(9);
    const QRect f = frameRect();
    const int cx = (f.left() + f.right()) / 2;
    const int cy = (f.top() + f.bottom()) / 2;
    const QPoint centres[] = {f.topLeft(),          f.topRight(),         f.bottomLeft(),
                              f.bottomRight(),      QPoint(cx, f.top()),  QPoint(cx, f.bottom()),
                              QPoint(f.left(), cy), QPoint(f.right(), cy)};
    painter->save();
    painter->setPen(QPen(Qt::white, 0.87, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::black);
    for (const QPoint &c : centres)
        painter->drawRect(QRect(c.x() - (s - 1) / 2, c.y() - (s - 1) / 2, s, s));
    painter->restore();
}

void CaptureFrame::paintModeOverlay(QPainter *painter)
{
    switch (m_frameMode) {
    case Selecting:
        updateSelectionRectangle();
        placeSizeLocker();
        break;
    case RecordAreaChosen:
    case MovingFrame:
        if (m_dragKind != 0 && m_leftPressed)
            m_selection = dragRect(m_mousePos);
        break;
    case Recording: {
        painter->save();
        painter->setPen(QPen(recordingFrameColour, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(frameRect());
        painter->restore();
        break;
    }
    default:
        break;
    }
}

QRect CaptureFrame::cursorLabelRect(const QPoint &at, const QString &text, double scale) const
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(qMax(1, int(scale * uiMetric(15))));
    const QRect textRect(at, QFontMetrics(font).boundingRect(text).size());
    return textRect.adjusted(0, 0, 10, 2);
}

void CaptureFrame::paintCursorLabel(QPainter *painter, const QPoint &at, const QString &text,
                                    double scale) const
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(qMax(1, int(scale * uiMetric(15))));
    const QRect textRect(at, QFontMetrics(font).boundingRect(text).size());
    const QRect box = textRect.adjusted(0, 0, 10, 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, labelAlpha));
    painter->drawRoundedRect(box, uiMetric(3), uiMetric(3));
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(textRect.translated(5, 1), Qt::AlignCenter, text);
    painter->restore();
}

QRect CaptureFrame::cursorRectAround(const QPoint &point, double scale) const
{
    const QRect square = Drawer::cursorRectAround(point, scale);
    if (m_frameMode != WaitSelection)
        return square;
    const QPoint at =
        point + QPoint(qRound(labelOffset.x() * scale), qRound(labelOffset.y() * scale));
    return square.united(cursorLabelRect(at, clickAndDragText(), scale));
}

QCursor CaptureFrame::crosshairCursor() const
{
    const QRect square = Drawer::cursorRectAround(m_mousePos, 1.0);
    QPixmap shape(crosshairSide, crosshairSide);
    shape.fill(Qt::black);
    QPointF centre(crosshairSide / 2.0, crosshairSide / 2.0);
    if (m_frameMode == Selecting && m_selection.isValid()) {
        // The cross leans towards the corner of the selection nearest the cursor.
        const QPoint corners[] = {m_selection.topLeft(), m_selection.topRight(),
                                  m_selection.bottomRight(), m_selection.bottomLeft()};
        const QPointF lean[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        int best = 0;
        qint64 bestDistance = -1;
        for (int i = 0; i < 4; ++i) {
            const QPoint d = corners[i] - m_mousePos;
            const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        centre += 2 * lean[best];
    }
    {
        QPainter p(&shape);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(QPointF(centre.x() - crosshairSide / 2.0, centre.y()),
                   QPointF(centre.x() + crosshairSide / 2.0, centre.y()));
        p.drawLine(QPointF(centre.x(), centre.y() - crosshairSide / 2.0),
                   QPointF(centre.x(), centre.y() + crosshairSide / 2.0));
    }
    const QBitmap mask = shape.createMaskFromColor(Qt::black);
    // The desktop under the cursor, shown through the cross and inverted.
    QPixmap under(crosshairSide, crosshairSide);
    under.fill(Qt::transparent);
    {
        QPainter p(&under);
        p.setClipRegion(QRegion(mask));
        const double r = m_background.devicePixelRatioF();
        const QRectF from(square.x() * r, square.y() * r, square.width() * r, square.height() * r);
        p.drawPixmap(QRectF(0, 0, crosshairSide, crosshairSide), m_background, from);
        // Where the grab has nothing, the cross is still drawn.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.fillRect(QRect(0, 0, crosshairSide, crosshairSide), Qt::black);
    }
    QImage image = under.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                line[x] =
                    qRgba(255 - qRed(line[x]), 255 - qGreen(line[x]), 255 - qBlue(line[x]), 255);
        }
    }
    return QCursor(QPixmap::fromImage(image), crosshairSide / 2, crosshairSide / 2);
}

void CaptureFrame::updateCursor()
{
    const auto arrowOutside = [this] {
        Drawer::updateCursor();
        if (m_drawingMode == NoMode && !m_selection.contains(m_mousePos) && !isOverObject())
            setCursor(Qt::ArrowCursor);
    };
    switch (m_frameMode) {
    case WaitSelection:
    case Selecting:
        setCursor(crosshairCursor());
        break;
    case Recording:
        setCursor(Qt::ArrowCursor);
        break;
    case Editing:
        if (m_drawingMode == PixelatorMode && !m_ctrlPressed)
            setCursor(crosshairCursor());
        else
            arrowOutside();
        break;
    case MovingFrame:
        Drawer::updateCursor();
        break;
    default:
        arrowOutside();
        break;
    }
}

// The region selector's picture: dimming around the rectangle, its border, handles and
// labels, and its cursor.
#include "capture_frame/selectframe.h"

#include "app/uimetrics.h"

#include <QDebug>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace {
const QString hintText = QStringLiteral("Click and drag to select area");

QFont labelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(uiMetric(15));
    return font;
}

void paintBorder(QPainter *painter, const QRect &frame)
{
    painter->setBrush(Qt::NoBrush);
    QPen pen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter->setPen(pen);
    painter->drawRect(
        QRectF(frame.left() - 0.5, frame.top() - 0.5, frame.width() + 1, frame.height() + 1));
    pen.setColor(Qt::black);
    painter->setPen(pen);
    painter->drawRect(
        QRectF(frame.left() - 1.5, frame.top() - 1.5, frame.width() + 3, frame.height() + 3));
}
} // namespace

QRect SelectFrame::labelBox(const QPoint &topLeft, const QString &text) const
{
    const QRect bounds = QFontMetrics(labelFont()).boundingRect(text);
    return QRect(topLeft, QSize(bounds.width() + 10, bounds.height() + 2));
}

void SelectFrame::paintLabel(QPainter *painter, const QPoint &topLeft, const QString &text) const
{
    const QRect box = labelBox(topLeft, text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 155));
    const int radius = uiMetric(3);
    painter->drawRoundedRect(box, radius, radius);
    painter->setFont(labelFont());
    painter->setPen(Qt::white);
    painter->drawText(QRect(box.topLeft() + QPoint(5, 1), box.size() - QSize(10, 2)),
                      Qt::AlignCenter, text);
    painter->restore();
}

QRect SelectFrame::cursorRectAround(const QPoint &point, double scale) const
{
    const QRect square = Drawer::cursorRectAround(point, scale);
    if (m_mode != Idle)
        return square;
    const QPoint at = point + QPoint(qRound(25 * scale), qRound(-25 * scale));
    return square.united(labelBox(at, hintText));
}

QImage SelectFrame::imageDisplay()
{
    qDebug() << "SelectFrame::imageDisplay()" << size();
    QPixmap picture(size());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paintObjects(&painter);
    painter.end();
    return picture.toImage();
}

void SelectFrame::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintObjects(&painter);
    event->accept();
}

void SelectFrame::paintObjects(QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_instantMode == 2) {
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
        painter->fillRect(rect(), Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        if (size() != m_background.size())
            painter->fillRect(rect(), Qt::black);
        painter->drawPixmap(0, 0, m_background);
    }

    const QRect frame = frameRect();
    const QColor dim(0, 0, 0, 100);
    painter->setPen(Qt::NoPen);
    painter->setBrush(dim);
    painter->drawRect(QRect(0, 0, width(), frame.top()));
    painter->drawRect(QRect(0, frame.bottom() + 1, width(), height() - frame.bottom() - 1));
    painter->drawRect(QRect(0, frame.top(), frame.left(), frame.height()));
    painter->drawRect(
        QRect(frame.right() + 1, frame.top(), width() - frame.right() - 1, frame.height()));
    if (m_mode == Idle)
        painter->fillRect(m_selection,
                          QColor(0, 0, 0, m_selection.contains(m_pointerPos) ? 66 : 100));

    if (m_mode == Idle || m_mode == Selecting)
        paintBorder(painter, frame);
    const QString sizeText =
        QStringLiteral("%1 x %2").arg(m_selection.width()).arg(m_selection.height());
    const auto sizeLabelAt = [&] {
        const QRect box = labelBox(QPoint(), sizeText);
        return QPoint(m_selection.left() - 3, m_selection.top() - box.height() - 6);
    };
    if (m_mode == Selecting) {
        updateSelectionRectangle();
        paintLabel(painter, sizeLabelAt(),
                   QStringLiteral("%1 x %2").arg(m_selection.width()).arg(m_selection.height()));
    }
    Drawer::paintObjects(painter);
    if (m_mode == Adjusting) {
        paintLabel(painter, sizeLabelAt(), sizeText);
        paintBorder(painter, frame);
        const QRect f = frameRect();
        const int cx = qRound((f.left() + f.right()) / 2.0);
        const int cy = qRound((f.top() + f.bottom()) / 2.0);
        const QPoint points[] = {f.topLeft(),         f.topRight(),          f.bottomLeft(),
                                 f.bottomRight(),     QPoint(f.left(), cy),  QPoint(f.right(), cy),
                                 QPoint(cx, f.top()), QPoint(cx, f.bottom())};
        painter->setBrush(Qt::black);
        painter->setPen(QPen(Qt::white, 0.87, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        for (const QPoint &p : points)
            painter->drawRect(QRect(p - QPoint(4, 4), p + QPoint(4, 4)));
    }
    if (m_mode == Idle) {
        paintLabel(painter, sizeLabelAt(), sizeText);
        paintLabel(painter, m_pointerPos + QPoint(25, -25), hintText);
    }
    m_pointerAtLastPaint = m_pointerPos;
    painter->restore();
}

void SelectFrame::updateCursor()
{
    if (m_mode == Idle || m_mode == Selecting) {
        setCursor(Qt::CrossCursor);
        return;
    }
    Drawer::updateCursor();
    if (!m_selection.contains(m_pointerPos))
        setCursor(Qt::ArrowCursor);
}

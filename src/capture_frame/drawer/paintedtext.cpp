#include "capture_frame/drawer/paintedtext.h"

#include "app/uimetrics.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <climits>

namespace {
constexpr int blinkMs = 500;
constexpr int maxDesignSize = 1000;
const QLatin1Char space(' ');
} // namespace

PaintedText::PaintedText(QPoint position, QString text, int size, QColor color)
    : m_position(position), m_text(std::move(text)), m_font(QStringLiteral("Open Sans")),
      m_color(color)
{
    setFontSize(size);
}

void PaintedText::setFontSize(int size)
{
    // Sizes come from the settings: kept to what a font can be drawn at.
    m_font.setPixelSize(qMax(1, uiMetric(qBound(1, size, maxDesignSize))));
}

QRect PaintedText::boundingRect() const
{
    const QFontMetrics fm(m_font);
    const int h = fm.height() / 2;
    return boundsOf(QRect(m_position.x(), m_position.y() - h, fm.horizontalAdvance(m_text), h));
}

bool PaintedText::contains(const QPoint &point) const
{
    if (m_text.isEmpty())
        return false;
    return QFontMetrics(m_font).boundingRect(m_text).translated(m_position).contains(point);
}

void PaintedText::paint(QPainter *painter)
{
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(m_color);
    painter->setFont(m_font);
    painter->drawText(m_position, m_text);
    if (isSelected() || isHovered()) {
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const QFontMetrics fm(m_font, painter->device());
        const int h = fm.height() / 2;
        const int w = fm.horizontalAdvance(m_text);
        const int left = fm.horizontalAdvance(m_text, m_cursor);
        const int t = hitTolerance();
        const int x = m_position.x();
        const int y = m_position.y();
        if (!isHovered() && m_clock().msec() > blinkMs) {
            painter->setPen(
                QPen(QBrush(Qt::white), uiMetric(2), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter->drawLine(QPoint(x + left, y), QPoint(x + left, y - h));
        }
        painter->setPen(markPen());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(QPoint(x - t, y - h - t), QPoint(x + w - 1 + t, y - 1 + t)));
        if (hasSelection()) {
            const int s1 = fm.horizontalAdvance(m_text, selectionStart());
            const int s2 = fm.horizontalAdvance(m_text, selectionStart() + selectionLength());
            painter->fillRect(QRect(QPoint(x + s1, y - h - t), QPoint(x + s2 - 1, y - 1 + t)),
                              Qt::white);
        }
        QTimer::singleShot(blinkMs, this, [this] { emit requestRepaint(); });
    }
    painter->restore();
}

QString PaintedText::selectedText() const
{
    if (!hasSelection())
        return QString();
    return m_text.mid(selectionStart(), selectionLength());
}

void PaintedText::insertText(const QString &text)
{
    if (hasSelection()) {
        const int start = selectionStart();
        m_text.remove(start, selectionLength());
        m_cursor = start;
    }
    m_text.insert(m_cursor, text);
    m_cursor += text.size();
    clearSelection();
}

void PaintedText::backspace()
{
    if (hasSelection()) {
        insertText(QString());
        return;
    }
    if (m_cursor > 0) {
        --m_cursor;
        m_text.remove(m_cursor, 1);
    }
}

void PaintedText::deleteForward(bool word)
{
    if (hasSelection()) {
        const int start = selectionStart();
        m_text.remove(start, selectionLength());
        m_cursor = start;
        clearSelection();
        return;
    }
    if (m_cursor >= m_text.size())
        return;
    if (!word) {
        m_text.remove(m_cursor, 1);
        return;
    }
    const bool spaceRun = isSpaceAt(m_cursor);
    int end = m_cursor;
    while (end < m_text.size() && isSpaceAt(end) == spaceRun)
        ++end;
    m_text.remove(m_cursor, end - m_cursor);
}

bool PaintedText::insideWord() const
{
    return m_cursor > 0 && m_cursor < m_text.size() && !isSpaceAt(m_cursor - 1) &&
           !isSpaceAt(m_cursor);
}

bool PaintedText::selectionIsWord() const
{
    if (!hasSelection())
        return false;
    const int start = selectionStart();
    const int end = start + selectionLength();
    const bool startsWell = start == 0 || (start < m_text.size() && !isSpaceAt(start));
    const bool endsWell = end >= m_text.size() || isSpaceAt(end);
    return startsWell && endsWell;
}

void PaintedText::plainStep(int steps)
{
    const int d = steps > 0 ? 1 : -1;
    if (steps >= -1 && steps <= 1)
        m_cursor += d;
    else
        m_cursor = steps > 1 ? m_text.size() : 0;
    m_cursor = qBound(0, m_cursor, m_text.size());
}

void PaintedText::moveCursor(int steps, bool select, bool word)
{
    const int d = steps > 0 ? 1 : -1;
    if (!select) {
        clearSelection();
        if (!word) {
            plainStep(steps);
            return;
        }
        do
            plainStep(steps);
        while (insideWord());
        return;
    }
    if (!word) {
        if (!hasSelection())
            startSelection();
        plainStep(steps);
        return;
    }
    if (!insideWord() && selectionIsWord()) {
        if (d == -1 && m_anchor == 0) {
            clearSelection();
            m_cursor = 0;
            return;
        }
        if (d == -1) {
            do {
                clearSelection();
                plainStep(steps);
            } while (insideWord());
        }
        clearSelection();
    }
    while (!insideWord() && !(m_cursor == m_text.size() && d == 1) && !(m_cursor == 0 && d == -1)) {
        clearSelection();
        plainStep(steps);
    }
    selectWord();
}

void PaintedText::selectWord()
{
    if (m_cursor >= m_text.size())
        return;
    clearSelection();
    while (m_cursor > 0 && !isSpaceAt(m_cursor - 1))
        --m_cursor;
    startSelection();
    while (m_cursor < m_text.size() && !isSpaceAt(m_cursor))
        ++m_cursor;
}

void PaintedText::setCursorFromPoint(const QPoint &point, bool extend)
{
    const QFontMetrics fm(m_font);
    const int t = hitTolerance();
    const QRect area = fm.boundingRect(m_text).translated(m_position).adjusted(-t, -t, t, t);
    if (!area.contains(point))
        return;
    if (!extend)
        clearSelection();
    else if (!hasSelection())
        startSelection();
    // Boundary i lies at x + the advance of the first i characters; the advances
    // grow with i, so the first boundary right of the point is found by bisection.
    const qint64 px = qint64(point.x()) - m_position.x();
    int lo = 0;
    int hi = m_text.size() + 1; // the first boundary at or right of px lies in [lo, hi)
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (mid <= m_text.size() && fm.horizontalAdvance(m_text, mid) < px)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > m_text.size()) {
        m_cursor = m_text.size();
        return;
    }
    if (lo == 0) {
        m_cursor = 0;
        return;
    }
    const qint64 right = fm.horizontalAdvance(m_text, lo) - px;
    const qint64 left = px - fm.horizontalAdvance(m_text, lo - 1);
    m_cursor = left < right ? lo - 1 : lo;
}

#include "capture_frame/drawer/pixelatorrectangle.h"

#include <QPainter>

namespace {
constexpr int baseBlock = 8;
constexpr int strongOverlapPercent = 30;
constexpr int weakOverlapPercent = 2;

qint64 area(const QRect &r)
{
    return qint64(r.width()) * r.height();
}
} // namespace

QList<PixelatorEntry> &pixelatorRegistry()
{
    static QList<PixelatorEntry> registry;
    return registry;
}

void removePixelatorEntries(int undoIndex)
{
    QList<PixelatorEntry> &registry = pixelatorRegistry();
    registry.erase(
        std::remove_if(registry.begin(), registry.end(),
                       [undoIndex](const PixelatorEntry &e) { return e.undoIndex == undoIndex; }),
        registry.end());
}

PixelatorRectangle::PixelatorRectangle(const QRect *frame, QPoint start, QImage source,
                                       int undoIndex)
    : ColoredRectangle(QRect(start, start), Qt::red, 1), m_frame(frame), m_anchor(start)
{
    // Blocks are read and written as RGB pixels.
    m_source = source.format() == QImage::Format_RGB32
                   ? std::move(source)
                   : source.convertToFormat(QImage::Format_RGB32);
    pixelatorRegistry().append(PixelatorEntry{&m_rect, undoIndex});
    connect(
        this, &ColoredRectangle::changed, this, [this] { m_pixelated = pixelate(); },
        Qt::DirectConnection);
}

PixelatorRectangle::~PixelatorRectangle()
{
    QList<PixelatorEntry> &registry = pixelatorRegistry();
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [this](const PixelatorEntry &e) { return e.rect == &m_rect; }),
                   registry.end());
}

void PixelatorRectangle::paint(QPainter *painter)
{
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect visible = m_frame ? m_rect.intersected(*m_frame) : m_rect;
    if (!visible.isEmpty() && !m_pixelated.isNull())
        painter->drawImage(visible, m_pixelated,
                           QRect(visible.topLeft() - m_rect.topLeft(), visible.size()));
    paintMark(painter, m_rect.normalized());
    painter->restore();
}

bool PixelatorRectangle::contains(const QPoint &point) const
{
    return m_rect.normalized().contains(point);
}

void PixelatorRectangle::setEndPoint(QPoint point)
{
    m_rect = QRect(QPoint(qMin(m_anchor.x(), point.x()), qMin(m_anchor.y(), point.y())),
                   QPoint(qMax(m_anchor.x(), point.x()), qMax(m_anchor.y(), point.y())));
    emit changed();
}

void PixelatorRectangle::setEndPointConstrained(QPoint point)
{
    const QPoint corner = squareCorner(m_anchor, point);
    m_rect = QRect(QPoint(qMin(m_anchor.x(), corner.x()), qMin(m_anchor.y(), corner.y())),
                   QPoint(qMax(m_anchor.x(), corner.x()), qMax(m_anchor.y(), corner.y())));
    emit changed();
}

int PixelatorRectangle::blockSize() const
{
    int strong = 1;
    int weak = 0;
    for (const PixelatorEntry &entry : pixelatorRegistry()) {
        if (entry.rect == &m_rect)
            continue;
        const QRect other = entry.rect->normalized();
        const QRect overlap = other.intersected(m_rect);
        if (overlap.isEmpty() || area(other) <= 0)
            continue;
        const qint64 percent = area(overlap) * 100 / area(other);
        if (percent > strongOverlapPercent)
            ++strong;
        else if (percent >= weakOverlapPercent)
            ++weak;
    }
    const int factor = (strong == 1 && weak > 0) ? weak : strong;
    return baseBlock * factor;
}

QImage PixelatorRectangle::pixelate() const
{
    const int b = blockSize();
    const QRect r = m_rect;
    QImage copy = m_source.copy(QRect(r.topLeft(), QPoint(r.right() + b, r.bottom() + b)));
    if (copy.isNull())
        return QImage();
    if (copy.format() != QImage::Format_RGB32)
        copy = copy.convertToFormat(QImage::Format_RGB32);
    const int spanX = r.right() - r.left();
    const int spanY = r.bottom() - r.top();
    const qint64 count = qint64(b) * b;
    for (int by = 0; by <= spanY && by + b <= copy.height(); by += b) {
        for (int bx = 0; bx <= spanX && bx + b <= copy.width(); bx += b) {
            qint64 red = 0, green = 0, blue = 0;
            for (int y = by; y < by + b; ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(copy.constScanLine(y));
                for (int x = bx; x < bx + b; ++x) {
                    red += qRed(line[x]);
                    green += qGreen(line[x]);
                    blue += qBlue(line[x]);
                }
            }
            const QRgb mean = qRgb(int(red / count), int(green / count), int(blue / count));
            for (int y = by; y < by + b; ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(copy.scanLine(y));
                std::fill(line + bx, line + bx + b, mean);
            }
        }
    }
    return copy.copy(QRect(QPoint(0, 0), QPoint(spanX, spanY)));
}

#include "comments/commentrowgeometry.h"

#include "app/uimetrics.h"

#include <QtGlobal>

namespace CommentRowGeometry {

namespace {
QRect centred(const QRect &row, int width)
{
    QRect r(0, row.top(), width, row.height());
    r.moveCenter(QPoint(row.center().x(), r.center().y()));
    return r;
}
} // namespace

int columnWidth()
{
    return contentWidth;
}

QRect content(const QRect &row)
{
    return centred(row, columnWidth());
}

QRect band(const QRect &row)
{
    return centred(row, columnWidth() + 2 * uiMetric(10));
}

QRect bubble(const QRect &row, int depth, int rowNumber, int rowCount)
{
    const int indent = (qBound(1, depth, 64) - 1) * uiMetric(25);
    QRect u = centred(row, qMax(0, int(columnWidth() * 0.665) + uiMetric(1) - indent));
    u.translate(indent / 2, 0);
    if (rowNumber == 1)
        u.setTop(u.top() + uiMetric(30));
    if (rowNumber == rowCount - 1)
        u.setBottom(u.bottom() - uiMetric(30));
    else if (rowNumber == rowCount - 2)
        u.setBottom(u.bottom() - uiMetric(20));
    return u;
}

QRect caption(const QRect &bubble, const QRect &box, bool video)
{
    const int below = bubble.top() + box.height() - 1 + uiMetric(10);
    const int bottom = bubble.bottom() - uiMetric(15);
    if (!video)
        return QRect(QPoint(bubble.left() + uiMetric(20), below),
                     QPoint(bubble.right() - uiMetric(10), bottom));
    const int x = (bubble.left() + bubble.right()) / 2 - (box.width() - 1) / 2;
    return QRect(QPoint(x + uiMetric(20), below),
                 QPoint(x + box.width() - 1 - uiMetric(10), bottom));
}

} // namespace CommentRowGeometry

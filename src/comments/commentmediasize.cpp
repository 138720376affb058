#include "comments/commentmediasize.h"

#include "app/uimetrics.h"
#include "comments/commentitem.h"
#include "model/commentfile.h"

#include <cmath>

namespace CommentMediaSize {

QSize displaySize(int maximumWidth, const QSize &fileSize, int scalePercent)
{
    const double w = fileSize.width();
    const double h = fileSize.height();
    if (w <= 0 || h <= 0 || maximumWidth <= 0 || scalePercent <= 0)
        return QSize();
    const double s = scalePercent / 100.0;
    const int n = scalePercent;
    const double sw = std::floor(w * s);
    const double sh = std::floor(h * s);
    QSize box;
    if (sw > maximumWidth)
        box = QSize(maximumWidth, int(std::floor(maximumWidth * h / w)));
    else if (sw > sh)
        box = sw < n ? QSize(n, n) : QSize(int(sw), int(sh));
    else
        box = QSize(int(std::max(sw, double(n))), int(sh));
    // Never wider than the column, and a picture too flat to show gets no box.
    box.setWidth(qMin(box.width(), maximumWidth));
    return box.isEmpty() ? QSize() : box;
}

bool mediaDisplaySize(int maximumWidth, const CommentFile *file, QSize *out)
{
    if (!file || !out)
        return false;
    *out = displaySize(maximumWidth, file->fileSize(), uiScaleFactor);
    return !out->isEmpty();
}

bool mediaRect(int maximumWidth, const QRect &area, const CommentItem &item, QRect *out)
{
    QSize size;
    if (!out || !mediaDisplaySize(maximumWidth, item.attachment, &size))
        return false;
    *out = QRect((area.left() + area.right()) / 2 - size.width() / 2, area.top(), size.width(),
                 size.height());
    return true;
}

} // namespace CommentMediaSize

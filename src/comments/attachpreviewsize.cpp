#include "comments/attachpreviewsize.h"

#include <algorithm>

namespace AttachPreviewSize {

QSize shownSize(const QSize &picture, float scale, int maxWidth, int minSide)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return QSize(minSide, minSide);
    const double ratio = double(picture.width()) / double(picture.height());
    const int sw = int(float(picture.width()) * scale);
    const int sh = int(float(picture.height()) * scale);
    if (sw > maxWidth)
        return QSize(maxWidth, std::max(1, int(maxWidth / ratio)));
    if (sw > sh)
        return sw < minSide ? QSize(minSide, minSide) : QSize(sw, sh);
    return QSize(std::max(sw, minSide), sh);
}

} // namespace AttachPreviewSize

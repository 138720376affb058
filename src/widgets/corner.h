#pragma once

#include <QString>

// Corners of a rounded rectangle, combined as flags (15 is all four); the same bits as
// PixmapUtils::roundedPath.
enum Corner : int
{
    NoCorner = 0,
    TopLeftCorner = 1,
    TopRightCorner = 2,
    BottomLeftCorner = 4,
    BottomRightCorner = 8,
    AllCorners = 15
};

namespace CornerStyle {

// One "border-...-radius: Npx;" declaration per set flag, in the order 1, 2, 4, 8,
// each followed by separator. A negative radius counts as 0.
QString declarations(int corners, int radius, const QString &separator = QString());

} // namespace CornerStyle

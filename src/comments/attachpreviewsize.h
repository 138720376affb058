#pragma once

#include <QSize>

// The size an uploaded picture is shown at in an attachment chip: scaled by the
// interface scale, at most maxWidth wide (keeping its ratio), and no side below minSide
// except the height of a picture taller than wide.
namespace AttachPreviewSize {

QSize shownSize(const QSize &picture, float scale, int maxWidth, int minSide);

} // namespace AttachPreviewSize

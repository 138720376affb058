#pragma once

#include <QRect>
#include <QSize>

class CommentFile;
struct CommentItem;

// The box a comment picture or video takes in its row: its size at the interface scale,
// no wider than the column and no smaller than the minimum side, with the aspect kept.
namespace CommentMediaSize {

// The box for a w x h file at scale percent p (minimum side p pixels) in a column of
// maximumWidth. An empty size when a side is 0 or less or the column has no room.
QSize displaySize(int maximumWidth, const QSize &fileSize, int scalePercent);
// The same for the file at the saved interface scale; false without a file or a box.
bool mediaDisplaySize(int maximumWidth, const CommentFile *file, QSize *out);
// The box of the row's attachment, centred in area at its top; false without one.
bool mediaRect(int maximumWidth, const QRect &area, const CommentItem &item, QRect *out);

} // namespace CommentMediaSize

#pragma once

#include <QRect>

// Where a comment row's parts lie inside its option rectangle: the card's column, the
// band of the row picture, and the bubble that holds the text and media (narrower and
// indented for replies).
namespace CommentRowGeometry {

// The width of the comment column.
int columnWidth();
QRect content(const QRect &row);
QRect band(const QRect &row);
// depth: 1 for a comment, more for replies; the first, last and second-to-last rows
// leave room for the page's bar and the composer.
QRect bubble(const QRect &row, int depth, int rowNumber, int rowCount);
// The caption under a picture or video whose box lies at the top of the bubble; a
// video's caption is as wide as its box, a picture's as the bubble.
QRect caption(const QRect &bubble, const QRect &box, bool video);

} // namespace CommentRowGeometry

#pragma once

#include "comments/commentlink.h"

#include <QFont>
#include <QString>

// Where the links of a row's HTML lie once laid out as the row painter lays it out: one
// rectangle per visual line a link covers, in the coordinates of the text's top-left
// corner.
namespace CommentLinkGeometry {

// Fills the rectangles of every link of links from the row's document at width. A link
// whose text is no longer at its position (the row changed) gets none.
void fillRects(CommentRowLinks *links, const QString &html, int width, const QFont &font);

} // namespace CommentLinkGeometry

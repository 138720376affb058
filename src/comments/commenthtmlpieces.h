#pragma once

#include <QString>
#include <QStringList>

// Cuts long comment HTML into pieces of about `chars` characters of text each, so that
// each piece can be laid out by itself in a short time. A piece ends at a blank of the
// text (or anywhere in the text when there is none for a long way, never inside a tag
// or an entity); the elements open at a cut are closed at the end of the piece and
// opened again, with their attributes, at the start of the next one. Pieces stacked one
// below the other read as the whole text; only the line before each cut may end early.
namespace CommentHtmlPieces {

QStringList split(const QString &html, int chars);

} // namespace CommentHtmlPieces

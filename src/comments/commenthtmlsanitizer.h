#pragma once

#include <QString>

// Keeps only the harmless part of comment HTML written by others: a short list of
// elements and attributes, links only to http, https and mailto. Scripts, styles and
// the document head are dropped with their content; other elements are unwrapped
// (their text stays); nesting is cut at CommentLimits::maxDepth. The result reads back
// to the same tree, so sanitising it again changes nothing.
QString sanitizeCommentHtml(const QString &html);

// Text for HTML: & < > escaped, plus carriage returns (a parser would turn them into
// line feeds); control characters, non-characters and lone surrogates become U+FFFD.
QString escapeHtmlText(const QString &text);
// An attribute value: & < > " ' escaped as well.
QString escapeHtmlAttribute(const QString &value);

// Whether the text is too large for the parser (CommentLimits); such text is shown
// as escaped text.
bool exceedsHtmlLimits(const QString &html);
// The first CommentLimits::plainCutBytes of the text.
QString cutForPlainText(const QString &text);

// Whether a link address may be kept: http, https or mailto, after the blanks and
// control characters a browser ignores are taken out. `cleaned` gets that form.
bool isAllowedLinkAddress(const QString &href, QString *cleaned = nullptr);

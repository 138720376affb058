#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

// One link of a comment row's HTML.
struct CommentLink
{
    QString url;
    QString text;
    // The link element had a class (an attachment link rather than an address).
    bool hasClass = false;
    // Filled by the row painter; empty in the table.
    QList<QRectF> rects;
};

// The links of one row, keyed by their position in the row's plain text.
using CommentRowLinks = QMap<int, CommentLink>;
// The links of the comment list, keyed by row number.
using CommentLinkTable = QHash<int, CommentRowLinks>;

// The links of sanitised row HTML as a SafeTextDocument lays it out.
CommentRowLinks extractCommentLinks(const QString &html);

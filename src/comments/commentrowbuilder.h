#pragma once

#include "comments/commentitem.h"

#include <QString>
#include <QVector>

#include <functional>

class Comment;
class CommentFile;
class QGumboNode;

// Cuts one comment's body into list rows. Every row's HTML is sanitised before any
// text document sees it.
class CommentRowBuilder
{
public:
    using Linkify = std::function<QString(const QString &)>;
    // Told each row whose HTML may hold links, with the row number it will have.
    using LinkSink = std::function<void(const CommentItem &row, int rowNumber)>;

    CommentRowBuilder(Linkify linkify, LinkSink links);

    // The body rows of `comment`; the first of them will be row `firstRow`.
    QVector<CommentItem> rows(Comment *comment, int firstRow) const;

    // Whether the element's class is exactly `name`, or it or an element inside it lists
    // `name` among its classes (whole names, case ignored).
    static bool hasClass(const QGumboNode &element, const QString &name);
    // The comment's file named by the "data-id" of the first element (the element
    // itself included) with class `name`; null when there is none.
    static CommentFile *fileByDataId(Comment *comment, const QGumboNode &element,
                                     const QString &name);

    static QString noticeHtml(const QString &html);
    static QString editedHtml();

private:
    // A text row: empty HTML when nothing visible is left, else its links are recorded.
    void fillText(CommentItem &row, const QString &html, int rowNumber) const;
    // The text row of html (sanitised), or, when it is long, rows of its pieces, the
    // first being row rowNumber.
    QVector<CommentItem> textRows(const CommentItem &row, const QString &html, int rowNumber) const;
    void fillCaption(CommentItem &row, const QGumboNode &div, const QString &captionClass,
                     int rowNumber) const;

    Linkify m_linkify;
    LinkSink m_links;
};

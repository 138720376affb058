#pragma once

#include <QMetaType>
#include <QString>

class Comment;
class CommentFile;

// One row of the comment list: an author line, one block of a comment's body, or the
// list's first and last rows.
struct CommentItem
{
    enum Type
    {
        Header = 1,
        Text = 2,
        Image = 3,
        Video = 4,
        Voice = 5,
        Notice = 6,
        Bottom = 8,
        Top = 9,
        Separator = 10,
        Edited = 11
    };

    CommentItem() = default;
    explicit CommentItem(Comment *c, int t = 0) : comment(c), type(t) {}

    // Registers the meta-type "CommentItem"; safe to call more than once.
    static void registerMetaType();

    Comment *comment = nullptr;
    int type = 0;
    // Sanitised HTML of the text, caption, notice or edited mark; empty for other rows.
    QString html;
    QString dataUid;
    CommentFile *attachment = nullptr;
    bool hasCaption = false;
    bool lastOfComment = false;
    // The row carries on the block of the row above: a long block is cut into rows that
    // read as one.
    bool continued = false;
};

Q_DECLARE_METATYPE(CommentItem)

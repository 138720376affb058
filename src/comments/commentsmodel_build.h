#pragma once

// The state of a build of comment rows, shared by the model's source files.
#include "comments/commentlink.h"
#include "comments/commentsmodel.h"

#include <QHash>
#include <QPair>
#include <QVector>

#include <atomic>
#include <memory>

struct CommentsModel::Build
{
    quint64 generation = 0;
    // A reset builds every row; otherwise the rows of appended comments.
    bool reset = true;
    // The model's reset was ended (with no rows) to let events through meanwhile.
    bool resetEnded = false;
    int next = 0;
    // The row number the first built row will have.
    int firstRow = 0;
    QVector<CommentItem> rows;
    Comment *previous = nullptr;
    // A large comment is being cut off the GUI thread.
    bool waiting = false;
    // The comments before this one had their texts linked ahead.
    int linkedUpTo = 0;
    bool scheduled = false;
    // After a reset's last comments are shown, the rows of the comments before them (the
    // head) are made off the GUI thread and inserted above them at once.
    bool head = false;
    int headEnd = 0;
    // The reset's last comments (from headEnd to here) are being made off the GUI thread.
    int tailEnd = 0;
    // What each comment's rows were made from (Comment::revision), for the rows made
    // here and, by collection index, for the head's.
    QHash<const Comment *, quint64> revisions;
    QHash<int, quint64> headRevisions;
    // Turned on when the build goes: work for it off the GUI thread stops.
    std::shared_ptr<std::atomic_bool> cancelled = std::make_shared<std::atomic_bool>(false);
    ~Build() { *cancelled = true; }
};

// Rows made off the GUI thread, without pointers: they are found again by id.
struct CommentsModel::Built
{
    QVector<CommentItem> rows;
    QVector<int> attachmentIds;
    QVector<QPair<int, CommentRowLinks>> links;
};

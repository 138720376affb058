#pragma once

#include "comments/commentitem.h"
#include "comments/commentlink.h"

#include <QJsonObject>
#include <QVector>

#include <atomic>

// Makes the rows of many comments off the GUI thread, from copies of them: the rows a
// comment list shows above its first screen. The rows hold no pointers; each names its
// comment by its index in the collection and its file by id.
class CommentHeadBuilder
{
public:
    struct Source
    {
        int index = 0;
        QJsonObject json;
    };
    struct Result
    {
        QVector<CommentItem> rows;
        QVector<int> commentIndexes;
        QVector<int> attachmentIds;
        // The links of the rows by the row numbers they will have.
        CommentLinkTable links;
    };

    // Who wrote the comment before the first, and at what depth: its author line shows
    // only on a change.
    struct Before
    {
        int idUser = 0;
        int depth = 0;
    };

    // The rows of the comments in order, the first being row firstRow, as the list makes
    // them on the GUI thread (one author line per change of author or depth). Stops with
    // nothing when cancelled turns true.
    static Result build(const QVector<Source> &comments, int firstRow,
                        const std::atomic_bool &cancelled, const Before *before = nullptr);
};

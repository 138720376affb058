#pragma once

// What the row painter's routines share about the row being painted.
#include "comments/commentcard.h"
#include "comments/commentitemcachedelegate.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentselection.h"
#include "model/comment.h"

#include <QModelIndex>
#include <QRect>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QWidget>

#include <memory>

struct CommentItemCacheDelegate::RowContext
{
    QPainter *painter = nullptr;
    QStyleOptionViewItem option;
    QModelIndex index;
    CommentsView *view = nullptr;
    CommentItem item;
    CommentItem previous;
    int row = 0;
    int rowCount = 0;
    QRect r, k, b, u;
    bool authorChanged = false;
    bool selected = false;
    bool starred = false;
    // The row's picture may be kept: the row is laid out at its measured height.
    bool keep = true;
    CardSlice slice;
};

namespace CommentRowHelpers {

inline int m(int n)
{
    return uiMetric(n);
}

inline int depthOf(const CommentItem &item)
{
    return item.comment ? qMax(1, item.comment->depth()) : 1;
}

inline QWidget *composerWidget()
{
    return qobject_cast<QWidget *>(Globals::instance()->commentEditor());
}

inline int documentHeight(const QString &html, int width, const QFont &font)
{
    std::unique_ptr<QTextDocument> document(CommentSelection::rowDocument(html, width, font));
    return int(document->size().height());
}

} // namespace CommentRowHelpers

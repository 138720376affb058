#include "comments/commentheadbuilder.h"

#include "comments/commenthtmlsanitizer.h"
#include "comments/commentrowbuilder.h"
#include "comments/commentsmodel.h"
#include "comments/linkifier.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "model/jsonread.h"

#include <QStringList>

#include <memory>

CommentHeadBuilder::Result CommentHeadBuilder::build(const QVector<Source> &comments, int firstRow,
                                                     const std::atomic_bool &cancelled,
                                                     const Before *before)
{
    Result out;
    // A script engine of its own: the program's one belongs to the GUI thread.
    Linkifier linkifier;
    const CommentRowBuilder builder(
        [&linkifier](const QString &text) { return linkifier.linkify(text); },
        [&out](const CommentItem &row, int number) {
            out.links.insert(number, extractCommentLinks(row.html));
        });
    int linkedUpTo = 0;
    std::unique_ptr<Comment> previous;
    for (int i = 0; i < comments.size(); ++i) {
        if (cancelled)
            return Result();
        if (i >= linkedUpTo) {
            // The texts of the next comments go to the script in one call.
            QStringList texts;
            int chars = 0;
            for (; linkedUpTo < comments.size() && texts.size() < CommentsModel::linkBatch &&
                   chars < CommentsModel::linkBatchChars;
                 ++linkedUpTo) {
                const QJsonObject &json = comments.at(linkedUpTo).json;
                // Read as Comment reads them.
                const QString text = JsonRead::stringAt(json, QLatin1String("text"));
                if (!JsonRead::boolAt(json, QLatin1String("is_active")) ||
                    text.size() >= CommentsModel::largeText || exceedsHtmlLimits(text))
                    continue;
                texts.append(text);
                chars += text.size();
            }
            linkifier.linkifyAll(texts);
        }
        QJsonObject json = comments.at(i).json;
        // The copy is made for its text and files only: it fetches no picture.
        json.remove(QStringLiteral("author_avatar"));
        auto comment = std::make_unique<Comment>();
        comment->fromJson(json);
        const int index = comments.at(i).index;
        QVector<CommentItem> rows;
        const bool sameAuthor =
            previous ? comment->idUser() == previous->idUser() &&
                           comment->depth() == previous->depth()
                     : before && comment->idUser() == before->idUser &&
                           comment->depth() == before->depth;
        if (!sameAuthor)
            rows.append(CommentItem(comment.get(), CommentItem::Header));
        rows += builder.rows(comment.get(), firstRow + out.rows.size() + rows.size());
        for (CommentItem &row : rows) {
            out.attachmentIds.append(row.attachment ? row.attachment->id() : 0);
            out.commentIndexes.append(index);
            row.comment = nullptr;
            row.attachment = nullptr;
            out.rows.append(row);
        }
        previous = std::move(comment);
    }
    return out;
}

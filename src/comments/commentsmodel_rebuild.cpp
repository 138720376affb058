// A comment read anew (edited elsewhere, deleted) gets its rows made again in place: the
// rows of other comments, and the reader's place among them, stay.
#include "comments/commentsmodel.h"
#include "comments/commentsmodel_build.h"

#include "app/globals.h"
#include "comments/commentrowbuilder.h"
#include "comments/linkifier.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "model/entitycollection.h"

#include <QJsonObject>
#include <QPointer>
#include <QRunnable>

#include <algorithm>

QJsonObject CommentsModel::copyForRows(const Comment *comment)
{
    QJsonObject json = comment->toVariantMap().toJsonObject();
    // The copy is made for its text and files only: it fetches no picture.
    json.remove(QStringLiteral("author_avatar"));
    return json;
}

CommentsModel::Built CommentsModel::rowsOfCopy(const QJsonObject &json, int firstRow)
{
    Built built;
    Comment copy;
    copy.fromJson(json);
    // A script engine of its own: the program's one belongs to the GUI thread.
    Linkifier linkifier;
    const CommentRowBuilder builder(
        [&linkifier](const QString &text) { return linkifier.linkify(text); },
        [&built](const CommentItem &row, int number) {
            built.links.append({number, extractCommentLinks(row.html)});
        });
    built.rows = builder.rows(&copy, firstRow);
    for (CommentItem &row : built.rows) {
        built.attachmentIds.append(row.attachment ? row.attachment->id() : 0);
        row.comment = nullptr;
        row.attachment = nullptr;
    }
    return built;
}

void CommentsModel::dropStaleAttachments(QVector<CommentItem> *rows,
                                         const QHash<const Comment *, quint64> &revisions)
{
    for (CommentItem &row : *rows) {
        if (!row.attachment || !row.comment)
            continue;
        const auto it = revisions.constFind(row.comment);
        if (it != revisions.constEnd() && it.value() != row.comment->revision())
            row.attachment = nullptr;
    }
}

void CommentsModel::landed(const QHash<const Comment *, quint64> &revisions)
{
    QVector<Comment *> stale;
    for (auto it = revisions.cbegin(); it != revisions.cend(); ++it) {
        m_rowRevision.insert(it.key(), it.value());
        if (it.key()->revision() != it.value())
            stale.append(const_cast<Comment *>(it.key()));
    }
    for (Comment *comment : qAsConst(stale))
        rebuildComment(comment);
}

void CommentsModel::rebuildComment(Comment *comment)
{
    const quint64 revision = comment->revision();
    if (comment->isActive() && comment->text().size() >= largeText) {
        // The same reading told twice (the files' update, then the comment's own).
        const auto running = m_rebuilds.constFind(comment);
        if (running != m_rebuilds.constEnd() && running.value() == revision)
            return;
        // The files the rows name went with the old reading of the comment.
        int first = 0;
        int count = 0;
        bodyRange(comment, &first, &count);
        for (int row = first; row < first + count; ++row) {
            if (m_rows.at(row).attachment) {
                m_rows[row].attachment = nullptr;
                emit dataChanged(index(row), index(row), {});
            }
        }
        m_rebuilds.insert(comment, revision);
        const QJsonObject json = copyForRows(comment);
        const quint64 resets = m_resets;
        QPointer<CommentsModel> self(this);
        m_pool.start(QRunnable::create([self, json, comment, revision, resets] {
            const Built built = rowsOfCopy(json, 0);
            // The pool is waited for before the model goes: self is alive here.
            QMetaObject::invokeMethod(
                self.data(),
                [self, comment, revision, resets, built] {
                    self->takeRebuilt(comment, revision, resets, built);
                },
                Qt::QueuedConnection);
        }));
        return;
    }
    // Rows being made for an earlier reading are not wanted any more.
    m_rebuilds.remove(comment);
    QVector<QPair<int, CommentRowLinks>> links;
    const CommentRowBuilder builder(&CommentsModel::linkify,
                                    [&links](const CommentItem &row, int number) {
                                        links.append({number, extractCommentLinks(row.html)});
                                    });
    const QVector<CommentItem> rows = builder.rows(comment, 0);
    int first = 0;
    int count = 0;
    bodyRange(comment, &first, &count);
    m_rowRevision.insert(comment, revision);
    replaceRows(first, count, rows, links);
}

void CommentsModel::takeRebuilt(Comment *comment, quint64 revision, quint64 resets,
                                const Built &built)
{
    // After a whole replacement the comment may be gone: it is not touched.
    if (resets != m_resets)
        return;
    const auto it = m_rebuilds.constFind(comment);
    // Read anew again meanwhile: rows of the newer reading are made or were made.
    if (it == m_rebuilds.constEnd() || it.value() != revision || comment->revision() != revision)
        return;
    m_rebuilds.erase(it);
    QVector<CommentItem> rows = built.rows;
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].comment = comment;
        if (const int id = built.attachmentIds.at(i))
            rows[i].attachment =
                qobject_cast<CommentFile *>(comment->commentFiles()->entityById(id));
    }
    int first = 0;
    int count = 0;
    bodyRange(comment, &first, &count);
    m_rowRevision.insert(comment, revision);
    replaceRows(first, count, rows, built.links);
}

void CommentsModel::bodyRange(const Comment *comment, int *first, int *count) const
{
    *first = 0;
    *count = 0;
    // Row 0 and the last row hold the page's bar and the composer's room.
    const int end = m_rows.size() - 1;
    int header = -1;
    for (int row = 1; row < end; ++row) {
        const CommentItem &item = m_rows.at(row);
        if (item.comment != comment) {
            if (*count > 0)
                return;
            continue;
        }
        if (item.type == CommentItem::Header) {
            header = row;
            continue;
        }
        if (*count == 0)
            *first = row;
        ++*count;
    }
    if (*count > 0)
        return;
    // No body rows: they go after its author line, or after the comments before it.
    if (header >= 0) {
        *first = header + 1;
        return;
    }
    *first = qMax(0, qMin(1, end));
    const QVector<EntityBase *> &entities = m_comments->entities();
    const int at = entities.indexOf(const_cast<Comment *>(comment));
    for (int i = at - 1; i >= 0; --i) {
        for (int row = end - 1; row >= 1; --row) {
            if (m_rows.at(row).comment == entities.at(i)) {
                *first = row + 1;
                return;
            }
        }
    }
}

void CommentsModel::replaceRows(int first, int count, const QVector<CommentItem> &rows,
                                const QVector<QPair<int, CommentRowLinks>> &links)
{
    if (m_rows.size() < 2 || first < 1 || count < 0 || first + count > m_rows.size() - 1)
        return;
    const int n = rows.size();
    const int delta = n - count;
    // Links are kept by row number: the comment's own go, those below move with their
    // rows.
    CommentLinkTable &table = Globals::instance()->commentLinks();
    CommentLinkTable moved;
    moved.reserve(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const int row = it.key();
        if (row >= first && row < first + count)
            continue;
        moved.insert(row >= first + count ? row + delta : row, it.value());
    }
    for (const auto &link : links)
        moved.insert(first + link.first, link.second);
    table = moved;
    // Rows of appended comments still being made go below.
    if (m_build && !m_build->reset && m_build->firstRow >= first + count)
        m_build->firstRow += delta;

    const int common = qMin(count, n);
    std::copy(rows.cbegin(), rows.cbegin() + common, m_rows.begin() + first);
    // Announced before rows come or go, so the layout that follows measures them anew.
    if (common > 0)
        emit rowsRemade(first, first + common - 1);
    for (int row = first; row < first + common; ++row)
        emit dataChanged(index(row), index(row), {});
    if (delta > 0) {
        beginInsertRows(QModelIndex(), first + count, first + n - 1);
        m_rows.insert(first + count, delta, CommentItem());
        std::copy(rows.cbegin() + count, rows.cend(), m_rows.begin() + first + count);
        endInsertRows();
    } else if (delta < 0) {
        beginRemoveRows(QModelIndex(), first + n, first + count - 1);
        m_rows.remove(first + n, -delta);
        endRemoveRows();
    } else {
        // The same number of rows, of other heights: laid out again.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

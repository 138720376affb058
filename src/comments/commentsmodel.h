#pragma once

#include "comments/commentheadbuilder.h"
#include "comments/commentitem.h"

#include "comments/commentlink.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPair>
#include <QThreadPool>
#include <QVector>

#include <memory>
#include <optional>

class Comment;
class CommentFile;
class DelayedPixmap;
class EntityCollection;
class QGumboNode;
class QJsonObject;

// The comment list's rows, rebuilt as a whole from the open ticket's comments.
class CommentsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit CommentsModel(EntityCollection *comments, QObject *parent = nullptr);
    ~CommentsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Announces the last row again (it holds the composer's room).
    void refreshLastItem();
    // Rows are still being made after a reset (parsingFinished comes when they are done)
    // or for appended comments.
    bool isBuilding() const { return bool(m_build); }
    // The rows of a reset are not shown yet (the first screen's rows are being made).
    bool isPreparing() const;
    // Rows of long comments read anew are being made again off the GUI thread.
    bool isRebuilding() const { return !m_rebuilds.isEmpty(); }
    // Where rows are made off the GUI thread, one job at a time (tests hold it).
    QThreadPool *threadPool() { return &m_pool; }
    // A reset makes the rows of this many last comments first and shows them; the rows
    // of the comments before them are made afterwards and inserted above.
    static constexpr int firstScreenComments = 24;
    // Comments with at least this much text are cut into rows off the GUI thread.
    static constexpr int largeText = 16 * 1024;
    // The GUI thread builds rows for at most this long before it lets events through.
    static constexpr int sliceMs = 20;
    // Comments (and characters) whose texts go to the link script in one call.
    static constexpr int linkBatch = 100;
    static constexpr int linkBatchChars = 64 * 1024;

    // Addresses in the text turned into links; the text itself on any failure.
    static QString linkify(const QString &text);
    // The body rows of one comment, the first being row `firstRow`; their links go to
    // the application's link table.
    static QVector<CommentItem> commentRows(Comment *comment, int firstRow);
    // The rounded preview of the file that the composer shows when replying to it,
    // replaced when the file's picture arrives; null for a null file.
    static DelayedPixmap *createDelayedPixmap(QObject *owner, CommentFile *file);
    static bool hasClass(const QGumboNode &element, const QString &name);
    static CommentFile *fileByDataId(Comment *comment, const QGumboNode &element,
                                     const QString &name);

signals:
    void parsingStarted();
    void parsingFinished();
    void invalidate();
    // Rows first to last now show other content (their comment was read anew): what was
    // kept of them (pictures, players) is out of date.
    void rowsRemade(int first, int last);

private:
    struct Build;
    struct Built;
    // Rows for the collection from entity `from` on: all rows after a reset, or the rows
    // of appended comments, inserted before the last row.
    void startBuild(int from, bool reset);
    void startFirstScreen();
    void takeFirstScreen(quint64 generation, const CommentHeadBuilder::Result &result);
    QVector<CommentItem> pointedRows(const CommentHeadBuilder::Result &result) const;
    // Makes the rows of `sources` off the GUI thread; `take` gets them for this build.
    void buildAside(const QVector<CommentHeadBuilder::Source> &sources, int firstRow,
                    std::optional<CommentHeadBuilder::Before> before,
                    void (CommentsModel::*take)(quint64, const CommentHeadBuilder::Result &));
    void continueBuild();
    void scheduleBuild();
    void endResetEarly();
    void linkifyAhead();
    void buildLarge(Comment *comment, int firstRow);
    // What a thread makes rows from: the comment's object without its author's picture.
    static QJsonObject copyForRows(const Comment *comment);
    // The rows of a comment copy, made on any thread; the first will be row firstRow.
    static Built rowsOfCopy(const QJsonObject &json, int firstRow);
    void takeLarge(quint64 generation, int index, const Built &built);
    void finishBuild();
    // The rows above the first screen, made off the GUI thread, then inserted.
    void startHead();
    void takeHead(quint64 generation, const CommentHeadBuilder::Result &result);
    Comment *previousComment(int index) const;
    void cancelBuild();
    void onEntityUpdated(int index);

    // A comment read anew: its body rows are made again in place (off the GUI thread when
    // its text is long), the rows on screen staying where they are.
    void rebuildComment(Comment *comment);
    void takeRebuilt(Comment *comment, quint64 revision, quint64 resets, const Built &built);
    // The comment's body rows (its author line aside): the first and how many; where they
    // would go when it has none.
    void bodyRange(const Comment *comment, int *first, int *count) const;
    // Replaces count rows from first by rows; their links are given by offset from first.
    void replaceRows(int first, int count, const QVector<CommentItem> &rows,
                     const QVector<QPair<int, CommentRowLinks>> &links);
    // Rows that just came in were made from these revisions: comments read anew meanwhile
    // are made again.
    void landed(const QHash<const Comment *, quint64> &revisions);
    // Rows of comments read anew since they were made may point at files that went.
    static void dropStaleAttachments(QVector<CommentItem> *rows,
                                     const QHash<const Comment *, quint64> &revisions);

    EntityCollection *m_comments;
    QVector<CommentItem> m_rows;
    std::unique_ptr<Build> m_build;
    quint64 m_generation = 0;
    // The entities that have rows.
    int m_builtUpTo = 0;
    // What the shown rows of each comment were made from (Comment::revision).
    QHash<const Comment *, quint64> m_rowRevision;
    // Comments whose rows are being made again off the GUI thread, and the revision.
    QHash<const Comment *, quint64> m_rebuilds;
    // Counts the collection's whole replacements: work begun before one is dropped.
    quint64 m_resets = 0;
    QThreadPool m_pool;
};

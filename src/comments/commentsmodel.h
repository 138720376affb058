#pragma once

#include "comments/commentitem.h"

#include <QAbstractListModel>
#include <QVector>

class Comment;
class CommentFile;
class DelayedPixmap;
class EntityCollection;
class QGumboNode;

// The comment list's rows, rebuilt as a whole from the open ticket's comments.
class CommentsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit CommentsModel(EntityCollection *comments, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Announces the last row again (it holds the composer's room).
    void refreshLastItem();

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

private:
    void rebuild();
    void onEntityUpdated(int index);

    EntityCollection *m_comments;
    QVector<CommentItem> m_rows;
};

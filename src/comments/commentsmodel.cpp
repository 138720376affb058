#include "comments/commentsmodel.h"

#include "app/globals.h"
#include "comments/commentrowbuilder.h"
#include "comments/linkifier.h"
#include "app/uimetrics.h"
#include "gallery/delayedpixmap.h"
#include "model/commentfile.h"
#include "widgets/corner.h"
#include "widgets/pixmaputils.h"

#include <QPointer>
#include <QWidget>
#include "model/comment.h"
#include "model/entitycollection.h"

CommentsModel::CommentsModel(EntityCollection *comments, QObject *parent)
    : QAbstractListModel(parent), m_comments(comments)
{
    CommentItem::registerMetaType();
    connect(m_comments, &EntityCollection::beforeAllUpdated, this, [this]() {
        emit parsingStarted();
        beginResetModel();
    });
    connect(m_comments, &EntityCollection::allUpdated, this, [this]() {
        rebuild();
        endResetModel();
        emit parsingFinished();
    });
    connect(m_comments, &EntityCollection::entityUpdated, this, &CommentsModel::onEntityUpdated);
    connect(m_comments, &EntityCollection::appendNewDataEnd, this, &CommentsModel::invalidate);
}

int CommentsModel::rowCount(const QModelIndex &) const
{
    return m_rows.size();
}

QVariant CommentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const CommentItem &row = m_rows.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(row);
    if (role == Qt::DisplayRole) {
        return QStringLiteral("comment item id: %1, parent comment: %2, dataUid: %3, type: %4, html: %5")
            .arg(index.row())
            .arg(row.comment ? row.comment->id() : -1)
            .arg(row.dataUid)
            .arg(row.type)
            .arg(row.html);
    }
    return {};
}

Qt::ItemFlags CommentsModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void CommentsModel::refreshLastItem()
{
    if (m_rows.isEmpty())
        return;
    const QModelIndex last = index(m_rows.size() - 1);
    emit dataChanged(last, last, {});
}

QString CommentsModel::linkify(const QString &text)
{
    Linkifier *linkifier = Globals::instance()->linkifier();
    return linkifier ? linkifier->linkify(text) : text;
}

QVector<CommentItem> CommentsModel::commentRows(Comment *comment, int firstRow)
{
    const CommentRowBuilder builder(&CommentsModel::linkify, [](const CommentItem &row, int number) {
        Globals::instance()->parseLinks(row, number);
    });
    return builder.rows(comment, firstRow);
}

DelayedPixmap *CommentsModel::createDelayedPixmap(QObject *owner, CommentFile *file)
{
    if (!file)
        return nullptr;
    auto *delayed = new DelayedPixmap(owner);
    QWidget *window = Globals::instance()->mainWindow();
    const double ratio = window ? window->devicePixelRatioF() : 1.0;
    const QSize side(uiMetric(56), uiMetric(56));
    const int radius = uiMetric(3);
    const auto build = [side, radius, ratio](const QPixmap &source, bool placeholder) {
        return PixmapUtils::commentPicture(source, side, side, radius, AllCorners, ratio, Qt::white,
                                           placeholder ? 1 : 0);
    };
    QPixmap preview = file->pixmap();
    const bool placeholder = preview.isNull();
    if (placeholder) {
        // Only the shape counts; a size from the service is bounded before use.
        QSize medium = file->mediumSize();
        if (medium.isEmpty())
            medium = side;
        else if (medium.width() > 1024 || medium.height() > 1024)
            medium.scale(1024, 1024, Qt::KeepAspectRatio);
        preview = QPixmap(medium.expandedTo(QSize(1, 1)));
        preview.fill(Qt::white);
    }
    delayed->setPixmap(build(preview, placeholder));
    const QPointer<DelayedPixmap> guard(delayed);
    connect(file, &EntityBase::dataUpdated, owner ? owner : file, [guard, file, build]() {
        if (guard)
            guard->setPixmap(build(file->pixmap(), false));
    });
    return delayed;
}

bool CommentsModel::hasClass(const QGumboNode &element, const QString &name)
{
    return CommentRowBuilder::hasClass(element, name);
}

CommentFile *CommentsModel::fileByDataId(Comment *comment, const QGumboNode &element,
                                         const QString &name)
{
    return CommentRowBuilder::fileByDataId(comment, element, name);
}

void CommentsModel::rebuild()
{
    m_rows.clear();
    // Links are kept by row number: the old rows' links go with them.
    Globals::instance()->commentLinks().clear();
    const QVector<EntityBase *> &entities = m_comments->entities();
    if (entities.isEmpty())
        return;
    m_rows.append(CommentItem(qobject_cast<Comment *>(entities.first()), CommentItem::Top));
    Comment *previous = nullptr;
    for (EntityBase *entity : entities) {
        auto *comment = qobject_cast<Comment *>(entity);
        if (!comment)
            continue;
        if (!previous || comment->idUser() != previous->idUser() || comment->depth() != previous->depth())
            m_rows.append(CommentItem(comment, CommentItem::Header));
        m_rows += commentRows(comment, m_rows.size());
        previous = comment;
    }
    m_rows.append(CommentItem(qobject_cast<Comment *>(entities.last()), CommentItem::Bottom));
}

void CommentsModel::onEntityUpdated(int index)
{
    EntityBase *entity = m_comments->at(index);
    if (!entity)
        return;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).comment == entity) {
            const QModelIndex i = this->index(row);
            emit dataChanged(i, i, {});
        }
    }
}

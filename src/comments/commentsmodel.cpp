#include "comments/commentsmodel.h"

#include "comments/commentheadbuilder.h"
#include "comments/commentsmodel_build.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commenthtmlsanitizer.h"
#include "comments/commentlink.h"
#include "comments/commentrowbuilder.h"
#include "comments/linkifier.h"
#include "gallery/delayedpixmap.h"
#include "model/commentfile.h"
#include "widgets/corner.h"
#include "widgets/pixmaputils.h"

#include "model/comment.h"
#include "model/entitycollection.h"
#include "model/laterturn.h"
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QRunnable>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

CommentsModel::CommentsModel(EntityCollection *comments, QObject *parent)
    : QAbstractListModel(parent), m_comments(comments)
{
    CommentItem::registerMetaType();
    m_pool.setMaxThreadCount(1);
    connect(m_comments, &EntityCollection::beforeAllUpdated, this, [this]() {
        // The comments the rows point at are about to go.
        cancelBuild();
        ++m_resets;
        m_rebuilds.clear();
        emit parsingStarted();
        beginResetModel();
    });
    connect(m_comments, &EntityCollection::allUpdated, this, [this]() {
        m_rows.clear();
        m_rowRevision.clear();
        m_builtUpTo = 0;
        // Links are kept by row number: the old rows' links go with them.
        Globals::instance()->commentLinks().clear();
        startBuild(0, true);
    });
    connect(m_comments, &EntityCollection::entityUpdated, this, &CommentsModel::onEntityUpdated);
    // An appended comment makes only its own rows.
    connect(m_comments, &EntityCollection::appendNewDataEnd, this, [this]() {
        // A running reset goes on to the new comments; after a head they get their rows.
        if (m_build)
            return;
        if (m_rows.isEmpty()) {
            emit parsingStarted();
            beginResetModel();
            startBuild(0, true);
        } else {
            startBuild(m_builtUpTo, false);
        }
    });
}

CommentsModel::~CommentsModel()
{
    // Work off the GUI thread for it stops.
    m_build.reset();
    m_pool.clear();
    m_pool.waitForDone();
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
        return QStringLiteral(
                   "comment item id: %1, parent comment: %2, dataUid: %3, type: %4, html: %5")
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
    const CommentRowBuilder builder(
        &CommentsModel::linkify,
        [](const CommentItem &row, int number) { Globals::instance()->parseLinks(row, number); });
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

void CommentsModel::startBuild(int from, bool reset)
{
    m_build = std::make_unique<Build>();
    Build *b = m_build.get();
    b->generation = ++m_generation;
    b->reset = reset;
    b->next = from;
    const QVector<EntityBase *> &entities = m_comments->entities();
    if (reset) {
        if (entities.isEmpty()) {
            finishBuild();
            return;
        }
        b->rows.append(CommentItem(qobject_cast<Comment *>(entities.first()), CommentItem::Top));
        // The list opens at its end: the last comments' rows come first.
        b->headEnd = qMax(0, entities.size() - firstScreenComments);
        if (b->headEnd > 0) {
            // A long list makes its first screen off the GUI thread, as the rest after it.
            endResetEarly();
            startFirstScreen();
            return;
        }
        b->next = 0;
        b->linkedUpTo = 0;
    } else {
        // Appended rows go before the last row.
        b->firstRow = m_rows.size() - 1;
        b->previous = previousComment(qMin(from, entities.size()));
    }
    continueBuild();
}

Comment *CommentsModel::previousComment(int index) const
{
    const QVector<EntityBase *> &entities = m_comments->entities();
    for (int i = index - 1; i >= 0; --i) {
        if (auto *comment = qobject_cast<Comment *>(entities.at(i)))
            return comment;
    }
    return nullptr;
}

void CommentsModel::continueBuild()
{
    Build *b = m_build.get();
    if (!b || b->waiting)
        return;
    b->scheduled = false;
    QElapsedTimer slice;
    slice.start();
    const QVector<EntityBase *> &entities = m_comments->entities();
    while (b->next < entities.size()) {
        if (b->next >= b->linkedUpTo)
            linkifyAhead();
        auto *comment = qobject_cast<Comment *>(entities.at(b->next));
        if (!comment) {
            ++b->next;
            continue;
        }
        if (!b->previous || comment->idUser() != b->previous->idUser() ||
            comment->depth() != b->previous->depth())
            b->rows.append(CommentItem(comment, CommentItem::Header));
        b->revisions.insert(comment, comment->revision());
        if (comment->isActive() && comment->text().size() >= largeText) {
            b->waiting = true;
            buildLarge(comment, b->firstRow + b->rows.size());
            break;
        }
        b->rows += commentRows(comment, b->firstRow + b->rows.size());
        b->previous = comment;
        ++b->next;
        if (slice.elapsed() >= sliceMs && b->next < entities.size()) {
            scheduleBuild();
            break;
        }
    }
    if (!b->waiting && !b->scheduled) {
        finishBuild();
        return;
    }
    endResetEarly();
}

void CommentsModel::scheduleBuild()
{
    Build *b = m_build.get();
    b->scheduled = true;
    const quint64 generation = b->generation;
    runInLaterTurn(this, [this, generation] {
        if (m_build && m_build->generation == generation)
            continueBuild();
    });
}

void CommentsModel::endResetEarly()
{
    Build *b = m_build.get();
    if (b->reset && !b->resetEnded) {
        // Events go on meanwhile: the reset ends now, with no rows, until the rows are made.
        b->resetEnded = true;
        endResetModel();
    }
}

void CommentsModel::linkifyAhead()
{
    // The texts of the next comments go to the script in one call.
    Build *b = m_build.get();
    const QVector<EntityBase *> &entities = m_comments->entities();
    QStringList texts;
    int chars = 0;
    int i = b->next;
    for (; i < entities.size() && texts.size() < linkBatch && chars < linkBatchChars; ++i) {
        const auto *comment = qobject_cast<const Comment *>(entities.at(i));
        if (!comment || !comment->isActive())
            continue;
        const QString text = comment->text();
        if (text.size() >= largeText || exceedsHtmlLimits(text))
            continue;
        texts.append(text);
        chars += text.size();
    }
    b->linkedUpTo = i;
    if (Linkifier *linkifier = Globals::instance()->linkifier())
        linkifier->linkifyAll(texts);
}

void CommentsModel::buildLarge(Comment *comment, int firstRow)
{
    const QJsonObject json = copyForRows(comment);
    const quint64 generation = m_build->generation;
    const int index = m_build->next;
    QPointer<CommentsModel> self(this);
    m_pool.start(QRunnable::create([self, json, firstRow, generation, index] {
        const Built built = rowsOfCopy(json, firstRow);
        // The pool is waited for before the model goes: self is alive here.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, index, built] { self->takeLarge(generation, index, built); },
            Qt::QueuedConnection);
    }));
}

void CommentsModel::takeLarge(quint64 generation, int index, const Built &built)
{
    Build *b = m_build.get();
    if (!b || b->generation != generation || !b->waiting)
        return;
    auto *comment = qobject_cast<Comment *>(m_comments->at(index));
    if (!comment)
        return;
    for (int i = 0; i < built.rows.size(); ++i) {
        CommentItem row = built.rows.at(i);
        row.comment = comment;
        if (const int id = built.attachmentIds.at(i))
            row.attachment = qobject_cast<CommentFile *>(comment->commentFiles()->entityById(id));
        b->rows.append(row);
    }
    CommentLinkTable &links = Globals::instance()->commentLinks();
    for (const auto &entry : built.links)
        links.insert(entry.first, entry.second);
    b->previous = comment;
    b->next = index + 1;
    b->waiting = false;
    continueBuild();
}

bool CommentsModel::isPreparing() const
{
    return m_build && m_build->reset && !m_build->head;
}

void CommentsModel::finishBuild()
{
    std::unique_ptr<Build> b = std::move(m_build);
    const QVector<EntityBase *> &entities = m_comments->entities();
    m_builtUpTo = entities.size();
    if (b->reset) {
        if (!entities.isEmpty())
            b->rows.append(
                CommentItem(qobject_cast<Comment *>(entities.last()), CommentItem::Bottom));
        if (b->resetEnded)
            beginResetModel();
        const QHash<const Comment *, quint64> revisions = b->revisions;
        dropStaleAttachments(&b->rows, revisions);
        m_rows = b->rows;
        b->rows.clear();
        if (b->headEnd > 0) {
            // The first screen is shown; the comments above it follow.
            m_build = std::move(b);
            startHead();
        }
        endResetModel();
        emit parsingFinished();
        landed(revisions);
        return;
    }
    dropStaleAttachments(&b->rows, b->revisions);
    const int at = b->firstRow;
    if (!b->rows.isEmpty()) {
        beginInsertRows(QModelIndex(), at, at + b->rows.size() - 1);
        for (int i = 0; i < b->rows.size(); ++i)
            m_rows.insert(at + i, b->rows.at(i));
        endInsertRows();
    }
    m_rows.last().comment = qobject_cast<Comment *>(entities.last());
    // Rows are cached by number: the new rows and the moved last row are announced one
    // by one.
    for (int row = at; row < m_rows.size(); ++row) {
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {});
    }
    landed(b->revisions);
}

void CommentsModel::startFirstScreen()
{
    // Made off the GUI thread too: the link script and the rows of a screenful of
    // comments would hold the window.
    Build *b = m_build.get();
    b->waiting = true;
    const QVector<EntityBase *> &entities = m_comments->entities();
    b->tailEnd = entities.size();
    QVector<CommentHeadBuilder::Source> sources;
    sources.reserve(b->tailEnd - b->headEnd);
    for (int i = b->headEnd; i < b->tailEnd; ++i) {
        if (auto *comment = qobject_cast<Comment *>(entities.at(i))) {
            sources.append({i, comment->toVariantMap().toJsonObject()});
            b->revisions.insert(comment, comment->revision());
        }
    }
    std::optional<CommentHeadBuilder::Before> before;
    if (const Comment *previous = previousComment(b->headEnd))
        before = CommentHeadBuilder::Before{previous->idUser(), previous->depth()};
    buildAside(sources, b->firstRow + b->rows.size(), before, &CommentsModel::takeFirstScreen);
}

void CommentsModel::buildAside(const QVector<CommentHeadBuilder::Source> &sources, int firstRow,
                               std::optional<CommentHeadBuilder::Before> before,
                               void (CommentsModel::*take)(quint64,
                                                           const CommentHeadBuilder::Result &))
{
    const quint64 generation = m_build->generation;
    const std::shared_ptr<std::atomic_bool> cancelled = m_build->cancelled;
    QPointer<CommentsModel> self(this);
    m_pool.start(QRunnable::create([self, sources, firstRow, before, take, generation, cancelled] {
        const CommentHeadBuilder::Result result = CommentHeadBuilder::build(
            sources, firstRow, *cancelled, before ? &*before : nullptr);
        if (*cancelled)
            return;
        // The pool is waited for before the model goes: self is alive here.
        QMetaObject::invokeMethod(
            self.data(), [self, take, generation, result] { (self->*take)(generation, result); },
            Qt::QueuedConnection);
    }));
}

void CommentsModel::takeFirstScreen(quint64 generation, const CommentHeadBuilder::Result &result)
{
    Build *b = m_build.get();
    if (!b || b->generation != generation || !b->waiting || b->head)
        return;
    b->rows += pointedRows(result);
    CommentLinkTable &links = Globals::instance()->commentLinks();
    for (auto it = result.links.cbegin(); it != result.links.cend(); ++it)
        links.insert(it.key(), it.value());
    // Comments appended meanwhile are made here, as an open list's are.
    b->next = b->tailEnd;
    b->linkedUpTo = b->next;
    b->previous = previousComment(b->next);
    b->waiting = false;
    continueBuild();
}

QVector<CommentItem> CommentsModel::pointedRows(const CommentHeadBuilder::Result &result) const
{
    // The rows name their comments by index and their files by id.
    QVector<CommentItem> rows = result.rows;
    for (int i = 0; i < rows.size(); ++i) {
        CommentItem &row = rows[i];
        row.comment = qobject_cast<Comment *>(m_comments->at(result.commentIndexes.at(i)));
        if (const int id = result.attachmentIds.at(i); id && row.comment)
            row.attachment =
                qobject_cast<CommentFile *>(row.comment->commentFiles()->entityById(id));
    }
    return rows;
}

void CommentsModel::startHead()
{
    Build *b = m_build.get();
    b->head = true;
    b->waiting = true;
    QVector<CommentHeadBuilder::Source> sources;
    sources.reserve(b->headEnd);
    const QVector<EntityBase *> &entities = m_comments->entities();
    for (int i = 0; i < b->headEnd; ++i) {
        if (auto *comment = qobject_cast<Comment *>(entities.at(i))) {
            sources.append({i, comment->toVariantMap().toJsonObject()});
            b->headRevisions.insert(i, comment->revision());
        }
    }
    buildAside(sources, 1, std::nullopt, &CommentsModel::takeHead);
}

void CommentsModel::takeHead(quint64 generation, const CommentHeadBuilder::Result &result)
{
    if (!m_build || m_build->generation != generation || !m_build->head)
        return;
    std::unique_ptr<Build> b = std::move(m_build);
    QHash<const Comment *, quint64> revisions;
    for (auto it = b->headRevisions.cbegin(); it != b->headRevisions.cend(); ++it) {
        if (const auto *comment = qobject_cast<const Comment *>(m_comments->at(it.key())))
            revisions.insert(comment, it.value());
    }
    const QVector<CommentItem> rows = pointedRows(result);
    const int count = rows.size();
    if (count > 0) {
        // Links are kept by row number: the shown rows' links move down with them.
        CommentLinkTable &links = Globals::instance()->commentLinks();
        CommentLinkTable moved = result.links;
        for (auto it = links.cbegin(); it != links.cend(); ++it)
            moved.insert(it.key() >= 1 ? it.key() + count : it.key(), it.value());
        links = moved;
        beginInsertRows(QModelIndex(), 1, count);
        m_rows.insert(1, count, CommentItem());
        std::copy(rows.cbegin(), rows.cend(), m_rows.begin() + 1);
        endInsertRows();
    }
    landed(revisions);
    // Comments appended meanwhile get their rows now.
    if (m_builtUpTo < m_comments->entities().size())
        startBuild(m_builtUpTo, false);
}

void CommentsModel::cancelBuild()
{
    m_build.reset();
}

void CommentsModel::onEntityUpdated(int index)
{
    EntityBase *entity = m_comments->at(index);
    if (!entity)
        return;
    // A comment read anew (an edit told by the socket) gets its rows made again; rows
    // still being made for it are checked when they come in.
    auto *comment = qobject_cast<Comment *>(entity);
    const auto built = comment ? m_rowRevision.constFind(comment) : m_rowRevision.constEnd();
    if (built != m_rowRevision.constEnd() && built.value() != comment->revision()) {
        rebuildComment(comment);
        return;
    }
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).comment == entity) {
            const QModelIndex i = this->index(row);
            emit dataChanged(i, i, {});
        }
    }
}

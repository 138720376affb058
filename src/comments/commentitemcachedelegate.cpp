#include "comments/commentitemcachedelegate.h"
#include "comments/commentitemcachedelegate_row.h"

#include "api/imagedownloader.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commentaudiolabel.h"
#include "comments/commentcard.h"
#include "comments/commentcomposer.h"
#include "comments/commentdocumentlayouts.h"
#include "comments/commentmediasize.h"
#include "comments/commentmediasource.h"
#include "comments/commentrowgeometry.h"
#include "comments/commentselection.h"
#include "comments/commentsview.h"
#include "comments/commentvideolabel.h"
#include "comments/safetextdocument.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "settings/options.h"
#include "widgets/pixmaputils.h"

#include <QAbstractTextDocumentLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcCommentRows, "tavo.comments.rows")

namespace {

const QColor unreadMark(0x69, 0xa2, 0xef);
const QColor frameColour(0xde, 0xde, 0xde);
const QColor nameColour(0x16, 0x60, 0xa1);
const QColor initialsBackground(0xed, 0x87, 0x4f);
const QColor letterbox(0xee, 0xee, 0xee);
const QColor captionBackground(0xfb, 0xfb, 0xfb);
const QColor replyButton(0xec, 0xec, 0xec);
const QColor replyButtonHovered(0xe0, 0xe0, 0xe0);
const QColor starCircle(0xe9, 0xe9, 0xe9);
constexpr int cornersUpper = 3;
constexpr int cornersAll = 15;

// The row's HTML laid out at width and drawn into a transparent picture of size.
QPixmap documentPicture(const QString &html, int width, const QSize &size, double ratio,
                        QPainter *like)
{
    QPixmap picture((QSizeF(size) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (picture.isNull())
        return picture;
    std::unique_ptr<QTextDocument> document(
        CommentSelection::rowDocument(html, width, like->font()));
    QPainter p(&picture);
    p.setFont(like->font());
    p.setBrush(like->brush());
    p.setRenderHints(like->renderHints());
    document->drawContents(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return picture;
}

QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QString durationText(int ms)
{
    const int minutes = ms / 60000;
    const int seconds = ms / 1000 - minutes * 60;
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

} // namespace

using namespace CommentRowHelpers;

CommentItemCacheDelegate::CommentItemCacheDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_layouts(new CommentDocumentLayouts(this))
{
    // A picture dropped to stay within the cache's bytes takes its link rectangles along,
    // and an image row the preview its file holds: only rows near the visible area keep
    // their pictures. The preview comes back from the image cache when the row shows.
    // Row pictures are large blocks of the heap that the allocator keeps once freed.
    m_giveBack = new QTimer(this);
    m_giveBack->setSingleShot(true);
    m_giveBack->setInterval(400);
    connect(m_giveBack, &QTimer::timeout, this, [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
    m_pictures.setRowDropped([this](int row) {
        m_linkRects.remove(row);
        if (!m_giveBack->isActive())
            m_giveBack->start();
        CommentsView *v = view();
        if (!v || !v->model())
            return;
        const QVariant value = v->model()->index(row, 0).data(Qt::UserRole);
        const CommentItem item = value.value<CommentItem>();
        if (item.type == CommentItem::Image && item.attachment)
            item.attachment->releasePixmap();
    });
    connect(m_layouts, &CommentDocumentLayouts::laidOut, this,
            &CommentItemCacheDelegate::onLaidOut);
}

CommentItemCacheDelegate::~CommentItemCacheDelegate() = default;

int CommentItemCacheDelegate::textWidth(int depth)
{
    return int(CommentRowGeometry::columnWidth() * 0.665) + m(1) - (depth - 1) * m(25);
}

CommentsView *CommentItemCacheDelegate::view() const
{
    return qobject_cast<CommentsView *>(parent());
}

void CommentItemCacheDelegate::clearCaches()
{
    m_sizeCache.clear();
    m_hints.clear();
    m_estimateHints.clear();
    m_pictures.clear();
    m_estimated.clear();
    m_waiting.clear();
    m_linkRects.clear();
    m_visibleFirst = -1;
    m_visibleLast = -1;
    m_heightsChanged = false;
    clearHover();
    deletePlayers();
}

void CommentItemCacheDelegate::dropRowPicture(int row) const
{
    m_pictures.remove(row);
    m_linkRects.remove(row);
}

void CommentItemCacheDelegate::deletePlayers()
{
    const auto players = m_players;
    m_players.clear();
    for (QWidget *player : players) {
        if (auto *video = qobject_cast<CommentVideoLabel *>(player))
            emit video->resetOnUpdate();
    }
    for (QWidget *player : players)
        delete player;
}

void CommentItemCacheDelegate::invalidateComment(int row)
{
    m_sizeCache.remove(row);
    m_hints.remove(row);
    m_estimateHints.remove(row);
    m_estimated.remove(row);
    m_waiting.remove(row);
    dropRowPicture(row);
}

QPixmap CommentItemCacheDelegate::newRowPicture(const RowContext &c, QPainter **rowPainter) const
{
    const double ratio = c.slice.ratio;
    QPixmap picture((QSizeF(c.b.width(), c.r.height()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    auto *p = new QPainter(&picture);
    p->setRenderHint(QPainter::Antialiasing);
    p->setFont(c.painter->font());
    p->setBrush(c.painter->brush());
    p->translate(-c.b.topLeft());
    p->setPen(Qt::white);
    p->setBrush(Qt::white);
    CommentCard::drawCard(c.slice, p);
    p->setBrush(c.painter->brush());
    *rowPainter = p;
    return picture;
}

void CommentItemCacheDelegate::drawCached(const RowContext &c,
                                          const std::function<void(QPainter *)> &draw) const
{
    if (c.r.height() > tallRowHeight) {
        drawBands(c, [&draw](QPainter *p, const QRect &) {
            if (draw)
                draw(p);
            return true;
        });
        return;
    }
    if (const QPixmap *kept = m_pictures.find(c.row)) {
        c.painter->drawPixmap(c.b.topLeft(), *kept);
        return;
    }
    QPainter *p = nullptr;
    QPixmap picture = newRowPicture(c, &p);
    if (draw)
        draw(p);
    delete p;
    c.painter->drawPixmap(c.b.topLeft(), picture);
    if (c.keep)
        m_pictures.insert(c.row, picture);
}

void CommentItemCacheDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    CommentsView *v = view();
    if (!v || !index.model())
        return;
    const QVariant value = index.data(Qt::UserRole);
    if (!value.canConvert<CommentItem>())
        return;
    painter->setRenderHint(QPainter::Antialiasing);

    RowContext c;
    c.painter = painter;
    c.option = option;
    c.index = index;
    c.view = v;
    c.item = value.value<CommentItem>();
    c.row = index.row();
    c.rowCount = index.model()->rowCount();
    if (c.row > 1) {
        const QVariant above = index.sibling(c.row - 1, 0).data(Qt::UserRole);
        if (above.canConvert<CommentItem>())
            c.previous = above.value<CommentItem>();
    }
    c.authorChanged = c.row < 2 || !c.previous.comment ||
                      (c.item.comment && c.previous.comment->idUser() != c.item.comment->idUser());
    const int depth = depthOf(c.item);
    c.r = option.rect;
    if (c.item.type != CommentItem::Top && c.item.type != CommentItem::Bottom) {
        // A row laid out by an estimate is measured now; its picture waits for the
        // layout at its height.
        m_measureAll = true;
        const int measured = sizeHint(option, index).height();
        m_measureAll = false;
        if (measured != c.r.height()) {
            c.keep = false;
            scheduleRelayout();
        }
    }
    c.k = CommentRowGeometry::content(c.r);
    c.b = CommentRowGeometry::band(c.r);
    c.u = CommentRowGeometry::bubble(c.r, depth, c.row, c.rowCount);
    c.selected = (v->isSelecting() || v->isSelectionFinished()) &&
                 v->selectionStart() != v->selectionEnd() && v->firstSelectedRow() <= c.row &&
                 c.row <= v->lastSelectedRow();
    c.starred = c.item.comment && c.item.comment->hasSection(c.item.dataUid);
    const bool unread = c.item.comment && !c.item.comment->isRead();

    c.slice.first = c.row == 1;
    c.slice.last = c.row == c.rowCount - 1;
    c.slice.top = c.row == 0;
    c.slice.radius = m(1) + m(3);
    c.slice.band = c.b;
    c.slice.ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    c.slice.card = c.k;
    c.slice.info.firstRow = c.row == 1;
    c.slice.info.unread = unread;
    c.slice.info.item = c.item;
    c.slice.info.content = c.k;
    c.slice.info.starred = c.starred;
    c.slice.info.painter = painter;
    c.slice.info.option = option;
    c.slice.bubble = c.u;

    painter->save();
    painter->setPen(Qt::white);
    painter->setBrush(Qt::transparent);
    if (c.row != 1 && c.item.type != CommentItem::Bottom && c.item.type != CommentItem::Top) {
        if (unread)
            painter->fillRect(c.r, unreadMark);
        if (c.starred)
            painter->fillRect(c.r, Qt::yellow);
    }

    switch (c.item.type) {
    case CommentItem::Header:
        paintHeader(c);
        break;
    case CommentItem::Text:
        paintText(c);
        break;
    case CommentItem::Image:
        paintImage(c);
        break;
    case CommentItem::Video:
        paintVideo(c);
        break;
    case CommentItem::Voice:
        paintVoice(c);
        break;
    case CommentItem::Notice:
        paintNotice(c, false);
        break;
    case CommentItem::Edited:
        paintNotice(c, true);
        break;
    case CommentItem::Bottom:
        paintBottom(c);
        break;
    case CommentItem::Top:
        paintTop(c);
        break;
    case CommentItem::Separator:
        paintSeparator(c);
        break;
    default:
        break;
    }
    paintCommon(c);
    painter->restore();
}

void CommentItemCacheDelegate::paintHeader(const RowContext &c) const
{
    drawCached(c, [&](QPainter *p) {
        if (!c.item.comment)
            return;
        const double ratio = c.slice.ratio;
        const int side = qRound(m(33) * ratio);
        QPixmap avatar = c.item.comment->authorAvatar();
        if (!avatar.isNull())
            avatar = PixmapUtils::roundedLogo(avatar, QSize(side, side), false);
        else
            avatar = PixmapUtils::initialsLogo(c.item.comment->authorName(), Qt::white,
                                               initialsBackground, QSize(side, side), false, 0, 0,
                                               QStringLiteral("Sans Serif"));
        avatar.setDevicePixelRatio(ratio);
        const QPoint at(c.u.left(), c.u.top() + m(10));
        p->drawPixmap(at, avatar);
        // The name is plain text, whatever it holds.
        const QString name = c.item.comment->authorName();
        const int nameWidth =
            QFontMetrics(p->font()).boundingRect(QRect(0, 0, 100, 100), 0, name).width();
        p->setPen(nameColour);
        p->drawText(QRectF(c.u.left() + int(avatar.width() / ratio) + m(10), at.y() - m(2),
                           nameWidth, m(33)),
                    Qt::AlignLeft | Qt::AlignVCenter, name);
    });
}

void CommentItemCacheDelegate::paintText(const RowContext &c) const
{
    if (c.r.height() > tallRowHeight || CommentDocumentLayouts::isLong(c.item.html)) {
        drawBands(c, [&](QPainter *p, const QRect &strip) { return drawLongText(c, p, strip); });
    } else {
        drawCached(c, [&](QPainter *p) {
            p->drawPixmap(c.u.topLeft(), documentPicture(c.item.html, c.u.width(), c.u.size(),
                                                         c.slice.ratio, c.painter));
        });
    }
    if (c.selected)
        CommentSelection::paintSelection(
            c.painter, c.u, c.item.html, c.row, c.view->selectionStart(), c.view->selectionEnd(),
            c.view->verticalScrollBar()->value(), &c.view->selectionTexts());
}

QPixmap CommentItemCacheDelegate::requestPreview(CommentFile *file, const QSize &box, int corners,
                                                 double ratio) const
{
    if (!file->pixmap().isNull())
        return file->pixmap();
    const QString url = file->mediumUrl();
    if (!CommentMediaSource::isServiceMedia(url))
        return QPixmap();
    ImageDownloader *images = Globals::instance()->imageDownloader();
    if (!images || images->isQueued(url))
        return QPixmap();
    const int radius = m(1) + m(3);
    auto store = [box, corners, radius, ratio](CommentFile *f, const QPixmap &downloaded) {
        f->setPixmap(
            PixmapUtils::commentPicture(downloaded, box, box, radius, corners, ratio, Qt::black));
    };
    QPointer<CommentFile> guard(file);
    const QPixmap now = images->getPixmap(url, file, [guard, store](const QPixmap &pixmap) {
        if (guard && !pixmap.isNull())
            store(guard.data(), pixmap);
    });
    if (!now.isNull())
        store(file, now);
    return now;
}

void CommentItemCacheDelegate::paintImage(const RowContext &c) const
{
    QRect box;
    if (!c.item.attachment || !CommentMediaSize::mediaRect(c.u.width(), c.r, c.item, &box))
        return;
    const int radius = m(1) + m(3);
    const int corners = c.item.hasCaption ? cornersUpper : cornersAll;
    auto captionBox = [&](int pictureHeight) {
        return CommentRowGeometry::caption(
            c.u, QRect(box.topLeft(), QSize(box.width(), pictureHeight)), false);
    };
    int pictureHeight = box.height();
    // Draws the picture, its caption and frame on p; false while the picture is fetched or
    // the caption has no room (nothing to keep).
    auto drawContent = [&](QPainter *p, const QPixmap &preview) {
        const QPixmap picture = PixmapUtils::commentPicture(preview, box.size(), box.size(), radius,
                                                            corners, 1.0, Qt::black);
        pictureHeight = picture.height();
        const QRectF clip(QPointF(c.u.left() + m(1), c.u.top() + m(1)),
                          QPointF(c.u.right() - m(1), c.u.bottom() - m(15) - m(1)));
        const QPainterPath path = roundedPath(clip, radius);
        const QRegion strip = p->hasClipping() ? p->clipRegion() : QRegion();
        p->setClipPath(path, strip.isEmpty() ? Qt::ReplaceClip : Qt::IntersectClip);
        const int bottom = c.u.top() + picture.height() - 1;
        p->fillRect(QRect(QPoint(c.u.left(), c.u.top()), QPoint(c.u.right(), bottom)), letterbox);
        p->drawPixmap(QRectF((c.u.left() + c.u.right()) / 2 - (picture.width() - 1) / 2, c.u.top(),
                             picture.width(), picture.height()),
                      picture, QRectF(picture.rect()));
        const QRect t = captionBox(picture.height());
        if (c.item.hasCaption) {
            p->fillRect(
                QRect(QPoint(c.u.left(), bottom), QPoint(c.u.right(), c.u.bottom() - m(15))),
                captionBackground);
            if (t.width() > 0 && t.height() > 0)
                p->drawPixmap(t.topLeft(), documentPicture(c.item.html, t.width(), t.size(),
                                                           c.slice.ratio, c.painter));
        }
        p->setPen(QPen(QBrush(frameColour), 2.0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
        p->setClipping(false);
        return !c.item.hasCaption || !t.isEmpty();
    };
    if (c.r.height() > tallRowHeight) {
        // A very tall picture: bands, as for long texts.
        drawBands(c, [&](QPainter *p, const QRect &) {
            const QPixmap preview = requestPreview(c.item.attachment, box.size(), corners, 1.0);
            return !preview.isNull() && drawContent(p, preview);
        });
    } else if (const QPixmap *kept = m_pictures.find(c.row)) {
        c.painter->drawPixmap(c.b.topLeft(), *kept);
    } else {
        const QPixmap preview = requestPreview(c.item.attachment, box.size(), corners, 1.0);
        if (preview.isNull()) {
            QPainter *painter = c.painter;
            painter->save();
            painter->setPen(Qt::white);
            painter->setBrush(Qt::white);
            CommentCard::drawCard(c.slice, painter);
            painter->restore();
            return;
        }
        QPainter *p = nullptr;
        QPixmap rowPicture = newRowPicture(c, &p);
        const bool keep = drawContent(p, preview);
        delete p;
        c.painter->drawPixmap(c.b.topLeft(), rowPicture);
        if (keep && c.keep)
            m_pictures.insert(c.row, rowPicture);
    }
    if (c.item.hasCaption && c.selected)
        CommentSelection::paintSelection(c.painter, captionBox(pictureHeight), c.item.html, c.row,
                                         c.view->selectionStart(), c.view->selectionEnd(),
                                         c.view->verticalScrollBar()->value(),
                                         &c.view->selectionTexts());
}

QWidget *CommentItemCacheDelegate::ensureVideoPlayer(const RowContext &c, const QRect &box) const
{
    if (auto *existing = qobject_cast<CommentVideoLabel *>(m_players.value(c.row)))
        return existing;
    delete m_players.take(c.row);
    qCInfo(lcCommentRows) << "lazy-creating video player";
    dropRowPicture(c.row);
    CommentFile *file = c.item.attachment;
    auto *player = new CommentVideoLabel(file->fileUrl(), c.item.comment->idUser(),
                                         c.item.comment->dtaCreate(), c.view->viewport());
    const int corners = c.item.hasCaption ? cornersUpper : cornersAll;
    player->setCorners(corners);
    const int radius = m(1) + m(3);
    const double ratio = c.slice.ratio;
    auto show = [box, radius, ratio, corners](CommentVideoLabel *label, const QPixmap &pixmap) {
        label->setMinimumSize(box.size());
        label->setMaximumSize(box.size());
        label->setPixmap(PixmapUtils::commentPicture(pixmap, box.size(), box.size(), radius,
                                                     corners, ratio, Qt::black));
    };
    QPixmap preview = file->pixmap();
    const QString url = file->mediumUrl();
    ImageDownloader *images = Globals::instance()->imageDownloader();
    if (preview.isNull() && images && CommentMediaSource::isServiceMedia(url) &&
        !images->isQueued(url)) {
        QPointer<CommentVideoLabel> guard(player);
        preview = images->getPixmap(url, player, [guard, show](const QPixmap &pixmap) {
            if (guard && !pixmap.isNull())
                show(guard.data(), pixmap);
        });
    }
    if (!preview.isNull())
        show(player, preview);
    player->setDurationText(durationText(file->duration()));
    player->setFilePath(file->fileName());
    const int side = qMin(qMin(box.width() / 2, box.height() / 2), m(100));
    player->setPlayIconSize(QSize(side, side));
    player->show();
    m_players.insert(c.row, player);
    return player;
}

void CommentItemCacheDelegate::paintVideo(const RowContext &c) const
{
    QRect box;
    if (!c.item.attachment || !c.item.comment ||
        !CommentMediaSize::mediaRect(c.u.width(), c.r, c.item, &box)) {
        c.painter->save();
        c.painter->setPen(Qt::white);
        c.painter->setBrush(Qt::white);
        CommentCard::drawCard(c.slice, c.painter);
        c.painter->restore();
        return;
    }
    QWidget *player = ensureVideoPlayer(c, box);
    const int x = (c.u.left() + c.u.right()) / 2 - (box.width() - 1) / 2;
    player->setGeometry(
        QRect(QPoint(x + m(1), c.u.top() + m(1)),
              QPoint(x + box.width() - 1 + m(1), c.u.top() + box.height() - 1 + m(1))));
    const int v = c.u.top() + box.height() - 1;
    drawCached(c, [&](QPainter *p) {
        const int radius = m(1) + m(3);
        const int height =
            c.item.hasCaption ? c.u.bottom() - m(15) - m(1) - (c.u.top() + m(1)) : box.height();
        const QPainterPath path =
            roundedPath(QRectF(x + m(1), c.u.top() + m(1), box.width() - 2 * m(1), height), radius);
        p->setClipPath(path);
        if (c.item.hasCaption) {
            p->fillRect(QRect(QPoint(x, v), QPoint(x + box.width() - 1, c.u.bottom() - m(15))),
                        captionBackground);
            const int width = box.width() - m(10) - m(20);
            const int h = c.u.bottom() - m(15) - m(10) - v + 1;
            if (width > 0 && h > 0)
                p->drawPixmap(
                    QPoint(x + m(20), v + m(10)),
                    documentPicture(c.item.html, width, QSize(width, h), c.slice.ratio, c.painter));
        }
        p->setPen(QPen(QBrush(frameColour), 2.0, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
        p->setClipping(false);
    });
    if (c.item.hasCaption && c.selected)
        CommentSelection::paintSelection(
            c.painter, CommentRowGeometry::caption(c.u, box, true), c.item.html, c.row,
            c.view->selectionStart(), c.view->selectionEnd(), c.view->verticalScrollBar()->value(),
            &c.view->selectionTexts());
}

void CommentItemCacheDelegate::relayStartedPlaying(CommentAudioLabel *from) const
{
    // One voice message at a time: every other row pauses.
    for (QWidget *player : m_players) {
        auto *voice = qobject_cast<CommentAudioLabel *>(player);
        if (voice && voice != from)
            voice->pauseIfPlaying();
    }
}

QWidget *CommentItemCacheDelegate::ensureVoicePlayer(const RowContext &c) const
{
    if (auto *existing = qobject_cast<CommentAudioLabel *>(m_players.value(c.row)))
        return existing;
    delete m_players.take(c.row);
    qCInfo(lcCommentRows) << "lazy-creating audio player";
    auto *player = new CommentAudioLabel(c.view->viewport());
    player->setFile(c.item.attachment);
    QPointer<CommentAudioLabel> guard(player);
    connect(player, &CommentAudioLabel::startedPlaying, this, [this, guard] {
        if (guard)
            relayStartedPlaying(guard.data());
    });
    player->show();
    m_players.insert(c.row, player);
    return player;
}

void CommentItemCacheDelegate::paintVoice(const RowContext &c) const
{
    if (c.item.attachment) {
        QWidget *player = ensureVoicePlayer(c);
        player->setGeometry(QRect(c.u.topLeft(), player->sizeHint()));
    }
    drawCached(c, {});
}

void CommentItemCacheDelegate::paintNotice(const RowContext &c, bool edited) const
{
    drawCached(c, [&](QPainter *p) {
        QFont font = c.painter->font();
        if (edited) {
            font.setPixelSize(m(10));
            p->setPen(Qt::gray);
        } else {
            font.setItalic(true);
            font.setPixelSize(qMax(1, QFontInfo(c.painter->font()).pixelSize() * 7 / 8));
            p->setPen(Qt::darkGreen);
        }
        p->setFont(font);
        p->drawText(QRect(QPoint(c.u.left(), c.u.top() + m(10)), c.u.bottomRight()), 0,
                    SafeTextDocument::visibleText(c.item.html));
    });
}

void CommentItemCacheDelegate::paintBottom(const RowContext &c) const
{
    const QPixmap *kept = m_pictures.find(c.row);
    if (kept && qRound(kept->height() / kept->devicePixelRatioF()) != c.r.height())
        dropRowPicture(c.row);
    drawCached(c, {});
}

void CommentItemCacheDelegate::paintTop(const RowContext &c) const
{
    QWidget *bar = Globals::instance()->commentsControlBar();
    if (!bar || c.row != 0)
        return;
    const QRect g = c.view->viewport()->geometry();
    bar->move((g.left() + g.right()) / 2 - (bar->width() - 1) / 2, c.r.top() + m(10));
}

void CommentItemCacheDelegate::paintSeparator(const RowContext &c) const
{
    drawCached(c, [&](QPainter *p) {
        const int y = (c.u.top() + c.u.bottom()) / 2;
        p->setPen(Qt::lightGray);
        p->drawLine(c.u.left(), y, c.u.right(), y);
    });
}

void CommentItemCacheDelegate::paintCommon(const RowContext &c) const
{
    QPainter *painter = c.painter;
    const int depth = depthOf(c.item);
    if (c.row != c.rowCount - 1) {
        painter->setPen(
            QPen(QBrush(Qt::lightGray), m(1), Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        for (int i = 1; i < depth; ++i) {
            const qreal x = c.u.left() - (i * m(25) + 0.5);
            painter->drawLine(QPointF(x, c.u.top()), QPointF(x, c.u.bottom()));
        }
    }
    const bool firstOfComment = c.authorChanged || c.item.comment != c.previous.comment;
    if (c.item.type != CommentItem::Top && c.item.comment && firstOfComment) {
        QRect area(c.k.topLeft(), c.k.bottomRight());
        if (c.row == 1)
            area.translate(0, m(30));
        CommentCard::drawHeaderTime(c.option.fontMetrics, c.item, painter, area);
    }

    CommentComposer *composer = CommentComposer::current();
    const bool buttons = !c.view->isWheelScrolling() && m_hoverIndex.isValid() &&
                         m_hoverIndex.row() == c.row && hasButtons(c.item);
    if (buttons) {
        const int f = c.option.fontMetrics.height();
        const qreal shift = m(25) / 2 + m(8) + (m(2) % 2 ? 0.5 : 0.0);
        painter->setPen(QPen(QBrush(unreadMark), m(2), Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        painter->drawLine(QPointF(c.u.left() - shift, qMin(c.u.top(), c.u.bottom() - f - m(10))),
                          QPointF(c.u.left() - shift, c.u.bottom()));
        const int s = f + m(10);
        const QRectF reply(c.u.left() - m(10) - 2 * m(25), c.u.bottom() - s, s, s);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_hoverReply ? replyButtonHovered : replyButton);
        painter->drawRoundedRect(reply, m(3), m(3));
        QFont icons = painter->font();
        icons.setFamily(QStringLiteral("Fontello"));
        icons.setPixelSize(m(20));
        painter->setFont(icons);
        painter->setPen(QColor(0, 0, 0));
        painter->drawText(reply, Qt::AlignHCenter | Qt::AlignVCenter, QString(QChar(0xE848)));
        if (composer && !composer->isReplyMode())
            composer->setAnchorRow(c.row);
        icons.setPixelSize(m(15));
        painter->setFont(icons);
        const int side = qMin(c.u.height(), f + m(4));
        const QRectF star(c.k.left() + m(10), c.k.bottom() - side, side, side);
        if (m_hoverStar) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(starCircle);
            painter->drawEllipse(star.toRect());
            painter->setPen(CommentCard::starColour);
            painter->drawText(star, Qt::AlignCenter, QString(QChar(c.starred ? 0xE811 : 0xE814)));
        } else if (!c.starred) {
            painter->setPen(Qt::gray);
            painter->drawText(star, Qt::AlignCenter, QString(QChar(0xE814)));
        }
    }
    placeComposer(c);
}

void CommentItemCacheDelegate::placeComposer(const RowContext &c) const
{
    CommentComposer *composer = CommentComposer::current();
    QWidget *widget = composerWidget();
    if (c.row == c.rowCount - 2 && composer && !composer->typingText().isEmpty()) {
        QFont font = c.painter->font();
        font.setPixelSize(m(12));
        font.setItalic(true);
        c.painter->setFont(font);
        c.painter->setPen(Qt::darkGray);
        c.painter->drawText(QPoint(c.k.left() + m(50), c.k.bottom() - m(2)),
                            composer->typingText());
    }
    if (!composer || !widget)
        return;
    const QRect g = c.view->viewport()->geometry();
    const int x = (g.left() + g.right()) / 2 - (widget->width() - 1) / 2;
    if (composer->isReplyMode() && !composer->typingRowVisible()) {
        const QModelIndex anchor = c.index.model()->index(composer->anchorRow(), 0);
        widget->move(x, c.view->visualRect(anchor).bottom());
    } else if (c.row == c.rowCount - 1 && c.item.type == CommentItem::Bottom) {
        widget->move(x, c.k.top() + m(10));
    }
}

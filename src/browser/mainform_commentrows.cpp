#include "browser/mainform.h"

#include "api/commentreadapi.h"
#include "api/enqueueapirequest.h"
#include "api/ticketchangestaredapi.h"
#include "api/ticketchangestaredcommentapi.h"
#include "app/globals.h"
#include "browser/mainformui.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentmediasource.h"
#include "comments/commentvideolabel.h"
#include "gallery/displayimage.h"
#include "gallery/displayvideo.h"
#include "gallery/mediaplayer.h"
#include "model/comment.h"
#include "model/commentfile.h"
#include "model/ticket.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QStackedWidget>

#include <memory>

// What clicks on the rows of the comments page do: read marks, section stars, media.

namespace {

// The request goes in every outcome; a 401 also ends the session (the base class).
void deleteWhenDone(BaseAPI *api)
{
    QObject::connect(api, &BaseAPI::finished, api, &QObject::deleteLater);
    QObject::connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    QObject::connect(api, &BaseAPI::authenticationError, api, &QObject::deleteLater);
}

} // namespace

void MainForm::setUpCommentRowActions()
{
    connect(m_commentsDelegate, &CommentItemCacheDelegate::commentRead, this,
            &MainForm::onCommentRead);
    connect(m_commentsDelegate, &CommentItemCacheDelegate::commentStar, this,
            &MainForm::onCommentStar);
    connect(m_commentsDelegate, &CommentItemCacheDelegate::commentItemContentActivate, this,
            &MainForm::openCommentMedia);
}

void MainForm::onCommentRead(const CommentItem &item)
{
    if (!item.comment)
        return;
    // A reload may delete the comment before the answer comes.
    const QPointer<Comment> comment(item.comment);
    const int ticketId = item.comment->idIssue();
    auto *api = new CommentReadAPI();
    deleteWhenDone(api);
    connect(api, &BaseAPI::finished, this, [this, comment, ticketId] {
        // Once the ticket is left its list is read again, unread counts included.
        if (!comment || comment->isRead() || !isShownTicket(ticketId))
            return;
        comment->setRead(true);
        emit comment->dataUpdated();
        if (Ticket *ticket = Globals::instance()->ticketById(ticketId))
            ticket->decrementUnreadEvents();
    });
    enqueueApiRequest(api, item.comment->id());
}

void MainForm::onCommentStar(const CommentItem &item)
{
    if (!item.comment || item.dataUid.isEmpty())
        return;
    const QPointer<Comment> comment(item.comment);
    const int ticketId = item.comment->idIssue();
    const QString uid = item.dataUid;
    auto *api = new TicketChangeStaredCommentAPI(this);
    deleteWhenDone(api);
    connect(api, &BaseAPI::finished, this, [this, api, comment, ticketId, uid] {
        if (!comment || !isShownTicket(ticketId))
            return;
        // The section takes the state the service answered (unchanged on a bad answer).
        if (comment->hasSection(uid) == api->isStarred())
            return;
        comment->toggleSection(uid);
        const bool starred = comment->hasSection(uid);
        m_starredSectionCount = qMax(0, m_starredSectionCount + (starred ? 1 : -1));
        if (const Ticket *ticket = Globals::instance()->ticketById(ticketId)) {
            if (starred && !ticket->isStarred())
                setTicketStar(ticketId, true);
            else if (!starred && m_starredSectionCount == 0 && ticket->isStarred())
                setTicketStar(ticketId, false);
        }
        emit comment->dataUpdated();
    });
    enqueueApiRequest(api, item.comment->id(), uid, !item.comment->hasSection(uid));
}

void MainForm::setTicketStar(int ticketId, bool starred)
{
    auto *api = new TicketChangeStaredAPI(this);
    deleteWhenDone(api);
    connect(api, &BaseAPI::finished, this, [this, api, ticketId] {
        if (isShownTicket(ticketId) &&
            ui->ticketsStackedWidget->currentWidget() == ui->ticketCommentsPage)
            showStar(api->isStarred());
    });
    enqueueApiRequest(api, ticketId, starred);
}

void MainForm::openCommentMedia(const CommentItem &item)
{
    CommentFile *file = item.attachment;
    if (!item.comment || !file ||
        (item.type != CommentItem::Image && item.type != CommentItem::Video))
        return;
    const QString url = file->fileUrl();
    if (!CommentMediaSource::isServiceMedia(url)) {
        CommentMediaSource::logRefused("MainForm::openCommentMedia", url);
        return;
    }
    const int author = item.comment->idUser();
    const QDateTime created = item.comment->dtaCreate();
    if (item.type == CommentItem::Image) {
        auto *viewer = new DisplayImage(url, author, created);
        viewer->setFileName(QFileInfo(file->fileName()).completeBaseName());
        viewer->show();
        return;
    }
    // The label is never shown: its player plays in the full-screen viewer, and both go
    // when the viewer closes.
    auto *label = new CommentVideoLabel();
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setVideo(url, author, created);
    label->setFilePath(file->fileName());
    const auto opened = std::make_shared<bool>(false);
    connect(label, &CommentVideoLabel::videoViewerOpened, label,
            [label, opened](DisplayVideo *viewer) {
                *opened = true;
                connect(viewer, &QObject::destroyed, label, &QObject::deleteLater);
            });
    label->startPlay();
    label->displayFullScreen();
    if (!*opened)
        label->deleteLater();
}

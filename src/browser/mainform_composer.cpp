#include "browser/mainform.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "comments/commentitem.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "editors/commenteditor.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/ticket.h"
#include "gallery/delayedpixmap.h"
#include "model/comment.h"
#include "widgets/sendbuttontooltip.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// The comment composer that floats over the comment list: its status line, its place
// among the rows and the replies started from a row.

void MainForm::setUpComposer()
{
    CommentEditor *editor = ui->commentEditor;
    ui->verticalLayout_3->removeWidget(editor);
    editor->setFixedWidth(contentWidth);
    editor->setMinimumHeight(editor->minimumComposerHeight());
    editor->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    editor->move(0, 0);
    editor->raise();
    Globals::instance()->setCommentEditor(editor);

    // The button goes before the page that holds the card.
    auto *tip =
        new SendButtonToolTip(ui->ticketCommentsPage, editor->sendButton(), editor->sendButton());
    editor->sendButton()->installEventFilter(tip);

    connect(editor, &BaseEditor::statusShowed, this, &MainForm::showComposerStatus);
    connect(editor, &BaseEditor::statusCleared, this, &MainForm::hideComposerStatus);
    connect(editor, &BaseEditor::resized, this, &MainForm::updateCommentEditorStatusGeometry);
    connect(editor, &BaseEditor::heightTextChanged, this, &MainForm::onComposerHeightChanged);
    connect(editor, &BaseEditor::replyModeFinished, this, &MainForm::placeComposer);
    connect(editor, &BaseEditor::userTyped, this, [this] {
        // The typing notice is drawn in the row above the composer's room.
        const int row = m_commentsModel->rowCount() - 2;
        if (row >= 0)
            ui->commentsView->update(m_commentsModel->index(row, 0));
    });
    // A status the service confirmed: the list shows the ticket where it now belongs.
    connect(editor, &CommentEditor::statusChanged, this, &MainForm::findPagesByTicket);
    connect(editor, &CommentEditor::backTabPressed, this, [this] {
        if (!ui->ticketNameLabel->isReadOnly())
            ui->ticketNameLabel->setFocus(Qt::BacktabFocusReason);
    });
    connect(ui->commentsView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &MainForm::placeFloatingWidgets);
    // Rows that come, go or change height move the last row without a scroll when the
    // list is short.
    connect(ui->commentsView, &CommentsView::laidOut, this, &MainForm::placeFloatingWidgets);
    connect(m_commentsDelegate, &CommentItemCacheDelegate::commentReply, this,
            &MainForm::onCommentReply);
}

void MainForm::showComposerStatus(const QString &status)
{
    m_statusLabel->setText(status);
    updateCommentEditorStatusGeometry();
    m_statusFrame->show();
    m_statusFrame->raise();
}

void MainForm::hideComposerStatus()
{
    m_statusLabel->clear();
    m_statusFrame->hide();
}

// In the list's last row, which keeps the composer's room under the last comment; the
// row painter puts it at the same place. Without rows it goes under the header.
void MainForm::placeComposer()
{
    CommentEditor *editor = ui->commentEditor;
    const int rows = m_commentsModel->rowCount();
    if (rows == 0) {
        placeFloatingHeader();
        const QWidget *header = ui->commentsControlBarWidget;
        editor->move(header->x(), header->y() + header->height() + uiMetric(10));
        return;
    }
    CommentsView *view = ui->commentsView;
    const QRect last = view->visualRect(m_commentsModel->index(rows - 1, 0));
    const int y = view->viewport()->mapTo(ui->ticketCommentsPage, last.topLeft()).y();
    editor->move(editor->x(), y + uiMetric(10));
}

void MainForm::placeFloatingWidgets()
{
    placeFloatingHeader();
    CommentEditor *editor = ui->commentEditor;
    if (!editor->isReplyMode() || editor->typingRowVisible()) {
        placeComposer();
        return;
    }
    const int anchor = editor->anchorRow();
    if (anchor < 0 || anchor >= m_commentsModel->rowCount())
        return;
    CommentsView *view = ui->commentsView;
    const QRect row = view->visualRect(m_commentsModel->index(anchor, 0));
    const int y = view->viewport()->mapTo(ui->ticketCommentsPage, row.bottomLeft()).y();
    editor->move(editor->x(), y);
}

void MainForm::onComposerHeightChanged()
{
    m_commentsModel->refreshLastItem();
    CommentsView *view = ui->commentsView;
    QScrollBar *bar = view->verticalScrollBar();
    CommentEditor *editor = ui->commentEditor;
    const int anchor = editor->anchorRow();
    if (editor->isReplyMode() && anchor >= 0 && anchor < m_commentsModel->rowCount() &&
        !editor->typingRowVisible()) {
        const QRect row = view->visualRect(m_commentsModel->index(anchor, 0));
        const int below = view->viewport()->height() - row.bottom();
        if (editor->height() <= below)
            return;
        const int wanted = bar->value() + editor->height() - below;
        if (wanted <= bar->maximum()) {
            bar->setValue(wanted);
            return;
        }
        editor->setTypingRowVisible(true);
    }
    view->scrollToBottom();
}

void MainForm::onCommentReply(const CommentItem &item)
{
    CommentEditor *editor = qobject_cast<CommentEditor *>(Globals::instance()->commentEditor());
    if (!editor || !item.comment)
        return;
    // The picture is read once; the frame keeps its own copy.
    DelayedPixmap *thumbnail = CommentsModel::createDelayedPixmap(editor, item.attachment);
    editor->replyComment(item.comment->idIssue(), item.comment->id(), item.dataUid,
                         item.comment->authorName(), item.html, thumbnail);
    if (thumbnail)
        thumbnail->deleteLater();
}

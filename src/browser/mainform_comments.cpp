#include "browser/mainform.h"

#include "api/commentgetapi.h"
#include "api/commentsapi.h"
#include "api/enqueueapirequest.h"
#include "api/socketio.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "comments/commentitemcachedelegate.h"
#include "comments/commentsmodel.h"
#include "comments/commentsview.h"
#include "comments/linkifier.h"
#include "editors/commenteditor.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "taskbar/currenttaskbar.h"
#include "widgets/combobox.h"
#include "widgets/hintwidget.h"
#include "widgets/hoveringlistview.h"
#include "widgets/linkpolicy.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <limits>

// The comments page of one ticket.

namespace {

int smallSpacing()
{
    return uiMetric(6);
}

int pageMargin()
{
    return uiMetric(20);
}

// Calls its function once, in an event-loop turn after the watched widget's first paint.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *watched, std::function<void()> then)
        : QObject(watched), m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            watched->removeEventFilter(this);
            // Posted: the paint ends and reaches the screen first.
            QTimer::singleShot(0, watched, std::move(m_then));
            m_then = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

// Makes the link script's engine (tens of milliseconds on the GUI thread); one already
// made, working or not, costs nothing.
void prepareLinkifier()
{
    if (Linkifier *linkifier = Globals::instance()->linkifier())
        linkifier->prepare();
}

// Makes the engine and then, in a turn of its own (input that came meanwhile goes first),
// runs the script once.
void prepareLinkifierAhead()
{
    Linkifier *linkifier = Globals::instance()->linkifier();
    if (!linkifier)
        return;
    linkifier->prepare();
    QTimer::singleShot(0, linkifier, [linkifier] { linkifier->warmUp(); });
}

} // namespace

void MainForm::setUpCommentsPage()
{
    CommentsView *view = ui->commentsView;
    m_commentsModel = new CommentsModel(m_comments, this);
    m_commentsDelegate = new CommentItemCacheDelegate(view);
    view->setItemDelegate(m_commentsDelegate);
    view->setModel(m_commentsModel);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    view->setAutoScroll(false);
    ui->ticketCommentsPage->setFocusPolicy(Qt::ClickFocus);

    // The header floats over the list's first row.
    QWidget *header = ui->commentsControlBarWidget;
    ui->verticalLayout_3->removeWidget(header);
    header->setFixedWidth(contentWidth);
    header->setMinimumHeight(uiMetric(33) + 2 * smallSpacing());
    header->move(0, 0);
    header->raise();

    m_statusFrame = new QLabel(ui->ticketCommentsPage);
    m_statusFrame->setObjectName(QStringLiteral("commentEditorStatusFrame"));
    auto *statusLayout = new QHBoxLayout(m_statusFrame);
    statusLayout->setContentsMargins(pageMargin(), smallSpacing(), 0, smallSpacing());
    m_statusLabel = new QLabel(m_statusFrame);
    m_statusLabel->setTextFormat(Qt::PlainText);
    statusLayout->addWidget(m_statusLabel);
    m_statusFrame->hide();

    connect(m_commentsApi, &BaseAPI::finished, this, &MainForm::onCommentsPageRead);
    connect(m_commentsApi, &CommentsAPI::pagesLanded, this, &MainForm::onCommentsLoaded);
    connect(m_commentsApi, &BaseAPI::error, this, &MainForm::onCommentsFailed);
    connect(m_commentsApi, &CommentsAPI::countCommentsStar, this,
            [this](int count) { m_starredSectionCount = count; });

    // A rebuild of the rows drops every cached row picture and player first.
    connect(m_commentsModel, &CommentsModel::parsingStarted, this, [this] {
        ui->commentsView->setUpdatesEnabled(false);
        m_commentsDelegate->clearCaches();
    });
    connect(m_commentsModel, &CommentsModel::parsingFinished, this, [this] {
        ui->commentsView->setUpdatesEnabled(true);
        if (m_commentsToBottom) {
            m_commentsToBottom = false;
            ui->commentsView->scrollToBottom();
            placeFloatingWidgets();
        }
    });
    connect(m_commentsModel, &CommentsModel::invalidate, this, &MainForm::reloadComments);
    connect(
        m_commentsModel, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &first) { m_commentsDelegate->invalidateComment(first.row()); });
    connect(m_commentsDelegate, &CommentItemCacheDelegate::commentHyperlinkActivated, this,
            &MainForm::openCommentLink);
    setUpCommentRowActions();
    setUpComposer();
    // The link script's engine is made in the first quiet moment after the ticket list
    // shows, so that opening a ticket from it does not wait on the engine.
    new AfterFirstPaint(ui->ticketsListView->viewport(), prepareLinkifierAhead);

    if (SocketIO *socket = Globals::instance()->socket()) {
        connect(socket, &SocketIO::newIssueCommentRequested, this,
                [this](int64_t commentId, int64_t ticketId, bool) {
                    onNewIssueComment(commentId, ticketId);
                });
    }
}

// The current-task bar exists only after the page is set up: call once it does.
void MainForm::onEnterTicketComments(int ticketId)
{
    if (const Ticket *ticket = Globals::instance()->ticketById(ticketId))
        onEnterTicketComments(ticket);
}

void MainForm::onEnterTicketComments(const Ticket *ticket)
{
    if (!ticket)
        return;
    // The pointer may not outlive the calls below: a project switch replaces the list.
    QPointer<const Ticket> guard(ticket);
    const int id = ticket->id();
    const int number = ticket->number();
    const int projectId = ticket->idProject();
    if (id != m_openedTicketId)
        dropCommentFetches();

    ui->commentsView->setUpdatesEnabled(false);
    resetCommentList();
    ui->commentEditor->clear();
    ui->commentEditor->clearId();
    leaveKeywordSearch();
    ui->messageLabel->clear();

    if (isTimerRunning())
        m_currentTaskBar->setSelectedTicketId(id);
    else
        setTicketToTaskBar(ticket);

    m_openedTicketProjectId = projectId;
    if (m_currentProjectId < 0)
        onUpdateCategory(0);

    const Ticket *held = Globals::instance()->ticketById(id);
    ticket = held ? held : guard.data();
    if (!ticket) {
        ui->commentsView->setUpdatesEnabled(true);
        return;
    }
    fillHeader(ticket);

    SocketIO *socket = Globals::instance()->socket();
    if (!socket || !socket->isConnected()) {
        // Offline the ticket only becomes the task; its page cannot load.
        ui->commentsView->setUpdatesEnabled(true);
        m_currentTaskBar->updateSpentTimes();
        return;
    }
    setHeaderRights();
    m_openedTicketId = id;
    m_openedTicketNumber = number;
    Globals::instance()->setStartStopActionEnabled(true);
    m_currentTaskBar->show();
    ui->horizontalLine->show();
    ui->taskbarContainerWidget->show();
    // An answer still due for another ticket is not wanted any more.
    if (m_commentsApi->isBusy())
        m_commentsApi->abort();
    enqueueApiRequest(m_commentsApi, number);
    // Should the engine not be made yet, it is made while the service answers, not when
    // the rows are; so are the card shadows of the first screen.
    QTimer::singleShot(0, this, prepareLinkifier);
    // The last row's in a turn after the middle rows'.
    const auto prepare = [this](bool lastRow) {
        QWidget *viewport = ui->commentsView->viewport();
        m_commentsDelegate->prepareCards(viewport->width(), viewport->devicePixelRatioF(),
                                         lastRow);
    };
    QTimer::singleShot(0, this, [this, prepare] {
        prepare(false);
        QTimer::singleShot(0, this, [prepare] { prepare(true); });
    });
}

// A list of several pages is read to its end before it shows.
void MainForm::onCommentsPageRead()
{
    if (!m_commentsApi->awaitsNextPage()) {
        onCommentsLoaded();
        return;
    }
    if (!isReadingShownTicket()) {
        m_commentsApi->dropPagesRead();
        return;
    }
    m_commentsApi->requestNextPage();
}

// A page after the first that fails leaves the comments read before it.
void MainForm::onCommentsFailed()
{
    ui->commentsView->setUpdatesEnabled(true);
    if (m_commentsApi->pagesRead() == 0)
        return;
    if (isReadingShownTicket())
        m_commentsApi->landPagesRead();
    else
        m_commentsApi->dropPagesRead();
}

bool MainForm::isReadingShownTicket() const
{
    return m_openedTicketId > 0 && m_commentsApi->ticketNumber() == m_openedTicketNumber;
}

void MainForm::onCommentsLoaded()
{
    // Rows still being made for the first screen keep the list unpainted until they are
    // done.
    const bool building = m_commentsModel->isPreparing();
    ui->commentsView->setUpdatesEnabled(!building);
    m_commentsToBottom = false;
    // Only the answer for the ticket still asked for opens the page.
    if (!isReadingShownTicket())
        return;
    m_commentsToBottom = building;
    ui->ticketsStackedWidget->setCurrentWidget(ui->ticketCommentsPage);
    if (HintWidget *hint = Globals::instance()->hintWidget())
        hint->clearHint();
    ui->commentEditor->setTicketId(m_openedTicketId);
    ui->commentEditor->setFocus();
    ui->commentsView->scrollToBottom();
    placeFloatingWidgets();
}

void MainForm::onLeaveTicketComments()
{
    qDebug() << "MainForm::onLeaveTicketComments";
    hideDoubleEscHint();
    m_openedTicketId = -1;
    m_openedTicketProjectId = -1;
    m_openedTicketNumber = -1;
    dropCommentFetches();
    if (m_commentsApi->isBusy())
        m_commentsApi->abort();
    m_commentsApi->dropPagesRead();
    resetCommentList();

    QStackedWidget *stack = ui->ticketsStackedWidget;
    if (m_replacedTicketFilter != -1 &&
        m_replacedTicketFilter != ui->ticketFilter->currentIndex() && m_ticketToOpen == -1 &&
        stack->currentWidget() != ui->ticketsListPage) {
        qDebug() << "onLeaveTicketComments::changeStatusOnLeave:" << m_replacedTicketFilter;
        const int index = m_replacedTicketFilter;
        m_replacedTicketFilter = -1;
        ui->ticketFilter->setCurrentIndex(index);
    }
    stack->setCurrentWidget(ui->ticketsListPage);

    // The cached selection is restored before the task bar exists.
    if (!isTimerRunning() && m_currentTaskBar) {
        m_currentTaskBar->updateTotals();
        if (QWidget *window = Globals::instance()->mainWindow())
            QMetaObject::invokeMethod(window, "disableTrackinAction");
    }
    ui->commentEditor->clear();
    ui->keywordLineEdit->clear();
    updateTickets();
}

bool MainForm::isShownTicket(qint64 ticketId) const
{
    return m_openedTicketId > 0 && ticketId == m_openedTicketId;
}

void MainForm::onNewIssueComment(qint64 commentId, qint64 ticketId)
{
    if (ticketId <= 0 || ticketId > std::numeric_limits<int>::max())
        return;
    const bool shown = isShownTicket(ticketId);
    if (m_tickets->indexOf(int(ticketId)) < 0) {
        if (shown && ui->ticketsStackedWidget->currentWidget() == ui->ticketCommentsPage) {
            qDebug() << "SocketIO::newIssueCommentRequested updatePage" << ticketId;
            m_ticketToOpen = m_openedTicketId;
            updateTickets();
        }
    } else {
        updateTickets();
    }
    if (!shown || commentId <= 0 || commentId > std::numeric_limits<int>::max())
        return;
    auto *api = new CommentGetAPI(m_comments, this);
    connect(api, &BaseAPI::finished, api, &QObject::deleteLater);
    connect(api, &BaseAPI::error, api, &QObject::deleteLater);
    m_commentFetches.removeAll(nullptr);
    m_commentFetches.append(api);
    enqueueApiRequest(api, int(commentId));
}

void MainForm::resetCommentList()
{
    m_commentsDelegate->deletePlayers();
    ui->commentsView->resetSelection();
    Globals::instance()->commentLinks().clear();
}

// The list changed under the shown ticket: its comments are read again.
void MainForm::reloadComments()
{
    if (m_openedTicketId <= 0 || m_openedTicketNumber <= 0 || m_commentsApi->isBusy())
        return;
    ui->commentEditor->clearId();
    enqueueApiRequest(m_commentsApi, m_openedTicketNumber);
}

// A comment asked for a ticket that is no longer shown must not reach the list.
void MainForm::dropCommentFetches()
{
    const QList<QPointer<QObject>> fetches = m_commentFetches;
    m_commentFetches.clear();
    for (const QPointer<QObject> &fetch : fetches) {
        if (auto *api = qobject_cast<BaseAPI *>(fetch.data())) {
            api->abort();
            api->deleteLater();
        }
    }
}

void MainForm::openCommentLink(const QString &link)
{
    LinkPolicy::openLink(QUrl(link));
}

// Where the row painter puts it: in the list's first row, which keeps the header's room.
// Without rows it stands at the list's top, centred as over the rows.
void MainForm::placeFloatingHeader()
{
    CommentsView *view = ui->commentsView;
    QWidget *header = ui->commentsControlBarWidget;
    const QRect list(view->viewport()->mapTo(ui->ticketCommentsPage, QPoint(0, 0)),
                     view->viewport()->size());
    QAbstractItemModel *model = view->model();
    if (model && model->rowCount() > 0) {
        const QRect first = view->visualRect(model->index(0, 0));
        header->move(header->x(), list.top() + first.top() + uiMetric(10));
        return;
    }
    header->move((list.left() + list.right()) / 2 - (header->width() - 1) / 2,
                 list.top() + uiMetric(10));
}

void MainForm::updateCommentEditorStatusGeometry()
{
    if (!m_statusFrame)
        return;
    QWidget *page = ui->ticketCommentsPage;
    CommentsView *view = ui->commentsView;
    QWidget *viewport = view->viewport();
    const QPoint topLeft = viewport->mapTo(page, QPoint(0, 0));
    int bottom = topLeft.y() + viewport->height();
    if (view->horizontalScrollBar()->isVisible())
        bottom = view->horizontalScrollBar()->mapTo(page, QPoint(0, 0)).y();
    int right = topLeft.x() + viewport->width();
    if (view->verticalScrollBar()->isVisible())
        right = view->verticalScrollBar()->mapTo(page, QPoint(0, 0)).x();
    const int height = m_statusLabel->sizeHint().height() + 2 * smallSpacing();
    m_statusFrame->setGeometry(topLeft.x(), bottom - height, qMax(0, right - topLeft.x()), height);
}

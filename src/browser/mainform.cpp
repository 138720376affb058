#include "browser/mainform.h"

#include "api/commentsapi.h"
#include "api/neweventapi.h"
#include "api/projectsapi.h"
#include "api/socketio.h"
#include "api/ticketinfoapi.h"
#include "api/ticketsapi.h"
#include "api/unreadticketcommentsapi.h"
#include "app/cachestorage.h"
#include "app/globals.h"
#include "app/trayactions.h"
#include "app/uimetrics.h"
#include "app/userdatabasenotice.h"
#include "browser/iconitemdelegate.h"
#include "browser/mainformui.h"
#include "browser/projectsmodel.h"
#include "browser/projectsmodelproxy.h"
#include "browser/ticketitemdelegate.h"
#include "browser/ticketsmodel.h"
#include "comments/commentsview.h"
#include "editors/commenteditor.h"
#include "editors/ticketcreator.h"
#include "mainwindow/joinprojectnotification.h"
#include "model/comment.h"
#include "model/entitycollection.h"
#include "model/entitycollectionwithall.h"
#include "model/user.h"
#include "model/userscache.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "settings/settingsform.h"
#include "taskbar/currenttaskbar.h"
#include "tracking/timemanager.h"
#include "tracking/timespent.h"
#include "widgets/clickablelabel.h"
#include "widgets/combobox.h"
#include "widgets/eventfilters.h"
#include "widgets/focuskeyfilter.h"
#include "widgets/hintwidget.h"
#include "widgets/hoveringlistview.h"
#include "widgets/innershadowwidget.h"
#include "widgets/pixmaputils.h"
#include "widgets/syncbutton.h"
#include "widgets/tooltip.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

constexpr int doubleEscMs = 750;

// The project tile side and the project column width.
int projectTileSide()
{
    return roundIconSize;
}

int projectColumnWidth()
{
    return projectTileSide() + uiMetric(18);
}

} // namespace

MainForm::MainForm(AppInitAPI *appInit, NewEventAPI *newEvents, QWidget *parent)
    : QWidget(parent), ui(new MainFormUi), m_companies(Globals::instance()->companies()),
      m_projects(Globals::instance()->projects()), m_tickets(Globals::instance()->tickets()),
      m_projectsApi(new ProjectsAPI(m_projects, this)),
      m_projectsModel(new ProjectsModel(m_projects, this)),
      m_projectsProxy(new ProjectsModelProxy(m_projectsModel, this)),
      m_ticketsApi(new TicketsAPI(m_tickets, this)), m_ticketInfoApi(new TicketInfoAPI(this)),
      m_ticketsModel(new TicketsModel(m_tickets, m_ticketsApi, this)), m_appInitApi(appInit),
      m_taskManager(m_companies, m_projects, m_tickets),
      m_unreadTicketCommentsApi(new UnreadTicketCommentsAPI(m_tickets, this)),
      m_newEventApi(newEvents),
      m_comments(
          new EntityCollection([](QObject *p) -> EntityBase * { return new Comment(p); }, this)),
      m_commentsApi(new CommentsAPI(m_comments, this))
{
    ui->setupUi(this);

    ui->splitter->setStyleSheet(
        QStringLiteral("QSplitter::handle {background: #cecece; margin: 0px;}"));
    ui->splitter->setStretchFactor(0, 1);
    ui->ticketFilter->setItems({tr("All"), tr("Open"), tr("Closed")});
    ui->assigneeFilter->setItems({tr("All assignees"), tr("Assigned to me")});

    setUpLeftPane();
    setUpTicketList();
    setUpCompanyConnections();
    setUpTicketQueryConnections();
    m_ticketsApi->setPaginated(true);

    // Service strings never reach the palette; text without a style is drawn black.
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Text, Qt::black);
    QApplication::setPalette(palette);

    setUpCommentsPage();
    setUpHeader();
    SyncButton::watchApi(ui->syncLabel, m_ticketInfoApi);
    SyncButton::watchApi(ui->syncLabel, m_projectsApi);
    SyncButton::watchApi(ui->syncLabel, m_ticketsApi);
    ui->ticketFilter->setObjectName(QStringLiteral("ticketFilter"));
    ui->assigneeFilter->setObjectName(QStringLiteral("assigneeFilter"));
    ui->ticketFilter->setIcon(QPixmap(QStringLiteral(":/assets/images/tag.svg")));
    ui->assigneeFilter->setIcon(QPixmap(QStringLiteral(":/assets/images/user.svg")));
    updateControlBarMargins(ui->ticketsListView->verticalScrollBar()->isVisible(),
                            ui->ticketsListView->verticalScrollBar()->width());

    setUpShellConnections();
    setUpSocketConnections();
    setUpDoubleEsc();

    Globals::instance()->setCommentsControlBar(ui->commentsControlBarWidget);
    connect(UserDatabaseNotice::instance(), &UserDatabaseNotice::notOnDisk, this,
            &MainForm::showNotSavedToDiskDialog);
    connect(UserDatabaseNotice::instance(), &UserDatabaseNotice::actionsNotStored, this,
            &MainForm::showActionsNotStoredDialog);
    connect(UserDatabaseNotice::instance(), &UserDatabaseNotice::outboxRowsUnreadable, this,
            &MainForm::showOutboxRowsUnreadableDialog);
    CacheStorage::instance()->init();
    loadCaches();

    createTaskBar();
    setUpTaskBarTicketConnections();

    updateAvatar();
    updateCompanyChangeIcon();
    ui->projectsListView->show();
    ui->avatarLabel->show();
    ui->ticketsStackedWidget->setCurrentWidget(ui->ticketsListPage);
    refreshMainWindowTitle();

    updateFiltersPage();
    updateStartStopActionName();
    ui->ticketsListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui->projectsListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    updateCommentEditorStatusGeometry();

    m_autoPickProject = true;
    connect(this, &MainForm::projectLoaded, this, &MainForm::onProjectLoadedFirstPick);
    ui->ticketsWidget->createShadowFrames();
}

MainForm::~MainForm()
{
    // QWidget's destructor hides and deletes the children after this one has returned:
    // nothing they send may reach the form any more.
    qDeleteAll(m_scrollBarFilters);
    m_scrollBarFilters.clear();
    disconnect(m_pageChangedConnection);
    disconnect(ui->ticketsListView, nullptr, this, nullptr);
    // No message box is opened on a page that goes.
    disconnect(UserDatabaseNotice::instance(), nullptr, this, nullptr);
    // A running timer stops now; the outbox keeps the stop until it can be sent.
    stopTimerAt(QDateTime());
    saveAllCaches();
    delete m_timeSpent;
    m_timeSpent = nullptr;
    delete m_timeManager;
    m_timeManager = nullptr;
    CacheStorage::instance()->close();
    Globals *globals = Globals::instance();
    if (globals->controlBar() == ui->controlBarWidget)
        globals->setControlBar(nullptr);
    if (globals->hintWidget() == ui->hintWidget)
        globals->setHintWidget(nullptr);
    if (globals->commentsControlBar() == ui->commentsControlBarWidget)
        globals->setCommentsControlBar(nullptr);
    if (globals->commentEditor() == ui->commentEditor)
        globals->setCommentEditor(nullptr);
    if (TicketCreator *creator = ticketCreator()) {
        if (isAncestorOf(creator)) {
            creator->disconnect(this);
            globals->setTicketCreator(nullptr);
        }
    }
    delete ui;
    ui = nullptr;
}

void MainForm::setUpLeftPane()
{
    const int tile = projectTileSide();
    HoveringListView *projects = ui->projectsListView;
    m_projectsDelegate = new IconItemDelegate();
    m_projectsDelegate->setParent(this);
    m_projectsProxy->setDynamicSortFilter(true);
    projects->setModel(m_projectsProxy);
    projects->setCursorRole(257);
    projects->setSelectionMode(QAbstractItemView::SingleSelection);
    projects->setSelectionBehavior(QAbstractItemView::SelectItems);
    projects->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    projects->verticalScrollBar()->setSingleStep(uiMetric(6));
    projects->setFixedWidth(projectColumnWidth());
    projects->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    projects->setIconSize(QSize(uiMetric(33), uiMetric(33)));
    projects->setItemDelegate(m_projectsDelegate);
    projects->setFocusPolicy(Qt::NoFocus);
    auto *tip = new ToolTip(projects->viewport(), this);
    tip->label()->setObjectName(QStringLiteral("projectToolTip"));
    connect(m_projectsDelegate, &IconItemDelegate::hoverChanged, projects,
            &HoveringListView::onHoverChanged);

    ui->leftPaneVerticalLayout->setContentsMargins(0, uiMetric(2), 0, uiMetric(10));
    ui->avatarLabel->setMinimumSize(tile, tile);
    const int line = qMin(uiMetric(1), 1);
    ui->verticalLine->setFixedWidth(qMax(line, 1));
    ui->horizontalLine->setFixedHeight(qMax(line, 1));
    ui->syncLabel->resetIcon();
    ui->keywordSearchLabel->setBackgroundColor(Qt::transparent);
    setMinimumSize(uiMetric(1032), uiMetric(820));
    const int lineHeight = ui->keywordLineEdit->sizeHint().height();
    ui->keywordLineEdit->setStyleSheet(
        QStringLiteral("border-radius: %2px; padding-left: %1px; padding-right: %1px;")
            .arg(lineHeight / 2)
            .arg(uiMetric(3)));
    ui->keywordLineEdit->setPlaceholderText(tr("Search tickets"));
}

void MainForm::setUpTicketList()
{
    const int width = contentWidth;
    HoveringListView *list = ui->ticketsListView;
    m_ticketsDelegate = new TicketItemDelegate(list);
    list->setModel(m_ticketsModel);
    list->setCursorRole(257);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->verticalScrollBar()->setSingleStep(uiMetric(35));
    list->setItemDelegate(m_ticketsDelegate);
    list->setMinimumWidth(uiMetric(10) + width);
    list->verticalScrollBar()->setStyleSheet(QStringLiteral("background-color: transparent; "));
    ui->ticketsStackedWidget->setMinimumWidth(uiMetric(20) + width);

    // The tool bar and the hint float over the list's first rows.
    QWidget *bar = ui->controlBarWidget;
    bar->setParent(list->viewport());
    bar->setFixedWidth(width);
    bar->setFixedHeight(bar->sizeHint().height() + uiMetric(35));
    bar->setCursor(Qt::ArrowCursor);
    bar->show();
    HintWidget *hint = ui->hintWidget;
    hint->setParent(list->viewport());
    hint->setFixedWidth(width);
    hint->setCursor(Qt::ArrowCursor);
    connect(hint, &HintWidget::hintUpdated, list, &QListView::doItemsLayout);
    Globals::instance()->setControlBar(bar);
    Globals::instance()->setHintWidget(hint);
    setUpTicketCreator();

    ui->joinProject->setFixedSize(uiMetric(743), uiMetric(622));
    ui->layoutCatetories->setAlignment(Qt::AlignHCenter);

    connect(m_ticketsModel, &TicketsModel::moveToEnd, list, &QAbstractItemView::scrollToBottom);
    connect(
        m_ticketsModel, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft) { m_ticketsDelegate->invalidateRow(topLeft.row()); });
    connect(m_ticketsDelegate, &TicketItemDelegate::hoverChanged, list,
            &HoveringListView::onHoverChanged);
    connect(m_ticketsDelegate, &TicketItemDelegate::hoverButtonChanged, list,
            &HoveringListView::onButtonHoverChanged);
    connect(m_ticketsDelegate, &TicketItemDelegate::enterTicket, this,
            qOverload<int>(&MainForm::onEnterTicketComments));
    setUpLayoutConnections();
}

int MainForm::toolBarSideOffset() const
{
    return (projectTileSide() / 2 - uiMetric(33) / 2) / 2;
}

void MainForm::updateControlBarMargins(bool scrollBarOn, int width)
{
    const int d = toolBarSideOffset();
    QMargins margins = ui->controlBarWidget->contentsMargins();
    margins.setLeft(d);
    margins.setRight(scrollBarOn ? width - d : -d);
    ui->controlBarWidget->setContentsMargins(margins);
}

void MainForm::setUpLayoutConnections()
{
    connect(ui->ticketsListView, &HoveringListView::verticalScrollBarShown, this,
            &MainForm::updateControlBarMargins);
}

void MainForm::alignTaskBar()
{
    if (!m_currentTaskBar)
        return;
    QWidget *page = ui->ticketsStackedWidget->currentWidget();
    if (page == ui->ticketCommentsPage)
        m_currentTaskBar->alignToTicketList(ui->commentsView->viewport()->geometry());
    else if (page == ui->ticketsListPage)
        m_currentTaskBar->alignToTicketList(ui->ticketsListView->viewport()->geometry());
}

void MainForm::createTaskBar()
{
    m_timeManager = new TimeManager(nullptr, this);
    m_timeSpent = new TimeSpent(this);
    m_currentTaskBar = new CurrentTaskBar(&m_taskManager, ui->taskbarContainerWidget);
    m_currentTaskBar->alignToTicketList(ui->ticketsListView->viewport()->geometry());
    m_currentTaskBar->setTimeSpent(m_timeSpent);

    auto watchScrollBar = [this](QScrollBar *bar, QWidget *page) {
        for (QEvent::Type type : {QEvent::Show, QEvent::Hide}) {
            auto *filter = new EventFilter(bar, type, [this, page](QEvent *) {
                if (ui->ticketsStackedWidget->currentWidget() == page)
                    alignTaskBar();
                return false;
            });
            bar->installEventFilter(filter);
            m_scrollBarFilters.append(filter);
        }
    };
    watchScrollBar(ui->ticketsListView->verticalScrollBar(), ui->ticketsListPage);
    watchScrollBar(ui->commentsView->verticalScrollBar(), ui->ticketCommentsPage);
    ui->taskbarLayout->addWidget(m_currentTaskBar);

    m_pageChangedConnection = connect(
        ui->ticketsStackedWidget, &QStackedWidget::currentChanged, m_currentTaskBar, [this](int) {
            QWidget *page = ui->ticketsStackedWidget->currentWidget();
            const bool withBar = page == ui->ticketsListPage || page == ui->ticketCommentsPage;
            if (withBar && ui->taskbarContainerWidget->isHidden()) {
                ui->horizontalLine->show();
                ui->taskbarContainerWidget->show();
            }
            if (withBar) {
                alignTaskBar();
            } else {
                ui->horizontalLine->hide();
                ui->taskbarContainerWidget->hide();
            }
        });

    setUpTrackingConnections();
    Globals::instance()->setStartStopActionEnabled(false);
    m_currentTaskBar->updateTotals();
}

void MainForm::setUpShellConnections()
{
    Globals *globals = Globals::instance();
    connect(ui->avatarLabel, &ClickableLabel::clicked, this, &MainForm::goToSettings);
    connect(globals->options()->user(), &User::updated, this, &MainForm::updateAvatar);
    connect(globals->settings(), &Settings::hotkeysUpdated, this, &MainForm::updateAvatar);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (!window)
            return;
        connect(window, &QWindow::screenChanged, this, &MainForm::onScreenChanged,
                Qt::UniqueConnection);
    });
}

void MainForm::onScreenChanged()
{
    updateAvatar();
    updateCompanyChangeIcon();
    if (m_currentTaskBar)
        m_currentTaskBar->updateColors();
}

void MainForm::setUpSocketConnections()
{
    SocketIO *socket = Globals::instance()->socket();
    if (!socket)
        return;
    connect(socket, &SocketIO::socketConnected, ui->syncLabel, &SyncButton::exitAnimation,
            Qt::QueuedConnection);
    connect(
        socket, &SocketIO::socketConnected, this,
        [this] {
            // The list the company's selection brought covers its first connection.
            UsersCache *users = Globals::instance()->usersCache();
            const bool covered =
                std::exchange(m_usersCoverConnection, false) &&
                users->answeredCompanyUid() == Globals::instance()->options()->companyUid();
            if (!covered)
                users->reloadUsers(m_currentCompanyId);
        },
        Qt::QueuedConnection);
    connect(socket, &SocketIO::socketClosed, ui->syncLabel, &SyncButton::enterAnimation,
            Qt::QueuedConnection);
    connect(
        socket, &SocketIO::newIssueCommentRequested, m_unreadTicketCommentsApi,
        [this] { m_unreadTicketCommentsApi->enqueue(); }, Qt::QueuedConnection);
}

// Disarms the first Escape and takes its hint away, if it shows.
void MainForm::hideDoubleEscHint()
{
    if (!m_commentsEscArmed)
        return;
    m_commentsEscArmed = false;
    m_commentsEscTimer->stop();
    if (m_statusLabel)
        m_statusLabel->clear();
    if (m_statusFrame)
        m_statusFrame->hide();
}

void MainForm::setUpDoubleEsc()
{
    m_commentsEscTimer = new QTimer(this);
    m_commentsEscTimer->setSingleShot(true);
    m_commentsEscTimer->setInterval(doubleEscMs);
    connect(m_commentsEscTimer, &QTimer::timeout, this, &MainForm::hideDoubleEscHint);
    m_categoriesEscTimer = new QTimer(this);
    m_categoriesEscTimer->setSingleShot(true);
    m_categoriesEscTimer->setInterval(doubleEscMs);
    connect(m_categoriesEscTimer, &QTimer::timeout, this, [this] { m_categoriesEscArmed = false; });

    auto isPlainEsc = [](QEvent *event) {
        auto *key = static_cast<QKeyEvent *>(event);
        return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    };
    // The page's keys reach it whichever of its widgets has the focus.
    new FocusKeyFilter(ui->ticketCommentsPage, [this, isPlainEsc](QKeyEvent *key) {
        if (onPriorityKey(key))
            return true;
        if (!isPlainEsc(key) || !ui->priorityLabel->isVisible())
            return false;
        if (m_commentsEscArmed) {
            qDebug() << "Double Esc on ticketsComment";
            onLeaveTicketComments();
            return false;
        }
        if (m_statusFrame && m_statusFrame->isVisible())
            return false;
        m_commentsEscArmed = true;
        if (m_statusLabel && m_statusFrame) {
            m_statusLabel->setText(tr("Double-ESC to exit"));
            updateCommentEditorStatusGeometry();
            m_statusFrame->show();
            m_statusFrame->raise();
        }
        m_commentsEscTimer->start();
        return false;
    });
    setUpCategoriesPage();
}

void MainForm::refreshMainWindowTitle()
{
    if (QWidget *window = Globals::instance()->mainWindow())
        QMetaObject::invokeMethod(window, "updateTitle");
}

void MainForm::insertSettingsWidget(QWidget *widget)
{
    ui->horizontalLayout_3->insertWidget(2, widget, 1);
    m_settingsWidget = widget;
    // The ticket list shows the tracking controls of the settings page.
    connect(ui->ticketsStackedWidget, &QStackedWidget::currentChanged, widget, [this](int) {
        if (ui->ticketsStackedWidget->currentWidget() == ui->ticketsListPage)
            showTrackingControlsInSettings();
    });
    if (ui->ticketsStackedWidget->currentWidget() == ui->ticketsListPage)
        showTrackingControlsInSettings();
}

void MainForm::showTrackingControlsInSettings()
{
    if (auto *settings = qobject_cast<SettingsForm *>(m_settingsWidget))
        settings->setTrackingControlsHidden(false);
}

void MainForm::hideContent(bool hide)
{
    ui->splitter->setVisible(!hide);
}

bool MainForm::isTimerRunning() const
{
    return m_timeManager && m_timeManager->isRunning();
}

void MainForm::updateAvatar()
{
    User *user = Globals::instance()->options()->user();
    if (!user || user->id() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const int side = qRound(uiMetric(33) * ratio);
    const QSize size(side, side);
    QPixmap picture;
    if (!user->avatarUrl().isEmpty() && !user->avatar().isNull())
        picture = PixmapUtils::roundedLogo(user->avatar(), size, false);
    else
        picture = PixmapUtils::roundedLogo(QPixmap(QStringLiteral(":/assets/images/gear.png")),
                                           size, false);
    picture.setDevicePixelRatio(ratio);
    const int failed = Globals::instance()->settings()->failedHotkeyCount();
    if (failed != 0) {
        const QSize badge(qRound(side * 0.55), qRound(side * 0.55));
        picture = PixmapUtils::notificationLogo(picture, size, QString::number(failed), badge,
                                                Qt::white, trayIconColor, Qt::white);
        picture.setDevicePixelRatio(ratio);
    }
    const int tile = projectTileSide();
    ui->avatarLabel->setCircleBackgroundPixmap(picture, QSize(tile, tile));
}

void MainForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void MainForm::showEvent(QShowEvent *event)
{
    positionNotificationBar();
    QWidget::showEvent(event);
    if (Globals::instance()->ticketCreator())
        emit m_ticketsDelegate->sizeHintChanged(m_ticketsModel->index(0, 0));
}

void MainForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    QWidget *creator = Globals::instance()->ticketCreator();
    if (creator && !Globals::instance()->options()->user()->isOwner())
        creator->hide();
}

void MainForm::resizeEvent(QResizeEvent *event)
{
    positionNotificationBar();
    QWidget::resizeEvent(event);
    alignTaskBar();
}

void MainForm::onCurrentTaskChanged() {}
